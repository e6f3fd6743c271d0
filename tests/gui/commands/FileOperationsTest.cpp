// The file operation commands: the operation and its state refresh on
// one connection, the limits, the summaries, revert's fixed changelist,
// the locked-file box, adds and the edit from the depot pane.
#include "DepotFixture.h"

#include <set>
#include <sstream>

#include "CCmd_Add.h"
#include "CCmd_Get.h"
#include "CCmd_ListOp.h"
#include "CCmd_ListOpStat.h"
#include "CCmd_PrepEdit.h"
#include "CCmd_Refresh.h"
#include "CCmd_Revert.h"

namespace
{
using namespace std::chrono;

// count files "//depot/f/NNNNN" at revision 1 in the workspace; the first
// opened ones opened in change 12 unless said otherwise.
std::string Depot(int count, int opened = 0, const std::string& openedExtra = "",
                  const std::string& otherOpened = "")
{
    // Workspace "ws" starts with every file at the head revision, while "ws2" of alice exists so
    // that a test can let another user hold a file. StartDepot later replaces %ROOT% with the real
    // folder.
    std::ostringstream out;
    out << R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%", "have": "head"},
                          {"name": "ws2", "owner": "alice", "root": "/tmp/ws2"}],
               "bulk": [{"prefix": "//depot/f/", "count": )"
        << count << R"(}], "changes": [{"change": 12, "status": "pending", "user": "bob"}],
               "opened": [)";
    for (int i = 0; i < opened; ++i)
    {
        char name[32];
        snprintf(name, sizeof name, "//depot/f/%05d", i);
        // The extra text is pasted inside the object just before its closing brace, so it has to
        // begin with a comma, as in the revert test's "modified" entry.
        out << (i ? "," : "") << R"({"client": "ws", "change": 12, "path": ")" << name << "\""
            << openedExtra << "}";
    }
    // A comma is needed only when both parts have entries; with opened at 0 and one foreign entry,
    // a leading comma would break the JSON.
    out << (opened && !otherOpened.empty() ? "," : "") << otherOpened << "]}";
    return out.str();
}

// The range is half open: Files(0, 3) names 00000, 00001 and 00002. The five-digit form must stay
// the same as in Depot, or the commands would name files the depot does not have.
std::vector<std::wstring> Files(int from, int to)
{
    std::vector<std::wstring> files;
    for (int i = from; i < to; ++i)
    {
        wchar_t name[32];
        swprintf(name, 32, L"//depot/f/%05d", i);
        files.push_back(name);
    }
    return files;
}

class FileOperations : public DepotFixture
{
protected:
    // Takes the reply out of the collector and gives it to the caller, so each index can be used
    // once. An index out of range throws, and a reply of another type comes back as null.
    template <class Command> std::unique_ptr<Command> Reply(size_t index)
    {
        return std::unique_ptr<Command>(
            dynamic_cast<Command*>(collector.replies.at(index).release()));
    }

    // Picks the frames whose function starts with "user-", in the order of the record, and leaves
    // other protocol frames out. If a set is passed, it gathers the connection ids, so its size
    // tells how many connections those calls used.
    std::vector<std::string> Functions(std::set<std::string>* connections = nullptr) const
    {
        std::vector<std::string> out;
        for (const auto& f : RecordEvents())
            if (f.size() >= 4 && f[0] == "frame" && f[3].rfind("user-", 0) == 0)
            {
                out.push_back(f[3]);
                if (connections) connections->insert(f[1]);
            }
        return out;
    }
};
} // namespace

