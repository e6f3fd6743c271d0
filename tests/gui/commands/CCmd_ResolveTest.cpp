// The resolve commands: automatic resolve arguments and the lines it
// keeps, the interactive resolve's merge lines, and its handshake with
// the pane: answered, the pane gone, and the program quitting.
#include "DepotFixture.h"

#include "CCmd_AutoResolve.h"
#include "CCmd_Resolve.h"
#include "CQxResolveRequest.h"

namespace
{
using namespace std::chrono;
using Args = std::vector<std::wstring>;

// The pending-changelist pane's side: it takes each request and answers
// with the choice set (or keeps it unanswered).
struct MergePane : guiplatform::ReplyTarget
{
    // The two resolve messages carry a question for the pane; the payload of anything else is
    // taken as the finished command. Taking the payload moves ownership to the pane, so the
    // request or command lives as long as the pane keeps it.
    intptr_t OnBusMessage(guiplatform::BusMessage& m) override
    {
        if (m.message == WM_RESOLVE_TWO_WAY || m.message == WM_RESOLVE_THREE_WAY)
        {
            messages.push_back(m.message);
            keys.push_back(int(m.lParam));
            auto request = m.TakePayload<CQxResolveRequest>();
            // The merge and the path are noted before the answer is given, because answering lets
            // the waiting worker go on and the merge may not be used after that.
            mergeSeen = request && request->GetMerge() != nullptr;
            yours = request ? request->m_Yours : std::wstring();
            // A negative answer has to store the request rather than let it go out of scope, since
            // dropping a request counts as answering skip and would end the wait.
            if (answer >= 0)
                request->Answer(answer);
            else
                kept = std::move(request);
            return 0;
        }
        if (auto command = m.TakePayload<CQxCommand>())
            reply.reset(dynamic_cast<CCmd_Resolve*>(command.release()));
        return 0;
    }
    int answer = CQxResolveRequest::kYours;
    std::vector<uint32_t> messages;
    std::vector<int> keys;
    bool mergeSeen = false;
    std::wstring yours;
    std::unique_ptr<CQxResolveRequest> kept;
    std::unique_ptr<CCmd_Resolve> reply;
};

// Bases are destroyed in reverse order, so the CCmd_Resolve part is completely gone before the
// destructor of DeleteNotice runs. With the bases swapped, the notice would go first, while the
// command was still being taken down.
struct WatchedResolve : DeleteNotice, CCmd_Resolve
{
    explicit WatchedResolve(std::atomic<bool>* gone) : DeleteNotice(gone) {}
};

const char* const kPending = R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%",
        "have": {"//depot/m.c": 1}}],
    "changes": [{"change": 1, "files": [{"path": "//depot/m.c", "content": "a\nb\nc\n"}]},
                {"change": 2, "files": [{"path": "//depot/m.c", "content": "a\nB\nc\n"}]}],
    "opened": [{"client": "ws", "path": "//depot/m.c", "resolveFrom": [1, 2]}]})";

class ResolveCommands : public DepotFixture
{
protected:
    // The workspace file adds a line d to the base a, b, c, while revision 2 changes b to B. Both
    // sides thus differ from the base, which makes this a real three-way merge. The directory must
    // exist before the file is written, as the stream would otherwise fail without a word.
    void StartPending()
    {
        StartDepot(kPending);
        std::filesystem::create_directories(root);
        std::ofstream(root + "/m.c") << "a\nb\nc\nd\n";
        app.SetClientRoot(WideFromUtf8(root));
    }
};
} // namespace

TEST_F(ResolveCommands, AutoResolveArguments)
{
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false); // nothing listens
    // Modes 0, 2 and 3 give -at, -as and -am, and the unknown mode 9 falls back to -am. White
    // space 1, 2 and 3 give -db, -dw and -dl, and 0 gives nothing. The rows for levels 13 and 14
    // differ only in the level: the first leaves -dw out, the second sends it.
    struct Row
    {
        int level, mode;
        bool preview, force, text;
        int whiteSpace;
        std::vector<std::wstring> files;
        Args expected;
    } rows[] = {
        {40, 3, false, false, false, 0, {}, {L"resolve", L"-am"}},
        {13, 2, false, false, false, 2, {L"//a"}, {L"resolve", L"-as", L"//a"}},
        {14, 2, false, false, false, 2, {L"//a"}, {L"resolve", L"-as", L"-dw", L"//a"}},
        {40, 0, true, true, true, 3, {}, {L"resolve", L"-at", L"-n", L"-f", L"-t", L"-dl"}},
        {40, 9, false, false, false, 1, {}, {L"resolve", L"-am", L"-db"}},
    };
    for (Row& row : rows)
    {
        SCOPED_TRACE(&row - rows);
        app.m_ServerState.m_ServerLevel = row.level;
        CCmd_AutoResolve resolve;
        resolve.Init(0, false);
        // Run returns true even though no connection can be made, so the arguments it built can be
        // checked without a server.
        EXPECT_TRUE(
            resolve.Run(row.files, row.mode, row.preview, row.force, row.text, row.whiteSpace));
        EXPECT_EQ(resolve.GetArgs(), row.expected);
    }
    // These levels sit on either side of the limit: -o is sent from 18 on and left out at 17.
    for (int level : {17, 18})
    {
        app.m_ServerState.m_ServerLevel = level;
        CCmd_Resolve resolve;
        resolve.Init(0, false);
        resolve.Run(L"//a", true, false);
        EXPECT_EQ(resolve.GetArgs(), level > 17 ? (Args{L"resolve", L"-o", L"-f", L"//a"})
                                                : (Args{L"resolve", L"-f", L"//a"}));
    }
}

