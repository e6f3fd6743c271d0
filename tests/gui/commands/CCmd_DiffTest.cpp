// The diff command: its arguments, and the pairs it hands to a stub diff
// program that records its argument vector: the library's temporary copy
// shown under the workspace file's extension and removed once the
// program has ended, by a watcher or, with "DontThreadDiffs", by the
// worker itself.
#include "DepotFixture.h"

#include <sys/stat.h>

#include <mutex>

#include "CCmd_Diff.h"
#include "CCmd_Diff2.h"
#include "CCmd_DiffText.h"
#include "CharSetApi.h"
#include "QxRunApp.h"
#include "StrPtr.h"

namespace
{
using namespace std::chrono;

// Stands in for the external program behind the run hook. A start is recorded under the lock,
// because an asynchronous diff calls the hook from its worker while the test runs on its own
// thread.
struct StubDiffProgram
{
    struct Start
    {
        int waitMode = 0;
        std::vector<std::wstring> args;
        bool firstExisted = false;
    };

    // The cleanup record is passed by reference, and moving it out is how the callee takes over
    // the removal. If it is left in place, the caller still owns the files and has to remove them.
    bool Run(int mode, int waitMode, std::unique_ptr<CQxDiffCleanup>& cleanup,
             const std::vector<std::wstring>& args)
    {
        std::lock_guard<std::mutex> hold(lock);
        Start& start = starts.emplace_back();
        start.waitMode = waitMode;
        start.args = args;
        struct stat st;
        // Checked during the call, because by the time the test looks the temporary copy should be
        // gone.
        start.firstExisted = stat(Utf8FromWide(args[0]).c_str(), &st) == 0;
        EXPECT_EQ(mode, kRunAppDiff);
        if (waitMode >= kRunAppWatch && cleanup)
            // The watcher owns the record once it runs.
            watchers.emplace_back(
                [record = std::move(cleanup)]() mutable
                {
                    // The stand-in tool's run: the files outlive the call.
                    std::this_thread::sleep_for(milliseconds(50));
                    record->RemoveFiles();
                });
        return true;
    }
    // Destroying a std::thread that is still joinable terminates the process, so remaining
    // watchers are joined here.
    ~StubDiffProgram()
    {
        for (auto& t : watchers)
            t.join();
    }
    std::mutex lock;
    std::vector<Start> starts;
    std::vector<std::thread> watchers;
};

class DiffCommand : public DepotFixture
{
protected:
    void SetUp() override
    {
        DepotFixture::SetUp();
        // The hook captures the fixture, so TearDown clears it before the base class is torn down
        // and the program member dies.
        SetRunAppHook([this](int mode, int wait, int, std::unique_ptr<CQxDiffCleanup>& cleanup,
                             std::wstring&, const std::vector<std::wstring>& args, bool&)
                      { return program.Run(mode, wait, cleanup, args); });
    }
    void TearDown() override
    {
        SetRunAppHook(nullptr);
        DepotFixture::TearDown();
    }
    // Revision 1 holds "a" and the workspace file "a" and "b". The file is listed as opened and
    // revision 1 as had, so a plain diff finds one pair to show.
    void StartEdited()
    {
        StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%",
                "have": {"//depot/m.c": 1}}],
            "changes": [{"change": 1, "files": [{"path": "//depot/m.c", "content": "a\n"}]}],
            "opened": [{"client": "ws", "path": "//depot/m.c"}]})");
        std::filesystem::create_directories(root);
        std::ofstream(root + "/m.c") << "a\nb\n";
        app.SetClientRoot(WideFromUtf8(root));
    }
    StubDiffProgram program;
};
} // namespace