TEST_F(FileOperations, EditRefreshesOnOneConnectionWithItsSummary)
{
    StartDepot(Depot(3));
    std::vector<std::wstring> files = Files(0, 3);
    // An asynchronous command is made with new, as it comes back through the collector and Reply
    // then takes it over. The tests that call Init(0, false) run it to its end inside Run and can
    // keep it on the stack.
    auto* edit = new CCmd_ListOpStat;
    edit->Init(replyTo, true);
    ASSERT_TRUE(edit->Run(files, CCmd_ListOp::kEdit, 12));
    ASSERT_TRUE(WaitForReplies(1));
    auto reply = Reply<CCmd_ListOpStat>(0);
    EXPECT_FALSE(reply->GetError()) << Utf8FromWide(reply->GetErrorText());
    EXPECT_FALSE(reply->HitMaxFileSeeks());
    ASSERT_EQ(reply->GetFileStatsList().size(), 3u);
    for (auto& f : reply->GetFileStatsList())
    {
        EXPECT_EQ(f->m_MyOpenAction, CQxFileStats::kActionEdit);
        EXPECT_EQ(f->m_OpenChangeNum, 12);
    }
    EXPECT_EQ(reply->GetSummary(), FormatStringResource(IDS_LISTOP_EDITED, {L"3"}));
    bus.DispatchPending();
    EXPECT_TRUE(window.HasStatus(kStatusCompleted, reply->GetSummary()));
    EXPECT_EQ(FinishServer(), 0) << Record();
    std::set<std::string> connections;
    // The edit has to come before the fstat calls, since the refresh reads the state that the edit
    // leaves behind. A single connection id shows that the refresh did not connect again.
    EXPECT_EQ(Functions(&connections),
              (std::vector<std::string>{"user-edit", "user-info", "user-fstat", "user-fstat",
                                        "user-fstat"}));
    EXPECT_EQ(connections.size(), 1u);
    EXPECT_EQ(CallArgs("user-edit")[0][0], "-c");
}

TEST_F(FileOperations, TooManyFilesSkipTheRefresh)
{
    StartDepot(Depot(501));
    std::vector<std::wstring> files = Files(0, 501);
    CCmd_ListOpStat edit;
    edit.Init(0, false);
    ASSERT_TRUE(edit.Run(files, CCmd_ListOp::kEdit, 0));
    EXPECT_FALSE(edit.GetError()) << Utf8FromWide(edit.GetErrorText());
    // Passing the limit is not an error: the edit itself is complete and its summary counts all
    // 501 files, only the refreshed records are left out.
    EXPECT_TRUE(edit.HitMaxFileSeeks());
    EXPECT_TRUE(edit.GetFileStatsList().empty());
    EXPECT_EQ(edit.GetSummary(), FormatStringResource(IDS_LISTOP_EDITED, {L"501"}));
    bus.DispatchPending();
    EXPECT_TRUE(window.HasStatus(kStatusQuiet, L"CCmd_ListOpStat hit MAX_FILESEEKS"));
    EXPECT_EQ(FinishServer(), 0) << Record();
    std::vector<std::string> calls = Functions();
    // The files go out 20 to a call, so 501 make 25 full calls and one with a single file. As the
    // total equals the number of edits, no fstat was sent.
    EXPECT_EQ(calls.size(), 26u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "user-edit"), 26);
}

TEST_F(FileOperations, ReopenRefreshesUpToFifteenHundredFiles)
{
    // The two counts lie on either side of the limit: 1500 files are still refreshed, 1501 are
    // not.
    for (int count : {1500, 1501})
    {
        SCOPED_TRACE(count);
        StartDepot(Depot(count, count));
        // One wildcard argument stands for all the files, so the limit must be measured by the
        // files the server reports and not by the length of this list.
        std::vector<std::wstring> files = {L"//depot/f/..."};
        CCmd_ListOpStat reopen;
        reopen.Init(0, false);
        ASSERT_TRUE(reopen.Run(files, CCmd_ListOp::kReopen, 0));
        EXPECT_FALSE(reopen.GetError()) << Utf8FromWide(reopen.GetErrorText());
        EXPECT_EQ(reopen.HitMaxFileSeeks(), count > 1500);
        // Beyond the limit the list is empty rather than cut off at 1500.
        EXPECT_EQ(reopen.GetFileStatsList().size(), count > 1500 ? 0u : 1500u);
        EXPECT_EQ(FinishServer(), 0);
        // Change number 0 is sent to the server as "default".
        EXPECT_EQ(CallArgs("user-reopen"),
                  (std::vector<std::vector<std::string>>{{"-c", "default", "//depot/f/..."}}));
    }
}

TEST_F(FileOperations, RevertsTheServerIsTooOldForMakeNoCall)
{
    // Nothing listens on this port, so a command that really starts ends with a connection error.
    // That separates it from one refused beforehand, which returns false from Run and has no error
    // set.
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    std::vector<std::wstring> files = {L"//depot/a"};
    struct Row
    {
        int level, operation;
        bool starts;
    } rows[] = {{13, CCmd_ListOp::kRevertUnchanged, false},
                {19, CCmd_ListOp::kRevertVirtual, false},
                {14, CCmd_ListOp::kRevertUnchanged, true}};
    // Level 13 is refused and level 14 accepted for reverting unchanged files, which pins the
    // boundary from both sides.
    for (const Row& row : rows)
    {
        app.m_ServerState.m_ServerLevel = row.level;
        CCmd_ListOpStat op;
        op.Init(0, false);
        EXPECT_EQ(op.Run(files, row.operation, 0), row.starts) << row.level;
        EXPECT_EQ(op.GetError(), row.starts); // nothing listens
    }
    // CCmd_Revert must refuse by the same level when asked for unchanged files only, even though
    // it is a different command.
    app.m_ServerState.m_ServerLevel = 13;
    CCmd_Revert revert;
    EXPECT_FALSE(revert.Run(files, L"", true, true, false, false));
}

