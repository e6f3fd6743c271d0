// The main window's handlers of its start-up commands' replies and of the
// command layer's requests, with the replies posted on the message bus
// and the dialogs of later parts of the program answered by fakes.
#include "CCmd_Diff.h"
#include "CCmd_ListOpStat.h"
#include "CMainFrame.h"
#include "CQxAppState.h"
#include "CQxFileInfoCommand.h"
#include "CQxFrameDialogs.h"
#include "CQxPaneOperations.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <string>
#include <vector>

using guiplatform::CommandIds::ToWx;

namespace
{
// Sends the main window the replies and requests it must handle and reads the effects from
// recorders: fake dialogs, fake pane operations, a message box hook and a counter of exit
// commands. RepliesFixture gives the window its fakes between construction and creation. Reply
// clears the box and exit records, sends the message over the bus and pumps what it left pending.
// A command's reply may carry the key of the server lock, so tests take the lock with HoldLock
// first and then check whether the handler gave it back or passed it on.
struct FakeDialogs : CQxFrameDialogs
{
    using CQxFrameDialogs::CQxFrameDialogs;
    void RunFileInfo(const FileInfo& info) override { fileInfos.push_back(info); }
    wxWindow* OpenFileInfoWindow(wxWindow*, const FileInfo& info) override
    {
        modelessInfos.push_back(info);
        return nullptr;
    }
    intptr_t RunSetPassword(uintptr_t w, intptr_t l) override
    {
        calls.push_back("password " + std::to_string(w) + " " + std::to_string(l));
        return 1;
    }
    std::vector<FileInfo> fileInfos, modelessInfos;
    std::vector<std::string> calls;
};

struct FakePanes : CQxPaneOperations
{
    using CQxPaneOperations::CQxPaneOperations;
    void RefreshDepot(bool update, int key) override
    {
        // A bool turns into 1 or 0, so an updating refresh under key 5 is recorded as "1 5".
        refreshes.push_back(std::to_string(update) + " " + std::to_string(key));
    }
    int CreateChangelist(int key, const std::wstring* description, bool flag) override
    {
        made.push_back(std::to_string(key) + " " +
                       (description ? wxString(*description).ToStdString() : "-") + " " +
                       std::to_string(flag));
        // The call is recorded before the size is read, so the first one gives 12 and later ones
        // fail with -1.
        return made.size() == 1 ? 12 : -1;
    }
    std::vector<std::string> refreshes, made;
};

struct RepliesFixture : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        guiplatform::MessageBus::SetCurrent(&bus);
        SetAppState(&app);
        // Open then loads the application state's own store, so the window and the state share one
        // user, client and set of options. This has to be set before Open runs.
        useSettings = &app.m_Settings;
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text);
                return guiplatform::IDOK;
            });
        beforeCreate = [this](CMainFrame& f)
        {
            auto d = std::make_unique<FakeDialogs>(f);
            dialogs = d.get();
            f.SetFrameDialogs(std::move(d));
            auto p = std::make_unique<FakePanes>(f);
            panes = p.get();
            f.SetPaneOperations(std::move(p));
            // The handler does not skip the event, so the exit command stops here and the window
            // stays open for a test's next reply.
            f.Bind(
                wxEVT_MENU, [this](wxCommandEvent&) { ++exits; }, ToWx(ID_APP_EXIT));
        };
        Open();
        panes->refreshes.clear();
    }
    void TearDown() override
    {
        app.m_ServerState.SetBusyFlag(false);
        // The base destroys the window and waits until it is gone. The state, hook and bus stay
        // set until then, and are cleared before the members they point to are destroyed.
        FrameFixture::TearDown();
        SetAppState(nullptr);
        guiplatform::SetMessageBoxHook(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
    }
    // Posts the reply and lets the window handle it.
    intptr_t Reply(uint32_t message, std::unique_ptr<guiplatform::MessagePayload> payload,
                   uintptr_t w = 0, intptr_t l = 0)
    {
        boxes.clear();
        exits = 0;
        // The payload's ownership goes to the bus, so a caller that needs the lock key later must
        // keep its own copy.
        const intptr_t result = bus.Send(frame->GetBusTarget(), message, w, l, std::move(payload));
        EXPECT_TRUE(PumpPending()) << "what the reply posted handled";
        return result;
    }
    // Takes the server lock as a running command would.
    int HoldLock()
    {
        // The key comes back through the argument. It must go into the command's payload, from
        // which the handler learns which lock to release or hand on.
        int key = 0;
        EXPECT_TRUE(app.GetServerLock(key));
        return key;
    }

    guiplatform::WxMessageBus bus;
    CQxAppState app;
    FakeDialogs* dialogs = nullptr;
    FakePanes* panes = nullptr;
    std::vector<wxString> boxes;
    int exits = 0;
};