TEST_F(DiffCommand, ArgumentsAndTheFirstFile)
{
    // The arguments are under test here, not a connection, so the result of Run is not checked.
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    app.m_ServerState.m_ServerLevel = 40;
    app.m_Settings.m_DiffAppIsBinary = 1;
    CCmd_Diff diff;
    diff.Init(0, false);
    std::vector<std::wstring> files = {L"//depot/m.c"};
    diff.Run(files, L"-f", L'r');
    // The binary setting adds -t, the caller's text -f follows, and the letter 'r' becomes -sr.
    // The files come last.
    EXPECT_EQ(diff.GetArgs(),
              (std::vector<std::wstring>{L"diff", L"-t", L"-f", L"-sr", L"//depot/m.c"}));
    EXPECT_EQ(diff.GetFirstFileArg(), L"-sr"); // only -f, -t and -ds... are skipped
    // The server's full sentence is recognised and handled, while a fragment of it is left to the
    // general error path.
    EXPECT_TRUE(diff.HandleSpecificError(L"//depot/x.c - file(s) not opened for edit.", L""));
    EXPECT_FALSE(diff.HandleSpecificError(L"not opened for edit", L""));
    EXPECT_EQ(diff.GetErrorCount(), 2);
}

TEST_F(DiffCommand, TheTemporaryCopyIsShownAsCAndGoneWhenTheProgramEnds)
{
    // Both ways of waiting must end in the same state: the program saw the temporary copy, and
    // afterwards the copy is gone while the workspace file remains.
    for (int dontThread : {0, 1})
    {
        SCOPED_TRACE(dontThread);
        StartEdited();
        program.starts.clear();
        app.m_Settings.m_DontThreadDiffs = dontThread;
        auto* diff = new CCmd_Diff;
        diff->Init(replyTo, true);
        std::vector<std::wstring> files = {L"//depot/m.c"};
        ASSERT_TRUE(diff->Run(files));
        // Replies pile up in the collector over both rounds, so the first round waits for one and
        // the second for two.
        ASSERT_TRUE(WaitForReplies(size_t(dontThread + 1)));
        EXPECT_EQ(FinishServer(), 0) << Record();
        auto* reply = dynamic_cast<CCmd_Diff*>(collector.replies.back().get());
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->GetDiffCount(), 1);
        ASSERT_EQ(program.starts.size(), 1u);
        const auto& start = program.starts[0];
        EXPECT_EQ(start.waitMode, dontThread ? kRunAppWait : kRunAppWatch);
        ASSERT_EQ(start.args.size(), 4u);
        std::string shown = Utf8FromWide(start.args[0]);
        // The last six characters show the workspace file's .c placed after the temporary suffix.
        EXPECT_EQ(shown.substr(shown.size() - 6), ".tmp.c");
        EXPECT_TRUE(start.firstExisted);
        EXPECT_EQ(start.args[1], WideFromUtf8(root + "/m.c"));
        EXPECT_EQ(start.args[2], L"-l");
        EXPECT_EQ(start.args[3], L"m.c" + host.strings[IDS_DIFF_WORKSPACE_TITLE]);
        if (!dontThread)
        {
            // The watcher removes the file about 50 ms after the start, so it is joined before the
            // file is looked for. The list is then cleared, since joining the same thread again in
            // the destructor would throw.
            for (auto& t : program.watchers)
                t.join();
            program.watchers.clear();
        }
        struct stat st;
        EXPECT_NE(stat(shown.c_str(), &st), 0) << shown << " is still there";
        EXPECT_TRUE(std::filesystem::exists(root + "/m.c"));
    }
}