TEST_F(FileOperations, RevertRepeatsItsChangelistInEveryBatch)
{
    // All 25 files are opened in change 12 and marked as not modified, so a revert of unchanged
    // files takes every one of them.
    StartDepot(Depot(25, 25, R"(, "modified": false)"));
    std::vector<std::wstring> files = Files(0, 25);
    CCmd_Revert revert;
    revert.Init(0, false);
    ASSERT_TRUE(revert.Run(files, L"12", true, false, false, false));
    EXPECT_FALSE(revert.GetError()) << Utf8FromWide(revert.GetErrorText());
    EXPECT_EQ(revert.GetRevertedList().size(), 25u);
    EXPECT_EQ(FinishServer(), 0) << Record();
    auto calls = CallArgs("user-revert");
    ASSERT_EQ(calls.size(), 2u);
    // Three option arguments and 20 files make 23; the remaining five files with the same three
    // options make 8.
    EXPECT_EQ(calls[0].size(), 23u);
    EXPECT_EQ(calls[1].size(), 8u);
    // Each batch is a call of its own, so one without the options would revert files whatever
    // their state or changelist.
    for (const auto& call : calls)
        EXPECT_EQ(std::vector<std::string>(call.begin(), call.begin() + 3),
                  (std::vector<std::string>{"-a", "-c", "12"}));
}

// The caller's list is its own: changing it while the revert runs does
// not change what goes to the server.
TEST_F(FileOperations, AsyncRevertSendsItsOwnListWhateverTheCallerDoes)
{
    StartDepot(Depot(60, 60));
    std::vector<std::wstring> files = Files(0, 60);
    // This copy is what the server must receive, since the list handed to Run is emptied and
    // refilled while the command works.
    const std::vector<std::wstring> sent = files;
    auto* revert = new CCmd_ListOpStat;
    revert->Init(replyTo, true);
    ASSERT_TRUE(revert->Run(files, CCmd_ListOp::kRevert, 0));
    files.clear();
    auto deadline = steady_clock::now() + seconds(10);
    // Waits until the first revert call is on record, so that the next change to the list falls
    // into the running operation. The deadline keeps a command that never calls from hanging the
    // test.
    while (Record().find("user-revert") == std::string::npos && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5));
    files = {L"//depot/f/changed"};
    ASSERT_TRUE(WaitForReplies(1));
    auto reply = Reply<CCmd_ListOpStat>(0);
    EXPECT_FALSE(reply->GetError()) << Utf8FromWide(reply->GetErrorText());
    EXPECT_EQ(FinishServer(), 0) << Record();
    auto calls = CallArgs("user-revert");
    ASSERT_EQ(calls.size(), 3u) << Record();
    size_t next = 0;
    // The counter runs on across the calls, so three calls of 20 must carry all 60 names in their
    // first order, with none lost or repeated.
    for (const auto& call : calls)
    {
        EXPECT_EQ(call.size(), 20u);
        for (const std::string& arg : call)
            EXPECT_EQ(arg, Utf8FromWide(sent[next++]));
    }
    EXPECT_EQ(next, 60u);
}

TEST_F(FileOperations, RevertWithStopEndsAfterAnUnreportedFile)
{
    // The third file is not opened: the first batch reports 19 of 20.
    StartDepot(Depot(25, 25));
    std::vector<std::wstring> files = Files(0, 25);
    files[2] = L"//depot/f/nothing";
    CCmd_Revert revert;
    revert.Init(0, false);
    // The last argument asks for the stop. The 19 reported files fall short of the 20 sent, so the
    // second batch with the other five must not go out, and one call is on record instead of two.
    ASSERT_TRUE(revert.Run(files, L"", false, false, false, true));
    EXPECT_EQ(revert.GetRevertedList().size(), 19u);
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_EQ(CallArgs("user-revert").size(), 1u);
}