TEST_F(ResolveCommands, AutoResolveReadsAFileListOfItsOwn)
{
    // The worker takes the files past the first call while the caller's
    // window thread may already fill its list for something else.
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    std::vector<std::wstring> files;
    // The loop runs one past the limit on purpose. The first call takes kFilesPerCall files and
    // leaves exactly one, given.back(), for AddNextFileArgs.
    for (int i = 0; i <= CQxCommand::kFilesPerCall; ++i)
        files.push_back(L"//depot/f" + std::to_wstring(i));
    CCmd_AutoResolve resolve;
    resolve.Init(0, false);
    resolve.Run(files, CCmd_AutoResolve::kMerge, false, false, false, 0);
    const std::vector<std::wstring> given = files;
    // If the command only referred to the caller's list, the next call would now see //other or
    // nothing at all instead of the last file given.
    files.assign(3, L"//other");
    resolve.AddNextFileArgs();
    EXPECT_EQ(resolve.GetArgs(), (Args{L"resolve", L"-am", given.back()}));
    EXPECT_EQ(files, std::vector<std::wstring>(3, L"//other"));
}

TEST_F(ResolveCommands, AutoResolveKeepsTheLinesOfResolvedFiles)
{
    const std::wstring merging = L"/ws/m.c - merging //depot/m.c#2 using base //depot/m.c#1";
    const std::wstring versus = L"/ws/m.c - vs //depot/m.c#2";
    const std::wstring copied = L"/ws/n.c - copy from //depot/n.c#3";
    const std::wstring counts = L"Diff chunks: 1 yours + 0 theirs + 0 both + 0 conflicting";
    // A preview keeps all three file lines, while a real run keeps only the copy. The kept list
    // runs opposite to the order in which the lines are fed. The chunk counts are shown as status
    // but not kept in any row. With the merge reply the vs line is shortened to a prefix and the
    // depot file.
    struct Row
    {
        bool preview;
        uint32_t reply;
        std::vector<std::wstring> kept;
        std::wstring versusShown;
    } rows[] = {
        {true,
         WM_AUTORESOLVE_DONE,
         {copied, versus, merging},
         host.strings[IDS_RESOLVE_PREVIEW_PREFIX] + versus},
        {false, WM_AUTORESOLVE_DONE, {copied}, versus},
        {false,
         WM_AUTORESOLVE_MERGE_DONE,
         {copied},
         host.strings[IDS_RESOLVE_VS_PREFIX] + L"//depot/m.c#2"},
    };
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(&row - rows);
        CCmd_AutoResolve resolve;
        resolve.Init(0, false);
        resolve.SetReplyMsg(row.reply);
        std::vector<std::wstring> none;
        resolve.Run(none, CCmd_AutoResolve::kMerge, row.preview, false, false, 0);
        // There is no server to send output, so the lines are handed to the command directly,
        // after Run has set the preview mode.
        for (const std::wstring& line : {merging, versus, counts, copied})
            resolve.OnOutputInfo(0, line, line);
        EXPECT_EQ(resolve.GetStrList(), row.kept);
        bus.DispatchPending();
        EXPECT_TRUE(window.HasStatus(kStatusInfo, row.versusShown));
        EXPECT_TRUE(window.HasStatus(kStatusInfo, counts));
        // The counts line is the same for every row, so one left over from an earlier row would
        // let a later check pass wrongly.
        window.status.clear();
    }
}

TEST(ResolveLines, YoursTheirsAndBase)
{
    // Yours is the text before the dash and theirs the depot file. After "merging" and "vs" theirs
    // keeps its leading blank, which the comparison includes, while the unicode merge has none. A
    // text/binary line sets nothing and leaves the file unresolved; an ignored line sets only the
    // resolved flag.
    struct Row
    {
        std::wstring line, yours, theirs, base;
        bool resolved;
    } rows[] = {
        {L"/ws/m.c - merging //depot/m.c#2 using base //depot/m.c#1", L"/ws/m.c", L" //depot/m.c#2",
         L"//depot/m.c#1", false},
        {L"/ws/u.c - unicode/text merge //depot/u.c#4", L"/ws/u.c", L"//depot/u.c#4", L"", false},
        {L"/ws/t.c - text/binary //depot/t.c#4", L"", L"", L"", false},
        {L"/ws/v.c - vs //depot/v.c#2", L"/ws/v.c", L" //depot/v.c#2", L"", false},
        {L"/ws/v.c - ignored //depot/v.c#2", L"", L"", L"", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Utf8FromWide(row.line));
        CCmd_Resolve resolve;
        resolve.OnOutputInfo(0, row.line, row.line);
        EXPECT_EQ(resolve.GetYoursText(), row.yours);
        EXPECT_EQ(resolve.GetTheirsText(), row.theirs);
        EXPECT_EQ(resolve.GetBaseText(), row.base);
        EXPECT_EQ(resolve.GetResolved(), row.resolved);
    }
}

