// Browse copies: their names, kinds and folder, copies made at once,
// hostile file names, and print and annotate against the test server.
#include "DepotFixture.h"

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "CCmd_PrepBrowse.h"

namespace
{
using namespace std::chrono;

std::string ReadAll(const std::wstring& path)
{
    return ReadFileText(Utf8FromWide(path));
}

// The mask keeps the permission bits together with set-user-ID, set-group-ID and sticky, so a
// stray special bit fails a comparison with 0700 or 0444. A path that cannot be examined gives -1,
// which matches no mode.
int Mode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Revision 2 keeps "one", changes the second line and leaves two blanks and a tab after it, and
// adds a third. The annotate test relies on those trailing blanks and on the lines coming from
// different changes. Revision 1 is 8 bytes long, a size the print test expects in a status line.
const char* const kDepot = R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
    "changes": [{"change": 1, "files": [{"path": "//depot/a.txt", "content": "one\ntwo\n"}]},
                {"change": 2, "files": [{"path": "//depot/a.txt", "content": "one\nTWO  \t\nthree\n"}]}]})";

class BrowseCopy : public DepotFixture
{
protected:
    // The folder is only named here, not made: the first PrepareTempFile has to create it, or a
    // test makes it beforehand with the mode it wants. The name counter is static and outlives a
    // test, so it goes back to 0 to make the first copy number 1 whatever ran before.
    void SetUp() override
    {
        DepotFixture::SetUp();
        folder = dir + "/copies";
        app.m_Settings.SetTempFiles(WideFromUtf8(folder));
        CCmd_PrepBrowse::SetNameCounter(0);
    }
    std::wstring Copy(const std::string& name) const { return WideFromUtf8(folder + "/" + name); }

    std::string folder;
};
} // namespace

TEST_F(BrowseCopy, NamesNumberOnwardsAndWrapAfterNinetyNine)
{
    CCmd_PrepBrowse first, second, label, head, wrapped, taken;
    ASSERT_TRUE(first.PrepareTempFile(L"//depot/dir/a.txt", L"text", 3, false));
    EXPECT_EQ(first.GetTempFilePath(), Copy("ReadOnly-1-Rev-3-a.txt"));
    EXPECT_EQ(Mode(folder), 0700);
    ASSERT_TRUE(second.PrepareTempFile(L"//depot/dir/a.txt", L"text", 3, false));
    EXPECT_EQ(second.GetTempFilePath(), Copy("ReadOnly-2-Rev-3-a.txt"));
    // A label in the spec takes the place of the revision, so the 3 passed along does not show in
    // the name. The colon and the dot of the label both become underscores: rel:1.0 gives rel_1_0.
    ASSERT_TRUE(label.PrepareTempFile(L"//depot/dir/a.txt@rel:1.0", L"text", 3, false));
    EXPECT_EQ(label.GetTempFilePath(), Copy("ReadOnly-3-rel_1_0-a.txt"));
    ASSERT_TRUE(
        head.PrepareTempFile(L"//depot/dir/a.txt", L"text", CCmd_PrepBrowse::kHeadRevision, false));
    EXPECT_EQ(head.GetTempFilePath(), Copy("ReadOnly-4-Head-Rev-a.txt"));

    // The number after 99 is 0, not 100. The counter then stands at 0, so the next candidate is 1.
    // That name is occupied below by a foreign file, which must keep its content while the copy
    // moves on to 2.
    CCmd_PrepBrowse::SetNameCounter(99);
    ASSERT_TRUE(wrapped.PrepareTempFile(L"//depot/dir/a.txt", L"text", 3, false));
    EXPECT_EQ(wrapped.GetTempFilePath(), Copy("ReadOnly-0-Rev-3-a.txt"));
    // A name someone else took is passed over.
    std::ofstream(folder + "/ReadOnly-1-Rev-5-a.txt") << "not ours";
    ASSERT_TRUE(taken.PrepareTempFile(L"//depot/dir/a.txt", L"text", 5, false));
    EXPECT_EQ(taken.GetTempFilePath(), Copy("ReadOnly-2-Rev-5-a.txt"));
    EXPECT_EQ(ReadAll(Copy("ReadOnly-1-Rev-5-a.txt")), "not ours");
}

