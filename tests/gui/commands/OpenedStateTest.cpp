// The opened-file state commands: the composite's sub-commands on one
// connection, files listed once, the marks, an unknown workspace, the
// filters, and the old servers' lines.
#include "DepotFixture.h"

#include <set>

#include "CCmd_Opened.h"
#include "CCmd_Ostat.h"
#include "CCmd_Resolved.h"
#include "CCmd_Unresolved.h"

namespace
{
using namespace std::chrono;

// Runs the opened, resolved and unresolved commands against a scripted depot server, or feeds them
// lines and file records by hand, and checks what they send and keep. RunOstat lets a command run
// to its reply and takes it back from the collector; once FinishServer has returned, the tests
// read the calls the server recorded. The script below opens //depot/a in both workspaces, so own
// rows can be told from another client's. In ws, a is unresolved, b is resolved in change 7 and c
// is neither.
const char* const kOpened = R"({
    "clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%", "have": "head"},
                {"name": "ws2", "owner": "alice", "root": "/tmp/ws2", "have": "head"}],
    "changes": [{"change": 1, "files": [{"path": "//depot/a"}, {"path": "//depot/b"},
                                        {"path": "//depot/d"}]},
                {"change": 2, "files": [{"path": "//depot/a"}, {"path": "//depot/b"}]}],
    "opened": [{"client": "ws", "path": "//depot/a", "unresolved": [1, 2]},
               {"client": "ws", "path": "//depot/b", "resolved": "merged", "change": 7},
               {"client": "ws", "path": "//depot/c", "action": "add"},
               {"client": "ws2", "path": "//depot/a"},
               {"client": "ws2", "path": "//depot/d", "action": "delete"}]})";

class OpenedState : public DepotFixture
{
protected:
    // The command comes back as the reply itself: release() takes it out of the collector and the
    // caller owns it from then on. The collector keeps an emptied entry at index 0, so a second
    // run must clear the replies first. at(0) throws when no reply came, and the cast yields null
    // for a reply of another type, which is why callers assert the pointer before use.
    std::unique_ptr<CCmd_Ostat> RunOstat(bool allClients)
    {
        auto* ostat = new CCmd_Ostat;
        ostat->Init(replyTo, true);
        EXPECT_TRUE(ostat->Run(allClients, -1));
        EXPECT_TRUE(WaitForReplies(1));
        return std::unique_ptr<CCmd_Ostat>(
            dynamic_cast<CCmd_Ostat*>(collector.replies.at(0).release()));
    }

    // "function first-argument" of every call, and the connections used.
    std::vector<std::string> Calls(std::set<std::string>& connections) const
    {
        std::vector<std::string> out;
        // A frame event holds the connection in field 1 and the function name in field 3, so the
        // size is tested before either is read. rfind with position 0 is a prefix test: frames
        // whose name does not start with "user-" are left out.
        for (const auto& f : RecordEvents())
            if (f.size() >= 4 && f[0] == "frame" && f[3].rfind("user-", 0) == 0)
            {
                out.push_back(f[3]);
                // The set drops repeats, so its size is the number of different connections used.
                connections.insert(f[1]);
            }
        return out;
    }
};
} // namespace