// A diff with the outcome the server gave it.
struct DiffOutcome : CCmd_Diff
{
    DiffOutcome(int errors, bool fatal, int infoLines)
    {
        AddArg(L"diff");
        AddArg(L"-f");
        AddArg(L"//depot/a.c");
        for (int i = 0; i < errors; ++i)
            HandleSpecificError(L"//depot/a.c - file(s) not on client.", L"");
        // Set after the errors, so the row's value stands whatever the error handling did to the
        // flag.
        m_FatalError = fatal;
        for (int i = 0; i < infoLines; ++i)
            OnOutputInfo('0', L"line", L"line");
    }
};
} // namespace

TEST_F(RepliesFixture, DiffReplyTellsTheOutcomeAndEndsTheProgram)
{
    app.SetDiffPath(L"/ws/a.c");
    struct Row
    {
        int errors;
        bool fatal;
        int infoLines;
        const char* box;
    };
    // A fatal error shows the server's text if there is one, else a message with the local path
    // set above. Without a fatal error, a single info line means an identical file, named by the
    // command's depot path; none or two mean no differences.
    const Row rows[] = {
        {1, true, 0, "//depot/a.c - file(s) not on client."}, // the server's own error first
        {0, true, 0, "The diff of /ws/a.c could not be run."},
        {0, false, 1, "//depot/a.c is identical to its depot revision."},
        {0, false, 0, "There are no differences to show."},
        {0, false, 2, "There are no differences to show."},
    };
    for (const Row& r : rows)
    {
        // A text must stand here first, or the check for an empty status bar would prove nothing.
        frame->SetStatusBarText("Comparing");
        Reply(WM_DIFF_DONE, std::make_unique<DiffOutcome>(r.errors, r.fatal, r.infoLines));
        ASSERT_EQ(boxes.size(), 1u) << r.box;
        EXPECT_EQ(boxes[0], r.box);
        EXPECT_EQ(exits, 1) << r.box;
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "") << r.box;
    }
}

TEST_F(RepliesFixture, FileInfoReplyFillsTheDialogAndGivesTheLockBack)
{
    // A path here puts the window in the file-information start-up mode. The window was given a
    // pointer to startup, so setting it after Open still counts.
    startup.m_FileInfoPath = L"/ws/a.c";
    app.m_Settings.SetUser(L"alice", false, false, false);
    app.m_Settings.SetClient(L"ws", false, false, false);

    auto info = std::make_unique<CQxFileInfoCommand>(L"/ws/a.c");
    info->SetServerKey(HoldLock());
    info->m_pStats = std::make_unique<CQxFileStats>();
    CQxFileStats& stats = *info->m_pStats;
    stats.m_DepotPath = L"//depot/a.c";
    stats.m_HeadRev = 4;
    stats.m_HaveRev = 3;
    stats.m_HeadAction = CQxFileStats::kActionEdit;
    stats.m_HeadChange = 17;
    stats.m_HeadType = L"text";
    stats.m_FileSize = 120;
    // The lock is this client's own: the second flag is false here and true for the other client's
    // record. That makes lockedBy the user and client of the settings, alice@ws.
    stats.SetLocked(true, false);
    // The records as the command keeps them: this client's own in the
    // default change, then another client's, locked, in change 9.
    auto own = std::make_unique<CQxFileStats>();
    own->SetOpenAction(CQxFileStats::kActionEdit, false);
    auto other = std::make_unique<CQxFileStats>();
    other->SetOpenAction(CQxFileStats::kActionDelete, true);
    other->m_OtherUsers = L"bob@build";
    other->m_OpenChangeNum = 9;
    other->SetLocked(true, true);
    info->GetFileStatsList().push_back(std::move(own));
    info->GetFileStatsList().push_back(std::move(other));

    Reply(WM_FILE_INFO_DONE, std::move(info));
    ASSERT_EQ(dialogs->fileInfos.size(), 1u);
    const CQxFrameDialogs::FileInfo& shown = dialogs->fileInfos[0];
    EXPECT_EQ(shown.depotPath, L"//depot/a.c");
    EXPECT_EQ(shown.clientPath, L"unknown");
    EXPECT_EQ(shown.headRev + L"/" + shown.haveRev + L" " + shown.headChange + L" " +
                  shown.fileSize,
              L"4/3 17 120");
    EXPECT_EQ(shown.lockedBy, L"alice@ws");
    // The list is shown in reverse: bob's record was added last and comes first. The test gives
    // the own record no change number, and it reads as the default change.
    EXPECT_EQ(shown.openers, (std::vector<std::wstring>{L"bob@build - Change 9 (delete) *locked*",
                                                        L"alice@ws - default change (edit)"}));
    EXPECT_FALSE(app.m_ServerState.IsBusy());
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(boxes.empty());

    // A failed query: the message, the lock back all the same, the end.
    auto failed = std::make_unique<CQxFileInfoCommand>(L"/ws/a.c");
    failed->SetServerKey(HoldLock());
    struct Fatal : CQxFileInfoCommand
    {
        using CQxFileInfoCommand::CQxFileInfoCommand;
        void Fail() { m_FatalError = true; }
    };
    auto fatal = std::make_unique<Fatal>(L"/ws/a.c");
    fatal->SetServerKey(failed->GetServerKey());
    fatal->Fail();
    failed.reset();
    Reply(WM_FILE_INFO_DONE, std::move(fatal));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The information about /ws/a.c could not be read.");
    EXPECT_EQ(dialogs->fileInfos.size(), 1u);
    EXPECT_FALSE(app.m_ServerState.IsBusy());
    EXPECT_EQ(exits, 1);
}