TEST_F(BrowseCopy, NoFreeNameAndBadSpecsAreRefused)
{
    // The mkdir inside the expression makes the folder in the first pass and fails harmlessly in
    // the later ones. With the counter at 0 the search starts at 1 and finds 1 to 99 taken. Number
    // 0 is left free here, yet the call must fail and name 99, so the search ends after 99 tries
    // instead of wrapping once more.
    for (int n = 1; n <= 99; ++n)
        std::ofstream(folder.empty() ? ""
                                     : (mkdir(folder.c_str(), 0700), folder) + "/ReadOnly-" +
                                           std::to_string(n) + "-Rev-1-a.txt");
    CCmd_PrepBrowse full;
    EXPECT_FALSE(full.PrepareTempFile(L"//depot/a.txt", L"text", 1, false));
    EXPECT_TRUE(full.GetError());
    EXPECT_EQ(full.GetErrorText(),
              L"Error opening temporary file:\n " + Copy("ReadOnly-99-Rev-1-a.txt"));

    // The first spec has no slash at all and the second only a leading one, so neither has a
    // folder part in front of the file name.
    for (const wchar_t* spec : {L"nofolder", L"/rooted"})
    {
        CCmd_PrepBrowse bad;
        EXPECT_FALSE(bad.PrepareTempFile(spec, L"text", 1, false));
        EXPECT_EQ(bad.GetErrorText(), std::wstring(L"Invalid filespec:\n ") + spec);
    }
    // Status texts travel over the bus, so the window has none of them until the pending messages
    // are dispatched.
    bus.DispatchPending();
    EXPECT_TRUE(window.HasStatus(kStatusError, L"Invalid filespec:\n nofolder"));
}

TEST_F(BrowseCopy, KindFollowsTheType)
{
    // An x, as prefix or after the plus, adds 256 to the plain kind: text 1 becomes 257, binary 2
    // becomes 258 and unicode 12 becomes 268. A k changes nothing, so text+kx is 257 like text+x.
    // Asking for raw turns both text and utf16 into 2, the kind of binary.
    struct Row
    {
        const wchar_t* type;
        bool raw;
        FileSysType kind;
    } rows[] = {
        {L"text", false, 1},      {L"text+x", false, 257},   {L"text+kx", false, 257},
        {L"text+k", false, 1},    {L"ktext", false, 1},      {L"ltext", false, 1},
        {L"xtext", false, 257},   {L"cxtext", false, 257},   {L"ubertext", false, 2},
        {L"text", true, 2},       {L"unicode", false, 12},   {L"xunicode", false, 268},
        {L"utf16", false, 14},    {L"utf16", true, 2},       {L"binary", false, 2},
        {L"xbinary", false, 258}, {L"binary+x", false, 258}, {L"xtempobj", false, 258},
        {L"symlink", false, 2},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CCmd_PrepBrowse::CopyKind(row.type, row.raw), row.kind)
            << Utf8FromWide(row.type) << row.raw;
}