TEST_F(OpenedState, NewServerGathersOnOneConnectionAndMarks)
{
    // The same script is run for the own workspace alone and then for all clients; the second pass
    // must add one server call and two rows, and leave the rest as it was.
    for (bool allClients : {false, true})
    {
        SCOPED_TRACE(allClients);
        // RunOstat waits for one reply and takes element 0, which after the first pass would still
        // be the emptied entry.
        collector.replies.clear();
        StartDepot(kOpened, 1, {"--level", "19"});
        // The level is set in the program's state as well as on the server's command line, so both
        // sides agree on 19. The test for level 18 below covers the other way of gathering.
        app.m_ServerState.m_ServerLevel = 19;
        auto ostat = RunOstat(allClients);
        ASSERT_TRUE(ostat);
        EXPECT_FALSE(ostat->GetError()) << Utf8FromWide(ostat->GetErrorText());
        EXPECT_EQ(FinishServer(), 0) << Record();
        std::set<std::string> connections;
        std::vector<std::string> expected = {"user-info", "user-fstat"};
        // The order counts: the user-opened call for other clients falls between the first fstat,
        // which lists the own files, and the two that fetch the marks. That makes five calls with
        // all clients and four without.
        if (allClients) expected.push_back("user-opened");
        expected.insert(expected.end(), {"user-fstat", "user-fstat"});
        EXPECT_EQ(Calls(connections), expected);
        EXPECT_EQ(connections.size(), 1u);
        auto fstats = CallArgs("user-fstat");
        ASSERT_EQ(fstats.size(), 3u);
        // Only the third argument is compared here; the two before it are left open.
        EXPECT_EQ(fstats[0][2], "-Ro");
        EXPECT_EQ(fstats[1], (std::vector<std::string>{"-Ru", "//ws/..."}));
        EXPECT_EQ(fstats[2], (std::vector<std::string>{"-Rr", "//ws/..."}));

        std::vector<std::wstring> order;
        // Each row becomes one text, path first and then its marks, so a single comparison checks
        // order and marks together. An own unresolved file gives "//depot/a U"; a row without an
        // own open action ends in " other".
        for (auto& f : ostat->GetFileStatsArray())
            order.push_back(f->m_DepotPath + (f->m_Unresolved ? L" U" : L"") +
                            (f->m_Resolved ? L" R" : L"") + (f->m_MyOpenAction ? L"" : L" other"));
        // In the default change by the other openers: a has one, c none.
        std::vector<std::wstring> want = {L"//depot/c", L"//depot/a U", L"//depot/b R"};
        // Other clients' rows come after all own ones. //depot/a is listed a second time here,
        // without the U, although its path is in the unresolved list.
        if (allClients) want.insert(want.end(), {L"//depot/a other", L"//depot/d other"});
        EXPECT_EQ(order, want);
        // The script gives //depot/a two unresolved changes, 1 and 2, yet the path is kept once.
        EXPECT_EQ(ostat->GetUnresolvedArray(), std::vector<std::wstring>{L"//depot/a"});
        EXPECT_EQ(ostat->GetResolvedArray(), std::vector<std::wstring>{L"//depot/b"});
    }
}

TEST_F(OpenedState, UnknownWorkspaceRunsNothingMore)
{
    StartDepot(kOpened, 1, {"--level", "19"});
    app.m_ServerState.m_ServerLevel = 19;
    // No client of this name is in the script, so the run has to stop at the answer to user-info.
    app.m_Settings.SetClient(L"nowhere", false, false, false);
    auto ostat = RunOstat(true);
    ASSERT_TRUE(ostat);
    EXPECT_TRUE(ostat->GetError());
    EXPECT_TRUE(ostat->IsClientUnknown());
    EXPECT_EQ(ostat->GetFatalValue(), -1);
    EXPECT_TRUE(ostat->GetFileStatsArray().empty());
    // The window receives the message only when the bus hands out what is pending, so this must
    // come before the look into window.other.
    bus.DispatchPending();
    EXPECT_NE(std::find(window.other.begin(), window.other.end(), WM_CLIENT_UNKNOWN),
              window.other.end());
    EXPECT_EQ(FinishServer(), 0) << Record();
    std::set<std::string> connections;
    // A single call shows that the fstat and opened steps were not tried after the workspace
    // proved unknown.
    EXPECT_EQ(Calls(connections), std::vector<std::string>{"user-info"});
}

