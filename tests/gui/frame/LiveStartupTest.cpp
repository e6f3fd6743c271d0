// The start-up modes over the real command layer against the demo
// server: the history opens its window on the revision asked for, the
// file information and the diff end the program after their reply, and
// a local path maps to its depot path.
#include "CHistList.h"
#include "CHistoryDlg.h"
#include "CMainFrame.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxLiveStartupOperations.h"
#include "CQxOperationDialogs.h"
#include "CRevision.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <signal.h>
#include <sys/wait.h>

using guiplatform::CommandIds::ToWx;

namespace
{

// The file information is recorded; the history window is the program's.
struct RecordingDialogs : CQxOperationDialogs
{
    using CQxOperationDialogs::CQxOperationDialogs;
    void RunFileInfo(const FileInfo& info) override { fileInfos.push_back(info); }
    std::vector<FileInfo> fileInfos;
};

struct LiveFixture : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        guiplatform::MessageBus::SetCurrent(&bus);
        app.SetHost(&host);
        SetAppState(&app);
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        useSettings = &app.m_Settings;
        root = home + "/ws";
        const std::string portFile = home + "/port";
        port = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--demo",
                                "--demo-root", root, "--port-file", portFile},
                               portFile, pid);
        ASSERT_NE(port, 0);
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text);
                return guiplatform::IDOK;
            });
        beforeCreate = [this](CMainFrame& f)
        {
            app.m_Settings.SetPort(L"127.0.0.1:" + std::to_wstring(port), false, false, false);
            app.m_Settings.SetUser(L"alice", false, false, false);
            app.m_Settings.SetClient(L"ws", false, false, false);
            f.SetStartupOperations(std::make_unique<CQxLiveStartupOperations>(f));
            auto d = std::make_unique<RecordingDialogs>(f);
            dialogs = d.get();
            f.SetFrameDialogs(std::move(d));
            f.Bind(
                wxEVT_MENU, [this](wxCommandEvent&) { ++exits; }, ToWx(ID_APP_EXIT));
        };
    }
    void TearDown() override
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<CHistoryDlg*>(w)) w->Destroy();
        if (frame) frame->Destroy();
        frame = nullptr;
        EXPECT_TRUE(WaitGone());
        if (pid) kill(pid, SIGTERM), waitpid(pid, nullptr, 0);
        FrameFixture::TearDown();
        SetAppState(nullptr);
        guiplatform::SetMessageBoxHook(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
    }
    static CHistoryDlg* HistoryWindow()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* h = dynamic_cast<CHistoryDlg*>(w);
                h && !h->IsBeingDeleted() && h->IsShown() && !wxPendingDelete.Member(h))
                return h;
        return nullptr;
    }
    // The revision of the selected row (0: none or several).
    static int SelectedRevision(CHistoryDlg& history)
    {
        const std::vector<long> rows = history.GetList()->GetSelectedRows();
        return rows.size() == 1 ? int(history.GetList()->GetRevision(rows[0])->m_Revision) : 0;
    }
    std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

    guiplatform::WxMessageBus bus;
    StringHost host;
    CQxAppState app;
    RecordingDialogs* dialogs = nullptr;
    std::string root;
    int port = 0;
    pid_t pid = 0;
    std::vector<wxString> boxes;
    int exits = 0;
};
} // namespace

TEST_F(LiveFixture, HistoryModeOpensTheHistoryOnTheRevisionAndEndsWithIt)
{
    struct Row
    {
        std::string path;
        int revision;
    };
    // A depot path, and a local one shown under its depot path.
    const Row rows[] = {{"//depot/src/main.c#1", 1}, {"@root/depot/src/main.c#2", 2}};
    for (const Row& r : rows)
    {
        std::string path = r.path;
        if (path.rfind("@root", 0) == 0) path = root + path.substr(5);
        startup = CQxStartupFields();
        startup.m_HistoryPath = Wide(path);
        exits = 0;
        Open();
        CHistoryDlg* history = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (history = HistoryWindow()) != nullptr; }, 15000))
            << path;
        EXPECT_EQ(history->GetList()->GetItemCount(), 2) << "the history's two revisions listed";
        EXPECT_EQ(history->GetTitle(),
                  guiplatform::FormatStringResource(IDS_HISTORY_CAPTION, {"//depot/src/main.c"}));
        EXPECT_EQ(SelectedRevision(*history), r.revision) << path;
        // The client form was read first.
        EXPECT_EQ(app.GetClientRoot(), Wide(root));
        EXPECT_TRUE(boxes.empty());
        if (r.revision == 2)
        {
            EXPECT_TRUE(history->IsShownOnScreen());
            // A reload goes back through the main window's start-up
            // history: a new window, and the program goes on.
            history->m_bReload = true;
            history->Close();
            CHistoryDlg* again = nullptr;
            ASSERT_TRUE(PumpUntil(
                [&] { return (again = HistoryWindow()) != nullptr && again != history; }, 15000));
            EXPECT_EQ(exits, 0);
            EXPECT_EQ(again->GetList()->GetItemCount(), 2);
            history = again;
        }
        // Closing the history window of the history mode ends the program.
        history->Close();
        ASSERT_TRUE(PumpUntil([this] { return exits == 1; }, 3000));
        frame->Destroy();
        frame = nullptr;
        ASSERT_TRUE(WaitGone());
    }
}