TEST_F(BrowseCopy, ServerFileNamesStayOneNameInsideTheFolder)
{
    // These cover the two dot names, backslashes used as separators, characters that Windows
    // forbids in names, and a spec ending in a slash, which leaves an empty file name. Each must
    // still give a usable file directly in the folder.
    const wchar_t* specs[] = {L"//depot/..",
                              L"//depot/.",
                              L"//depot/a\\..\\b",
                              L"//depot/x/..\\..\\..\\etc",
                              L"//depot/a:b|c*d?e\"f<g>h",
                              L"//depot/dir/"};
    std::vector<std::unique_ptr<CCmd_PrepBrowse>> copies; // a copy not filled goes with its command
    for (const wchar_t* spec : specs)
    {
        SCOPED_TRACE(Utf8FromWide(spec));
        copies.push_back(std::make_unique<CCmd_PrepBrowse>());
        CCmd_PrepBrowse& copy = *copies.back();
        ASSERT_TRUE(copy.PrepareTempFile(spec, L"text", 1, false));
        std::filesystem::path path(Utf8FromWide(copy.GetTempFilePath()));
        EXPECT_EQ(path.parent_path(), std::filesystem::path(folder));
        std::string name = path.filename();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(name.rfind("ReadOnly-", 0), 0u) << name;
        EXPECT_EQ(name.find_first_of(":|*?\"<>"), std::string::npos) << name;
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    // The count shows that every spec got a file of its own. It has to be taken while the vector
    // still holds the commands, since their unfilled copies vanish with them.
    size_t inFolder = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        inFolder += entry.path().filename().string().rfind("ReadOnly-", 0) == 0;
    EXPECT_EQ(inFolder, std::size(specs));
    // The folder lies directly in dir, so a name that climbed one level and ended in etc would
    // appear here.
    EXPECT_FALSE(std::filesystem::exists(dir + "/etc"));
}

TEST_F(BrowseCopy, AFolderOthersMayWriteOrAnotherUserOwnsIsRefused)
{
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The mode given to mkdir is cut down by the umask, while chmod sets it exactly, so the folder
    // really is writable by others.
    chmod(folder.c_str(), 0777);
    CCmd_PrepBrowse open;
    EXPECT_FALSE(open.PrepareTempFile(L"//depot/a.txt", L"text", 1, false));
    EXPECT_TRUE(open.GetError());
    EXPECT_EQ(open.GetErrorText(), L"Error opening temporary file:\n " + WideFromUtf8(folder));
    bus.DispatchPending();
    EXPECT_TRUE(window.HasStatus(kStatusError, open.GetErrorText()));
    // The good mode is restored so that the next refusal can come only from the symbolic link and
    // not from the permissions of its target.
    chmod(folder.c_str(), 0700);

    std::string link = dir + "/link";
    ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
    app.m_Settings.SetTempFiles(WideFromUtf8(link));
    CCmd_PrepBrowse linked;
    EXPECT_FALSE(linked.PrepareTempFile(L"//depot/a.txt", L"text", 1, false));

    // Only root can give the folder to another user. Skipping leaves the test at this point, after
    // the mode and link checks have already run.
    if (geteuid() != 0) GTEST_SKIP() << "another owner needs root here";
    ASSERT_EQ(chown(folder.c_str(), 4242, 4242), 0);
    // The setting still names the link, which is refused on its own account, so it must point at
    // the real folder again before the owner is tested.
    app.m_Settings.SetTempFiles(WideFromUtf8(folder));
    CCmd_PrepBrowse other;
    EXPECT_FALSE(other.PrepareTempFile(L"//depot/a.txt", L"text", 1, false));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(BrowseCopy, CopiesMadeAtOnceGetTheirOwnNames)
{
    for (int round = 0; round < 20; ++round)
    {
        // Both commands end with the round and take their unfilled copies with them. Even without
        // that, 20 rounds of two copies use 40 numbers, well below the 99 the search can try.
        CCmd_PrepBrowse a, b;
        std::atomic<int> ready{0};
        bool okA = false, okB = false;
        auto make = [&](CCmd_PrepBrowse* copy, bool* ok)
        {
            // Each thread announces itself and spins until both have arrived, so the two calls
            // start as close together as possible. Without this the first thread could be done
            // before the second begins, and the names would never be contested.
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            *ok = copy->PrepareTempFile(L"//depot/a.txt", L"text", 1, false);
        };
        std::thread one(make, &a, &okA), two(make, &b, &okB);
        // Each flag is a plain bool written by one thread. Joining both threads before the flags
        // and paths are read is what makes that reading free of a data race.
        one.join();
        two.join();
        ASSERT_TRUE(okA && okB);
        ASSERT_NE(a.GetTempFilePath(), b.GetTempFilePath()) << round;
    }
}

TEST_F(BrowseCopy, PrintIntoAReadOnlyCopyAtEitherLevel)
{
    // The two levels take different routes: above 9 the server is told with -o which file to
    // write, while at 9 the print goes out without -o.
    for (int level : {40, 9})
    {
        SCOPED_TRACE(level);
        StartDepot(kDepot, 2, {"--level", std::to_string(level)});
        app.m_ServerState.m_ServerLevel = level;
        // The command is not deleted here: once finished it comes back as a reply that the
        // collector owns. The test therefore looks at it through collector.replies and leaves this
        // pointer alone after Run.
        auto* copy = new CCmd_PrepBrowse;
        copy->Init(replyTo, true);
        ASSERT_TRUE(copy->Run(L"//depot/a.txt", L"text", 1, false));
        auto* missing = new CCmd_PrepBrowse;
        missing->Init(replyTo, true);
        // Waiting for the first reply before starting the second command fixes the order, so
        // replies[0] and calls[0] belong to the existing file and index 1 to the missing one.
        ASSERT_TRUE(WaitForReplies(1));
        ASSERT_TRUE(missing->Run(L"//depot/none.txt", L"text", -1, false));
        ASSERT_TRUE(WaitForReplies(2));
        EXPECT_EQ(collector.messages, std::vector<uint32_t>(2, WM_PREPBROWSE_DONE));
        auto* done = dynamic_cast<CCmd_PrepBrowse*>(collector.replies[0].get());
        ASSERT_NE(done, nullptr);
        EXPECT_FALSE(done->GetError()) << Utf8FromWide(done->GetErrorText());
        EXPECT_FALSE(done->FileNotFound());
        EXPECT_EQ(ReadAll(done->GetTempFilePath()), "one\ntwo\n");
        EXPECT_EQ(Mode(Utf8FromWide(done->GetTempFilePath())), 0444);
        auto* notFound = dynamic_cast<CCmd_PrepBrowse*>(collector.replies[1].get());
        EXPECT_TRUE(notFound->FileNotFound());
        EXPECT_EQ(FinishServer(), 0) << Record();
        auto calls = CallArgs("user-print");
        ASSERT_EQ(calls.size(), 2u);
        // At level 40 the expected call is -o, the copy's path, -q, //depot/a.txt#1; at level 9
        // the first two are absent. Revision -1 adds no suffix, which is why the missing file is
        // asked for by its bare path.
        std::vector<std::string> want = {"-q", "//depot/a.txt#1"};
        if (level > 9) want.insert(want.begin(), {"-o", Utf8FromWide(done->GetTempFilePath())});
        EXPECT_EQ(calls[0], want);
        EXPECT_EQ(calls[1].back(), "//depot/none.txt");
        if (level <= 9)
        {
            EXPECT_TRUE(window.HasStatus(kStatusInfo,
                                         L"Retrieved " + done->GetTempFilePath() + L", 8 bytes"));
        }
        // WaitForReplies counts everything collected so far, so replies left from this level would
        // satisfy the next level's waits at once and shift the indexes.
        collector.replies.clear();
        collector.messages.clear();
    }
}

TEST_F(BrowseCopy, AnnotateLinesEndWithCarriageReturnLineFeed)
{
    app.m_ServerState.m_ServerLevel = 13;
    CCmd_PrepBrowse old;
    EXPECT_FALSE(
        old.RunAnnotate(false, L"//depot/a.txt", L"text", false, false, false, -1, 0, false));

    StartDepot(kDepot);
    auto* copy = new CCmd_PrepBrowse;
    copy->Init(replyTo, true);
    ASSERT_TRUE(
        copy->RunAnnotate(false, L"//depot/a.txt", L"text", false, true, false, 2, 1, false));
    ASSERT_TRUE(WaitForReplies(1));
    auto* done = dynamic_cast<CCmd_PrepBrowse*>(collector.replies[0].get());
    EXPECT_FALSE(done->GetError()) << Utf8FromWide(done->GetErrorText());
    EXPECT_EQ(done->GetRevision(), 2);
    // The file has change numbers in front of its lines: "one" comes from change 1, the other two
    // from change 2. The blanks and the tab stored after TWO are gone, and each line feed has
    // become a carriage return and line feed.
    EXPECT_EQ(ReadAll(done->GetTempFilePath()), "1: one\r\n2: TWO\r\n2: three\r\n");
    EXPECT_EQ(Mode(Utf8FromWide(done->GetTempFilePath())), 0444);
    EXPECT_TRUE(window.HasStatus(kStatusInfo, L"//depot/a.txt#2 - edit change 2 (text)"));
    EXPECT_EQ(FinishServer(), 0) << Record();
    auto calls = CallArgs("user-annotate");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-c", "-db", "//depot/a.txt#2"}));
}

TEST_F(BrowseCopy, CopiesOfExecutableFilesCannotBeRun)
{
    const char* const depot = R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
        "changes": [{"change": 1, "files": [
            {"path": "//depot/run.sh", "type": "text+x", "content": "#!/bin/sh\n"},
            {"path": "//depot/tool", "type": "xbinary", "content": "\u007fELF"}]}]})";
    // Both levels are needed because the copy is written by a different route at each, and neither
    // route may carry the execute permission of these types over to the copy.
    for (int level : {40, 9})
    {
        SCOPED_TRACE(level);
        StartDepot(depot, 2, {"--level", std::to_string(level)});
        app.m_ServerState.m_ServerLevel = level;
        const std::pair<const wchar_t*, const wchar_t*> files[] = {{L"//depot/run.sh", L"text+x"},
                                                                   {L"//depot/tool", L"xbinary"}};
        size_t waited = 0;
        for (const auto& [spec, type] : files)
        {
            auto* copy = new CCmd_PrepBrowse;
            copy->Init(replyTo, true);
            ASSERT_TRUE(copy->Run(spec, type, 1, false));
            // The wait is for the running total, 1 and then 2, so the second command starts only
            // after the first has replied.
            ASSERT_TRUE(WaitForReplies(++waited));
        }
        for (const auto& reply : collector.replies)
        {
            auto* done = dynamic_cast<CCmd_PrepBrowse*>(reply.get());
            ASSERT_NE(done, nullptr);
            EXPECT_FALSE(done->GetError()) << Utf8FromWide(done->GetErrorText());
            EXPECT_EQ(Mode(Utf8FromWide(done->GetTempFilePath())), 0444)
                << Utf8FromWide(done->GetTempFilePath());
        }
        EXPECT_EQ(FinishServer(), 0) << Record();
        collector.replies.clear();
        collector.messages.clear();
    }
    // A name with control characters keeps none of them either.
    CCmd_PrepBrowse named;
    ASSERT_TRUE(named.PrepareTempFile(L"//depot/a\x01\x1b[2Jb\x7f", L"text", 1, false));
    const std::string name =
        std::filesystem::path(Utf8FromWide(named.GetTempFilePath())).filename();
    // Where char is signed, bytes from 0x80 up are negative and would fail this check as well, so
    // the name tested here has to stay plain ASCII.
    for (char c : name)
        EXPECT_FALSE(c < 0x20 || c == 0x7f) << name;
}