TEST_F(OpenedState, OlderServerFiltersByPathsAndReadsLines)
{
    StartDepot(kOpened, 1, {"--level", "18"});
    app.m_ServerState.m_ServerLevel = 18;
    app.m_Settings.SetFilterPendChgsByMyClient(2);
    // Three blanks stand between the two paths on purpose: the call below must carry exactly two
    // path arguments and no empty one in between.
    app.m_Settings.SetFilterPendChgsByPath(L"//depot/a   //depot/c");
    auto ostat = RunOstat(true);
    ASSERT_TRUE(ostat);
    EXPECT_FALSE(ostat->GetError()) << Utf8FromWide(ostat->GetErrorText());
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_EQ(CallArgs("user-opened"),
              (std::vector<std::vector<std::string>>{{"-a", "//depot/a", "//depot/c"}}));
    std::vector<std::wstring> order;
    for (auto& f : ostat->GetFileStatsArray())
        order.push_back(f->m_DepotPath + (f->m_Unresolved ? L" U" : L""));
    // //depot/b and //depot/d are gone because the filter does not name them. The first two rows
    // belong to ws and the last to ws2, again without a mark. Here a precedes c, the reverse of
    // the order at level 19.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"//depot/a U", L"//depot/c", L"//depot/a"}));
}

TEST_F(OpenedState, OpenedArgumentsAndBatches)
{
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    app.m_Settings.SetFilterPendChgsByMyClient(1);
    app.m_Settings.SetClient(L"ws", false, false, false);
    app.m_ServerState.m_ServerLevel = 40;
    {
        CCmd_Opened opened;
        opened.Init(0, false);
        // Only the arguments matter in this block, so the result of Run is not looked at. The
        // filter by own client turns into //ws/..., and change number 0 is sent as "default".
        opened.Run(true, true, 0, {});
        EXPECT_EQ(opened.GetArgs(),
                  (std::vector<std::wstring>{L"opened", L"-a", L"//ws/...", L"-c", L"default"}));
    }
    StartDepot(kOpened);
    std::vector<std::wstring> files;
    // These 25 names are not open anywhere in the script; they only make the list long enough to
    // need more than one call.
    for (int i = 0; i < 25; ++i)
        files.push_back(L"//depot/f" + std::to_wstring(i));
    // The one open file goes last, so losing the tail of the list would show up as an empty
    // result.
    files.push_back(L"//depot/b");
    CCmd_Opened opened;
    opened.Init(0, false);
    ASSERT_TRUE(opened.Run(false, false, 7, files));
    // Names that are not open add no entry and do not make Run fail.
    ASSERT_EQ(opened.GetFileStatsList().size(), 1u);
    EXPECT_EQ(opened.GetFileStatsList()[0]->m_OpenChangeNum, 7);
    EXPECT_EQ(FinishServer(), 0) << Record();
    auto calls = CallArgs("user-opened");
    ASSERT_EQ(calls.size(), 2u);
    // Each batch must repeat the change option; without it the second call would not be limited to
    // change 7.
    for (const auto& call : calls)
        EXPECT_EQ(std::vector<std::string>(call.begin(), call.begin() + 2),
                  (std::vector<std::string>{"-c", "7"}));
}

TEST_F(OpenedState, OldServerResolveLines)
{
    app.m_ServerState.m_ServerLevel = 17;
    CCmd_Resolved resolved;
    CCmd_Unresolved unresolved;
    // A usable line has a local path, " - " with a blank on both sides, the kind of resolve, and a
    // depot path. The branch line is kept by the unresolved command but not by the resolved one.
    // The last three fail in turn for having no separator, for "-merge" without its blank, and for
    // having nothing before the dash.
    struct Row
    {
        const wchar_t* line;
        bool resolvedKeeps, unresolvedKeeps;
    } rows[] = {
        {L"/ws/a.c - merge from //depot/a.c#3", true, true},
        {L"/ws/b.c - branch from //depot/b.c#1", false, true},
        {L"no depot path here", false, false},
        {L"/ws/c.c -merge //depot/c.c", false, false},
        {L"- x //depot/x", false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Utf8FromWide(row.line));
        // Both lists grow from row to row, so each row is judged by the growth it causes and not
        // by the total.
        size_t before = resolved.GetStrList().size(), beforeU = unresolved.GetStrList().size();
        resolved.OnOutputInfo('0', row.line, row.line);
        unresolved.OnOutputInfo('0', row.line, row.line);
        EXPECT_EQ(resolved.GetStrList().size() - before, row.resolvedKeeps ? 1u : 0u);
        EXPECT_EQ(unresolved.GetStrList().size() - beforeU, row.unresolvedKeeps ? 1u : 0u);
    }
    // What is kept is the local path before the separator: "/ws/a.c - merge from ..." leaves
    // "/ws/a.c".
    EXPECT_EQ(resolved.GetStrList(), std::vector<std::wstring>{L"/ws/a.c"});
    bus.DispatchPending();
    // The unusable lines went to the status pane, the branch line did not.
    EXPECT_TRUE(window.HasStatus(kStatusWarning, L"no depot path here"));
    EXPECT_FALSE(window.HasStatus(kStatusWarning, L"/ws/b.c"));
}