TEST_F(LiveFixture, FileInformationAndDiffModesEndAfterTheirReply)
{
    startup.m_FileInfoPath = L"//depot/README.txt";
    // A server level as one that has answered before: the fstat then
    // asks for mapped files only.
    app.m_ServerState.m_ServerLevel = 30;
    Open();
    ASSERT_TRUE(PumpUntil([this] { return exits == 1; }, 15000));
    ASSERT_EQ(dialogs->fileInfos.size(), 1u);
    const CQxFrameDialogs::FileInfo& info = dialogs->fileInfos[0];
    EXPECT_EQ(info.depotPath, L"//depot/README.txt");
    EXPECT_EQ(info.headRev, L"1");
    ASSERT_EQ(info.openers.size(), 1u);
    EXPECT_NE(info.openers[0].find(L"Change 5 (edit)"), std::wstring::npos) << info.openers[0];
    // The lock the query held is back.
    EXPECT_FALSE(app.m_ServerState.IsBusy());
    frame->Destroy();
    frame = nullptr;
    ASSERT_TRUE(WaitGone());

    // A file the server does not know: nothing to compare, then the end.
    startup = CQxStartupFields();
    app.SetDiffPath(L"//depot/none.c");
    exits = 0;
    Open();
    ASSERT_TRUE(PumpUntil([this] { return exits == 1; }, 15000));
    EXPECT_EQ(boxes, std::vector<wxString>{"There are no differences to show."});
}

TEST_F(LiveFixture, LocalPathsMapToTheirDepotPaths)
{
    Open();
    CQxLiveStartupOperations live(*frame);
    EXPECT_EQ(live.WhereDepotPath(Wide(root + "/depot/src/main.c")), L"//depot/src/main.c");
    EXPECT_EQ(live.WhereDepotPath(L"/elsewhere/x.c"), L"");
    EXPECT_FALSE(live.ImportTools(Wide(home + "/no-such-tools.txt")).empty());
}

TEST_F(LiveFixture, AddFilesAsksForTheClientRootFirst)
{
    Open();
    ASSERT_TRUE(app.GetClientRoot().empty());
    // The file dialog is the system's: it is seen as it goes modal.
    struct FileDialogHook : wxModalDialogHook
    {
        int Enter(wxDialog* dialog) override
        {
            if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
            {
                folder = files->GetDirectory();
                shown = dialog;
            }
            return wxID_NONE;
        }
        void Exit(wxDialog*) override { shown = nullptr; }
        wxString folder;
        wxDialog* shown = nullptr;
    } hook;
    hook.Register();
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   if (hook.shown) hook.shown->EndModal(wxID_CANCEL);
               });
    timer.Start(100);
    wxCommandEvent add(wxEVT_MENU, ToWx(ID_FILE_ADD));
    frame->ProcessWindowEvent(add);
    // The server's information is asked for; its reply opens the dialog in
    // the client root it brought.
    EXPECT_EQ(frame->m_nInfoMode, 1);
    EXPECT_TRUE(PumpUntil([&] { return !hook.folder.empty() && !hook.shown; }, 15000));
    timer.Stop();
    hook.Unregister();
    EXPECT_EQ(hook.folder, wxString(root));
    EXPECT_EQ(app.GetClientRoot(), Wide(root));
    EXPECT_EQ(frame->m_nInfoMode, 0);
}