TEST_F(FileOperations, AFileLockedByAnotherUserShowsTheBoxOnce)
{
    // The entry names only the workspace; the "alice" expected in the box comes from the owner of
    // "ws2" in Depot. Bob has nothing opened himself.
    StartDepot(Depot(2, 0, "", R"({"client": "ws2", "path": "//depot/f/00001", "locked": true})"));
    std::vector<std::wstring> files = Files(0, 2);
    CCmd_ListOpStat edit;
    edit.Init(0, false);
    edit.SetWarnLocked(true);
    ASSERT_TRUE(edit.Run(files, CCmd_ListOp::kEdit, 0));
    // Two files are edited but one is locked, so exactly one box may appear.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(L"//depot/f/00001 - locked by alice@ws2"), std::wstring::npos);
    EXPECT_EQ(FinishServer(), 0) << Record();
}

TEST_F(FileOperations, PrepEditPostsSyncEditAndItselfInOrder)
{
    // The server is told to refuse the sync, which shows that the edit and the final reply still
    // follow a failed first step.
    StartDepot(Depot(1), 1, {"--fail", "sync=3:Sync refused."});
    auto* prep = new CCmd_PrepEdit;
    prep->Init(replyTo, true);
    ASSERT_TRUE(prep->Run(L"//depot/f/00000", true, false));
    ASSERT_TRUE(WaitForReplies(3));
    // The order of the messages also fixes the indexes used below: 0 is the sync, 1 the edit and 2
    // the preparing command itself.
    EXPECT_EQ(collector.messages,
              (std::vector<uint32_t>{WM_SYNC_DONE, WM_LISTOPSTAT_DONE, WM_PREPEDIT_DONE}));
    auto get = Reply<CCmd_Get>(0);
    ASSERT_TRUE(get);
    EXPECT_TRUE(get->m_PrepareForEdit);
    auto edit = Reply<CCmd_ListOpStat>(1);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->GetStrList().size(), 1u);
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_EQ(CallArgs("user-sync"),
              (std::vector<std::vector<std::string>>{{"//depot/f/00000#head"}}));
}

TEST_F(FileOperations, AddKeepsTheRecordsOfTheFilesJustAdded)
{
    StartDepot(Depot(1));
    // The first file is already in the depot and the other two are new, so the add has to sort
    // them apart.
    std::vector<std::wstring> files = {L"//depot/f/00000", L"//depot/f/new1", L"//depot/f/new2"};
    CCmd_Add add;
    add.Init(0, false);
    add.m_CollectExisting = true;
    ASSERT_TRUE(add.Run(0, files));
    EXPECT_FALSE(add.GetError()) << Utf8FromWide(add.GetErrorText());
    std::set<std::wstring> added;
    for (auto& f : add.GetFileStatsList())
        added.insert(f->m_DepotPath);
    EXPECT_EQ(added, (std::set<std::wstring>{L"//depot/f/new1", L"//depot/f/new2"}));
    EXPECT_EQ(add.GetExistingList(), std::vector<std::wstring>{L"//depot/f/00000"});
    bus.DispatchPending();
    // With m_CollectExisting set the existing file goes to the list and must not also be reported
    // as a warning.
    EXPECT_FALSE(window.HasStatus(kStatusWarning, L"can't add existing file"));
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_EQ(CallArgs("user-add")[0][0], "-f");
    auto fstat = CallArgs("user-fstat");
    ASSERT_EQ(fstat.size(), 1u);
    // One query covers everything opened in the default changelist instead of naming the added
    // files, so the command itself has to reduce the answer to those it just added. The first two
    // arguments are skipped here.
    EXPECT_EQ(std::vector<std::string>(fstat[0].begin() + 2, fstat[0].end()),
              (std::vector<std::string>{"-Ro", "-e", "default", "//..."}));
}

TEST_F(FileOperations, Summaries)
{
    std::vector<std::wstring> lines = {
        L"//a#1 - opened for delete",
        L"//b#1 - currently opened for delete - reopened from change 3",
        L"//c#1 - opened for delete - reopened from change 4",
    };
    // The expected text is nested in the way the summary grows: the deleted count is put into the
    // moved text, and that into the already opened text, each with a count of 1.
    std::wstring first = FormatStringResource(IDS_LISTOP_DELETED, {L"1"});
    std::wstring moved = FormatStringResource(IDS_LISTOP_MOVED, {first, L"1"});
    EXPECT_EQ(CCmd_ListOpStat::Summary(CCmd_ListOp::kDelete, lines, false, 0),
              FormatStringResource(IDS_LISTOP_ALREADY_OPENED, {moved, L"1"}));
    // The last argument is added to the three lines, which gives 5 in total, 2 from the argument
    // and 3 from the lines.
    EXPECT_EQ(CCmd_ListOpStat::Summary(CCmd_ListOp::kRevertUnchanged, lines, false, 2),
              FormatStringResource(IDS_LISTOP_REVERTED_UNCHANGED, {L"5", L"2", L"3"}));
    EXPECT_EQ(CCmd_ListOpStat::Summary(CCmd_ListOp::kRevert, lines, true, 0),
              FormatStringResource(IDS_LISTOP_REVERTED_WITH_ERRORS, {L"3"}));
    // An operation without a summary text gives an empty string.
    EXPECT_EQ(CCmd_ListOpStat::Summary(7, lines, false, 0), L"");
    // The expected texts come from the same resources as the results, so two empty strings would
    // also be equal; this makes sure that the number really is in the text.
    EXPECT_NE(first.find(L"1"), std::wstring::npos);
}

TEST_F(FileOperations, ListOpLines)
{
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    std::vector<std::wstring> files = {L"//depot/a"};
    CCmd_ListOp edit;
    edit.Init(0, false);
    edit.SetCollectMustSync(true);
    // The connection fails, so the result is not looked at. The run only gives the command its
    // operation, after which the server's lines are fed in by hand.
    edit.Run(files, CCmd_ListOp::kEdit, 0);
    edit.OnOutputInfo('0', L"//depot/a#1 - opened for edit", L"shown a");
    // Only the path in front of the message is collected, while the display text goes to the
    // status pane as a warning.
    edit.OnOutputInfo('0', L"//depot/b - must sync/resolve #2 before submitting", L"shown b");
    EXPECT_EQ(edit.GetStrList(), std::vector<std::wstring>{L"//depot/a#1 - opened for edit"});
    EXPECT_EQ(edit.GetMustSyncList(), std::vector<std::wstring>{L"//depot/b"});
    // A missing file under chmod counts as handled and leaves the other-error flag unset. The
    // unknown text after it sets that flag, so the two must stay in this order.
    EXPECT_TRUE(edit.HandleSpecificError(
        L"chmod: /ws/a: The system cannot find the file specified\n", L""));
    EXPECT_FALSE(edit.GetOtherError());
    EXPECT_FALSE(edit.HandleSpecificError(L"something else\n", L""));
    EXPECT_TRUE(edit.GetOtherError());

    CCmd_ListOp revert;
    revert.Init(0, false);
    files = {L"//depot/a"};
    revert.Run(files, CCmd_ListOp::kRevert, 0);
    revert.OnOutputInfo('0', L"//depot/a#1 - was edit, reverted", L"reverted a");
    revert.OnOutputInfo('0', L"//depot/c - file(s) not opened on this client.", L"not c");
    EXPECT_EQ(revert.GetStrList().size(), 1u);
    // One delivery brings the lines of both commands, so the checks below also cover what the edit
    // posted earlier.
    bus.DispatchPending();
    EXPECT_TRUE(window.HasStatus(kStatusInfo, L"reverted a"));
    EXPECT_TRUE(window.HasStatus(kStatusWarning, L"not c"));
    EXPECT_TRUE(window.HasStatus(kStatusWarning, L"shown b"));
    EXPECT_TRUE(window.HasStatus(kStatusWarning,
                                 FormatStringResource(IDS_LISTOP_CHMOD_NO_FILE, {L"/ws/a"})));
    EXPECT_FALSE(window.HasStatus(kStatusWarning, L"shown a"));
}

TEST_F(FileOperations, RefreshSendsTheFilesAgain)
{
    StartDepot(Depot(2));
    app.SetClientRoot(WideFromUtf8(root));
    std::vector<std::wstring> files = Files(0, 1);
    CCmd_Refresh refresh;
    refresh.Init(0, false);
    ASSERT_TRUE(refresh.Run(files));
    EXPECT_FALSE(refresh.GetError()) << Utf8FromWide(refresh.GetErrorText());
    // The text is read from the disk under the workspace root, so this checks the file itself and
    // not just the server's answer.
    EXPECT_EQ(ReadFileText(root + "/f/00000"), "file 0\n");
    bus.DispatchPending();
    EXPECT_TRUE(window.HasStatus(kStatusInfo, L"//depot/f/00000#1 - refreshing"));
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_EQ(CallArgs("user-refresh"),
              (std::vector<std::vector<std::string>>{{"//depot/f/00000"}}));
}