TEST_F(OpenedState, OtherClientsFilesAreNeverMarked)
{
    CCmd_Ostat ostat;
    // Fills the command's list directly, without a server, so that SortAndMark is tested alone. An
    // action of 0 means the file is not open in the own workspace.
    auto add = [&](const wchar_t* path, uint8_t action, int change, const wchar_t* others)
    {
        auto f = std::make_unique<CQxFileStats>();
        f->m_DepotPath = path;
        f->m_MyOpenAction = action;
        f->m_OpenChangeNum = change;
        f->m_OtherUsers = others;
        ostat.m_Opened.push_back(std::move(f));
    };
    add(L"//depot/z", 0, 0, L"x@y");
    // B and b differ only in case; the U must land on b alone, so paths are matched with case.
    add(L"//depot/B", 3, 0, L"");
    add(L"//depot/a", 3, 4, L"");
    add(L"//depot/b", 3, 0, L"");
    // //depot/z is named here although another client has it open; its action of 0 must keep it
    // unmarked.
    ostat.m_Unresolved = {L"//depot/z", L"//depot/b"};
    ostat.m_Resolved = {L"//depot/a"};
    ostat.SortAndMark();
    std::vector<std::wstring> order;
    for (auto& f : ostat.m_Opened)
        order.push_back(f->m_DepotPath + (f->m_Unresolved ? L" U" : L"") +
                        (f->m_Resolved ? L" R" : L""));
    // The two files of change 0 come before a, which is in change 4, and z comes last as the only
    // row that is not the own client's.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"//depot/B", L"//depot/b U", L"//depot/a R",
                                                L"//depot/z"}));
}

TEST_F(OpenedState, KnownErrors)
{
    CCmd_Opened opened;
    CCmd_Resolved resolved;
    CCmd_Unresolved unresolved;
    // Each row says which of the three commands takes the message as known. "No such file(s)" is
    // known to both resolve commands but not to opened, and the last row is known to none, which
    // proves that unknown texts are not swallowed.
    struct Row
    {
        std::wstring match;
        bool opened, resolved, unresolved;
    } rows[] = {
        {L"File(s) not opened on this client.\n", true, false, false},
        {L"//x - no such file(s).\n", false, true, true},
        {L"//x - file(s) not opened on this client.\n", true, true, true},
        {L"No file(s) resolved.\n", false, true, false},
        {L"No file(s) to resolve.\n", false, false, true},
        {L"Operation 'user-resolve' failed.\n", false, false, true},
        {L"Something else.\n", false, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Utf8FromWide(row.match));
        EXPECT_EQ(opened.HandleSpecificError(row.match, row.match), row.opened);
        EXPECT_EQ(resolved.HandleSpecificError(row.match, row.match), row.resolved);
        EXPECT_EQ(unresolved.HandleSpecificError(row.match, row.match), row.unresolved);
    }
    bus.DispatchPending();
    // Being known does not mean being silent: the failed resolve is also shown in the status pane
    // as an error, with the server's text set into the resource string.
    EXPECT_TRUE(window.HasStatus(kStatusError,
                                 FormatStringResource(IDS_UNRESOLVED_RESOLVE_FAILED,
                                                      {L"Operation 'user-resolve' failed.\n"})));
}