TEST_F(DiffCommand, Diff2QuickCheckAndTwoRevisionsInTheProgram)
{
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
        "changes": [{"change": 1, "files": [{"path": "//depot/m.c", "content": "a\n"}]},
                    {"change": 2, "files": [{"path": "//depot/m.c", "content": "b\n"}]}]})",
               2);
    // The quick check gathers its lines in memory and starts no program, which is why a single
    // start is expected after the second command.
    CCmd_Diff2 quick;
    quick.Init(0, false);
    quick.m_Collect = true;
    ASSERT_TRUE(
        quick.Run(L"//depot/m.c#1", L"//depot/m.c#2", 0, 0, L"text", L"text", false, false, true));
    EXPECT_FALSE(quick.GetError()) << Utf8FromWide(quick.GetErrorText());
    EXPECT_NE(quick.GetCollected().find("//depot/m.c#1 (text) - //depot/m.c#2"), std::string::npos);
    // The lines are collected in UTF-8 from a server in another character
    // set too; a Unicode server's bytes are kept as they came.
    const bool unicode = app.m_ServerState.m_UnicodeMode.load();
    // Marks the end of what the server sent, so that the comparison below sees only the two lines
    // fed in by hand.
    const size_t before = quick.GetCollected().size();
    // In ISO-8859-1 the byte E9 is one letter, which UTF-8 writes as C3 A9. The first line must be
    // converted, while the second already holds C3 A9 and would be garbled by a second conversion.
    CharSetApi::SetLocaleCodeset("ISO-8859-1");
    app.m_ServerState.m_UnicodeMode = false;
    const StrPtr latin("//depot/caf\xE9.c#1");
    quick.OnOutputInfoBytes('0', latin, latin);
    app.m_ServerState.m_UnicodeMode = true;
    const StrPtr utf8("//depot/caf\xC3\xA9.c#2");
    quick.OnOutputInfoBytes('0', utf8, utf8);
    // The code set is global to the library, so it is reset before the next command runs.
    CharSetApi::SetLocaleCodeset(nullptr);
    app.m_ServerState.m_UnicodeMode = unicode;
    EXPECT_EQ(quick.GetCollected().substr(before),
              "//depot/caf\xC3\xA9.c#1\n//depot/caf\xC3\xA9.c#2\n");

    std::filesystem::create_directories(dir + "/temp");
    std::filesystem::permissions(dir + "/temp", std::filesystem::perms::owner_all);
    app.m_Settings.SetTempFiles(WideFromUtf8(dir + "/temp"));
    CCmd_Diff2 full;
    full.Init(0, false);
    // The second path has no revision and so means the newest one, whose text is "b" from change
    // 2. Its title is passed on just as written.
    ASSERT_TRUE(
        full.Run(L"//depot/m.c#1", L"//depot/m.c", 1, 0, L"text", L"text", false, false, false));
    EXPECT_FALSE(full.GetError()) << Utf8FromWide(full.GetErrorText());
    ASSERT_EQ(program.starts.size(), 1u);
    const auto& args = program.starts[0].args;
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(ReadFileText(Utf8FromWide(args[0])), "a\n");
    EXPECT_EQ(ReadFileText(Utf8FromWide(args[1])), "b\n");
    EXPECT_EQ(args[2], L"-l");
    EXPECT_EQ(args[3], L"//depot/m.c#1");
    EXPECT_EQ(args[4], L"-r");
    EXPECT_EQ(args[5], L"//depot/m.c");
    // Nothing waits for the program here, so both temporary files are still in place when they are
    // read above.
    EXPECT_EQ(program.starts[0].waitMode, kRunAppNoWait);
    EXPECT_EQ(FinishServer(), 0) << Record();
}