// Outside the file-information start-up the reply is shown and the
// program goes on.
TEST_F(RepliesFixture, FileInfoReplyEndsTheProgramOnlyInItsStartupMode)
{
    // The test sets no statistics, so the depot path expected below is the one given to the
    // command.
    auto info = std::make_unique<CQxFileInfoCommand>(L"//depot/e.txt");
    info->SetServerKey(HoldLock());
    Reply(WM_FILE_INFO_DONE, std::move(info));
    // Outside the start-up mode the dialog opens modeless.
    EXPECT_TRUE(dialogs->fileInfos.empty());
    ASSERT_EQ(dialogs->modelessInfos.size(), 1u);
    EXPECT_EQ(dialogs->modelessInfos[0].depotPath, L"//depot/e.txt");
    EXPECT_FALSE(app.m_ServerState.IsBusy());
    EXPECT_EQ(exits, 0);
}

TEST_F(RepliesFixture, ListOperationRefreshesTheDepotOnlyAfterItsOwnOperations)
{
    app.m_ServerState.m_ServerLevel = 20;
    struct Row
    {
        int operation;
        bool fatal;
        bool refresh;
    };
    // Operations 1 and 2 lead to a refresh, 5 does not, and a fatal error stops it even for 2.
    const Row rows[] = {{1, false, true}, {2, false, true}, {2, true, false}, {5, false, false}};
    for (const Row& r : rows)
    {
        struct Op : CCmd_ListOpStat
        {
            void Fail() { m_FatalError = true; }
        };
        auto op = std::make_unique<Op>();
        op->Init(0, false);
        // A busy server refuses the run, which leaves only the code set.
        const int key = HoldLock();
        // Run must come after HoldLock, as it is the held lock that makes it return false.
        ASSERT_FALSE(op->Run({}, r.operation, 0));
        op->SetServerKey(key);
        if (r.fatal) op->Fail();
        panes->refreshes.clear();
        Reply(WM_LISTOPSTAT_DONE, std::move(op));
        if (r.refresh)
        {
            // The depot refresh takes the lock over.
            EXPECT_EQ(panes->refreshes, std::vector<std::string>{"1 " + std::to_string(key)});
            EXPECT_TRUE(app.m_ServerState.IsBusy());
            // The fake refresh does not release the lock, so the test does; otherwise the next row
            // could not take it. A copy is passed because key is const.
            int held = key;
            app.ReleaseServerLock(held);
        }
        else
        {
            EXPECT_TRUE(panes->refreshes.empty()) << r.operation;
            // With no refresh to take the lock over, the handler has to release it itself.
            EXPECT_FALSE(app.m_ServerState.IsBusy()) << r.operation;
        }
    }
}

TEST_F(RepliesFixture, PasswordAndCharsetRequestsOpenTheirDialogs)
{
    EXPECT_EQ(Reply(WM_PASSWORD_MUST_CHANGE, nullptr, 1, 7), 1);
    EXPECT_EQ(dialogs->calls, std::vector<std::string>{"password 1 7"});
    // The unknown character set opens the connection page, whatever page
    // the user keeps, and what the dialog changed is refreshed after it.
    app.m_Settings.SetOptionStartUpOption(1);
    // The kept page differs from the requested one, so the check below shows which of them won.
    app.m_Settings.SetOptionStartUpPage(IDD_PREF_PAGE_JOBS);
    uint32_t shown = 0;
    frame->m_PreferencesDialog = [&](uint32_t start)
    {
        shown = start;
        // Flips a setting as a user would, giving the handler a change to find; the refresh
        // expected at the end depends on it.
        app.m_Settings.SetShowDeleted(!app.m_Settings.m_ShowDeleted.load());
    };
    EXPECT_EQ(
        Reply(WM_CHARSET_UNKNOWN, nullptr, IDD_PREF_PAGE_CONNECTION, IDD_PREF_PAGE_CONNECTION), 1);
    EXPECT_EQ(shown, uint32_t(IDD_PREF_PAGE_CONNECTION));
    EXPECT_FALSE(panes->refreshes.empty());
}

TEST_F(RepliesFixture, NewChangelistGoesToThePendingPane)
{
    // The number the pane made, or its -1, with the key, the description
    // and the flag as given.
    const std::wstring description = L"Rename a to b";
    // The first call gets the fake's 12 and the second its -1, and both come back unchanged.
    EXPECT_EQ(frame->NewChangelist(0, nullptr, false), 12);
    EXPECT_EQ(frame->NewChangelist(7, &description, true), -1);
    EXPECT_EQ(panes->made, (std::vector<std::string>{"0 - 0", "7 Rename a to b 1"}));
}