TEST_F(ResolveCommands, AThreeWayResolveThroughThePane)
{
    StartPending();
    MergePane pane;
    guiplatform::TargetId paneId = bus.Register(&pane);
    auto* resolve = new CCmd_Resolve;
    resolve->m_TextFile = true;
    resolve->Init(paneId, true);
    ASSERT_TRUE(resolve->Run(L"//depot/m.c", false, false));
    // The question and the finished command both reach the pane through the bus, which is run
    // here. The worker waits for the pane's answer, so blocking this thread in any other way would
    // leave both sides waiting.
    ASSERT_TRUE(bus.DispatchUntil([&] { return pane.reply != nullptr; }, seconds(20)));
    EXPECT_EQ(pane.messages, std::vector<uint32_t>{WM_RESOLVE_THREE_WAY});
    EXPECT_TRUE(pane.mergeSeen);
    ASSERT_EQ(pane.keys.size(), 1u) << Record();
    EXPECT_NE(pane.keys[0], 0);
    EXPECT_EQ(pane.yours, WideFromUtf8(root + "/m.c"));
    EXPECT_FALSE(pane.reply->GetError()) << Utf8FromWide(pane.reply->GetErrorText());
    EXPECT_TRUE(pane.reply->GetResolved()); // "ignored": yours kept
    // The answer was yours, so the workspace file must still have its own line d and must not have
    // taken the B of revision 2.
    EXPECT_EQ(ReadFileText(root + "/m.c"), "a\nb\nc\nd\n");
    // The bus was given a pointer to a local object, so the pane is unregistered before it goes
    // out of scope.
    bus.Unregister(paneId);
    EXPECT_EQ(FinishServer(), 0) << Record();
}

TEST_F(ResolveCommands, NoFilesToResolveIsNoError)
{
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}]})");
    CCmd_Resolve resolve;
    resolve.Init(0, false);
    ASSERT_TRUE(resolve.Run(L"//depot/none.c", false, false));
    // The command was initialised to run within the call, so its result can be read as soon as Run
    // returns.
    EXPECT_FALSE(resolve.GetError());
    bus.DispatchPending();
    EXPECT_TRUE(window.status.empty());
}

TEST_F(ResolveCommands, AGonePaneOrAQuitEndsTheWaitWithSkip)
{
    // The pane is gone before the question: the request is dropped, which
    // answers skip, and the resolve goes on.
    StartPending();
    std::atomic<bool> deleted{false};
    MergePane gone;
    // Registering and then unregistering gives an id that was once valid but has no target any
    // more, as when a pane closes while its command is still running.
    guiplatform::TargetId goneId = bus.Register(&gone);
    bus.Unregister(goneId);
    auto* resolve = new WatchedResolve(&deleted);
    resolve->Init(goneId, true);
    ASSERT_TRUE(resolve->Run(L"//depot/m.c", false, false));
    // With no pane to receive the finished command, its deletion is the only sign that the resolve
    // has ended.
    ASSERT_TRUE(bus.DispatchUntil([&] { return deleted.load(); }, seconds(20)));
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_NE(Record().find("srv-md"), std::string::npos); // the merge declined: skipped

    // The pane keeps the request unanswered; quitting ends the wait.
    StartPending();
    std::atomic<bool> quitDeleted{false};
    MergePane silent;
    silent.answer = -1;
    guiplatform::TargetId silentId = bus.Register(&silent);
    auto* waiting = new WatchedResolve(&quitDeleted);
    waiting->Init(silentId, true);
    ASSERT_TRUE(waiting->Run(L"//depot/m.c", false, false));
    ASSERT_TRUE(bus.DispatchUntil([&] { return silent.kept != nullptr; }, seconds(20)));
    // The condition is never true, so this simply runs the bus for 100 milliseconds. That gives a
    // worker that did not wait properly the time to finish and be noticed by the check that
    // follows.
    bus.DispatchUntil([] { return false; }, milliseconds(100));
    EXPECT_FALSE(quitDeleted.load()); // still waiting for the answer
    app.m_ServerState.SetQuitting();
    // The pane is still registered, but the command must be deleted rather than handed over: held
    // in silent.reply it would stay alive and the flag would never be set.
    ASSERT_TRUE(bus.DispatchUntil([&] { return quitDeleted.load(); }, seconds(20)));
    EXPECT_EQ(silent.kept->GetMerge(), nullptr); // the worker no longer waits
    silent.kept.reset();                         // a late deletion changes nothing
    bus.Unregister(silentId);
}