TEST_F(DiffCommand, AMixedEncodingPairAsksFirst)
{
    // A pair of like kinds passes without a question: 1 with 1 gives mode 0, and 14 with 12 gives
    // 16. 1 with 14 asks first: a no stops the diff, a yes gives 16. The last row asks too,
    // although its mode is 1.
    struct Row
    {
        int first, second;
        bool yes, asked, go;
        int mode;
    } rows[] = {
        {1, 1, false, false, true, 0},    {12, 12, false, false, true, 2},
        {14, 12, false, false, true, 16}, {1, 14, false, true, false, 1},
        {1, 14, true, true, true, 16},    {0x1001, 0x100C, true, true, true, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(&row - rows);
        // Cleared for each row so the count is that row's own. The last row does ask, which leaves
        // its question for the check after the loop.
        host.questions.clear();
        host.yes = row.yes;
        int mode = -1;
        EXPECT_EQ(DiffCharsetMode(FileSysType(row.first), FileSysType(row.second), mode), row.go);
        EXPECT_EQ(host.questions.size(), row.asked ? 1u : 0u);
        if (row.go)
        {
            EXPECT_EQ(mode, row.mode);
        }
    }
    EXPECT_EQ(host.questions.empty() ? std::wstring() : host.questions[0],
              host.strings[IDS_DIFF_MIXED_ENCODINGS]);
}

// No diff program installed: the pair is shown as the unified diff in
// the program's text window, made on the worker before the temporary
// copy goes; the user is told once why it is text.
TEST_F(DiffCommand, WithoutADiffProgramThePairIsShownAsText)
{
    std::vector<std::pair<std::wstring, std::wstring>> shown;
    std::mutex shownLock;
    // Replaces the hook from SetUp. The noProgram flag sets this failure apart from others and
    // leads to the text window; the error text becomes the status line.
    SetRunAppHook(
        [](int, int, int, std::unique_ptr<CQxDiffCleanup>&, std::wstring& error,
           const std::vector<std::wstring>&, bool& noProgram)
        {
            error = L"no diff program here";
            noProgram = true;
            return false;
        });
    SetShowTextHook(
        [&](const std::wstring& title, const std::wstring& text)
        {
            std::lock_guard<std::mutex> hold(shownLock);
            shown.emplace_back(title, text);
            return true;
        });
    StartEdited();
    // Overwrites the edited file with a tabbed line. With a tab width of 4 the tab must come out
    // as four spaces in the text.
    std::ofstream(root + "/m.c") << "a\n\tb\n";
    app.m_Settings.m_TabWidth = 4;
    auto* diff = new CCmd_Diff;
    diff->Init(replyTo, true);
    std::vector<std::wstring> files = {L"//depot/m.c"};
    ASSERT_TRUE(diff->Run(files));
    ASSERT_TRUE(WaitForReplies(1));
    // The hook refers to locals of this test, so it is removed before they go out of scope.
    SetShowTextHook(nullptr);
    EXPECT_EQ(FinishServer(), 0) << Record();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, L"Diff - " + WideFromUtf8(root + "/m.c"));
    // The hunk header counts one line on the left and two on the right: "a" is common to both and
    // "b" is added.
    EXPECT_EQ(shown[0].second, L"--- //depot/m.c#1\n+++ " + WideFromUtf8(root + "/m.c") +
                                   L"\n@@ -1,1 +1,2 @@\n a\n+    b\n");
    EXPECT_TRUE(window.HasStatus(kStatusInfo, L"no diff program here"));
    // The depot copy is gone, the workspace file kept.
    for (const auto& entry : std::filesystem::directory_iterator(root))
        EXPECT_EQ(entry.path().filename(), "m.c");
}

// The text follows the white-space setting; identical under it is empty.
TEST_F(DiffCommand, TheTextDiffFollowsTheWhiteSpaceSetting)
{
    // 0 compares exactly, line ends included. 1 ignores the amount of white space but not its
    // presence: "a b" equals "a  b", yet "ab" differs from "a b". 2 ignores white space
    // altogether, and 3 forgives the line ends but not changed text.
    struct Row
    {
        int whiteSpace;
        const char *left, *right;
        bool differ;
    } rows[] = {
        {0, "a b\n", "a  b\n", true}, {1, "a b\n", "a  b\n", false}, {1, "ab\n", "a b\n", true},
        {2, "ab\n", "a b\n", false},  {0, "a\r\n", "a\n", true},     {3, "a\r\n", "a\n", false},
        {3, "a\n", "b\n", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(&row - rows);
        DiffTextSide sides[2];
        sides[0].path = dir + "/left.txt";
        sides[1].path = dir + "/right.txt";
        sides[0].title = L"L";
        sides[1].title = L"R";
        // Binary mode keeps "\r\n" and "\n" as the rows spell them; text mode may translate line
        // ends on some platforms.
        std::ofstream(sides[0].path, std::ios::binary) << row.left;
        std::ofstream(sides[1].path, std::ios::binary) << row.right;
        std::wstring text, error;
        ASSERT_TRUE(MakeUnifiedDiffText(sides[0], sides[1], row.whiteSpace, 8, text, error))
            << Utf8FromWide(error);
        EXPECT_EQ(!text.empty(), row.differ) << Utf8FromWide(text);
        if (row.differ)
        {
            // 13 characters cover the two title lines, six each, and the first @ of the hunk.
            EXPECT_EQ(text.compare(0, 13, L"--- L\n+++ R\n@"), 0);
        }
    }
    // A file that cannot be read is a failure with its reason.
    DiffTextSide gone, there;
    gone.path = dir + "/gone.txt";
    // left.txt is still there from the last row, so the missing left side is the sole cause of the
    // failure.
    there.path = dir + "/left.txt";
    std::wstring text, error;
    EXPECT_FALSE(MakeUnifiedDiffText(gone, there, 0, 8, text, error));
    EXPECT_NE(error.find(L"gone.txt"), std::wstring::npos) << Utf8FromWide(error);
}
