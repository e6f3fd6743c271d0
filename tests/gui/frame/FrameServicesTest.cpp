// The main window's caption and its server information, the latter
// through the real command layer against the demo server.
#include "CCmd_Info.h"
#include "CMainFrame.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxPaneView.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <signal.h>
#include <sys/wait.h>

namespace
{
// Checks the window's title, the text of the server information and the find commands. The caption
// test changes the connection settings and has the title rebuilt, while the text test formats a
// hand-filled reply with no window at all. The server test starts a server process, sends the
// toolbar command and waits for the lines in the status pane; its bus, state and host must be set
// before the window opens and outlive it. The find test catches the search message at the status
// pane and reads its text and packed flags.
struct CaptionFixture : FrameFixture
{
};

} // namespace

TEST_F(CaptionFixture, CaptionNamesTheConnection)
{
    Open();
    settings->SetPort(L"depot.example.com:1666", false, false, false);
    settings->SetClient(L"ws", false, false, false);
    settings->SetUser(L"alice", false, false, false);
    struct Row
    {
        int show, port1st;
        const char* caption;
    };
    // Port first turns the address round: depot.example.com:1666 becomes 1666:depot.example.com.
    const Row rows[] = {
        {1, 0, "Quorl - depot.example.com:1666 - ws - alice"},
        {1, 1, "Quorl - 1666:depot.example.com - ws - alice"},
    };
    for (const Row& r : rows)
    {
        settings->SetShowConnectionSettings(r.show);
        settings->SetShowConnectionPort1st(r.port1st);
        frame->UpdateCaption(false);
        EXPECT_EQ(frame->GetTitle(), r.caption);
    }
    // Without the connection settings only values other than the defaults
    // show; all three at their defaults leave the program's name.
    settings->SetShowConnectionSettings(0);
    frame->UpdateCaption(false);
    // The last row left port first at 1, yet this form still gives the host first.
    EXPECT_EQ(frame->GetTitle(), "Quorl Port depot.example.com:1666 Client ws User alice");
    // With true the getters return the default, so the three values now equal their defaults and
    // drop out of the title.
    settings->SetPort(settings->GetPort(true), false, false, false);
    settings->SetClient(settings->GetClient(true), false, false, false);
    settings->SetUser(settings->GetUser(true), false, false, false);
    frame->UpdateCaption(false);
    EXPECT_EQ(frame->GetTitle(), "Quorl");
}

TEST(ServerInfoText, PicksTheFormByWhatTheReplyHolds)
{
    guiplatform::LanguageModule module;
    ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
    guiplatform::SetCurrentLanguageModule(&module);
    CQxInfo info;
    info.m_UserName = L"alice";
    info.m_ServerDate = L"2026/12/27";
    info.m_CurrentDir = L"/home/alice";
    wxString text = CMainFrame::FormatServerInfo(info, "Quorl 2026.1.42", "Linux");
    EXPECT_NE(text.Find("Client root: (none)"), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find("Current directory: /home/alice"), wxNOT_FOUND);
    // The first dot of the version is dropped: 2026.1.42 reads 20261.42.
    EXPECT_NE(text.Find("Quorl version: Quorl 20261.42"), wxNOT_FOUND) << text;
    // The same info is used to the end, its fields emptied one after another; an empty one loses
    // its whole line.
    info.m_CurrentDir.clear();
    EXPECT_EQ(CMainFrame::FormatServerInfo(info, "Quorl 1.2", "Linux").Find("Current directory"),
              wxNOT_FOUND);
    info.m_ServerDate.clear();
    EXPECT_EQ(CMainFrame::FormatServerInfo(info, "Quorl 1.2", "Linux").Find("Server date"),
              wxNOT_FOUND);
    info.m_ProxyVersion = L"PRX/1";
    EXPECT_TRUE(CMainFrame::FormatServerInfo(info, "Quorl 1.2", "Linux")
                    .StartsWith("Proxy version: PRX/1\n"));
    // The module is a local and must not stay current once it is destroyed.
    guiplatform::SetCurrentLanguageModule(nullptr);
}

TEST_F(CaptionFixture, ServerInformationButtonWritesTheServersLines)
{
    guiplatform::WxMessageBus bus;
    guiplatform::MessageBus::SetCurrent(&bus);
    CQxAppState app;
    StringHost host;
    app.SetHost(&host);
    SetAppState(&app);
    app.m_Settings.Profile().SetRegistryKey("Tessaryn");

    const std::string portFile = home + "/port";
    const std::string server = QUORL_SOURCE_DIR "/tests/server/tessaryn_server";
    pid_t pid = 0;
    const int port = StartTestServer(
        {server, "--demo", "--demo-root", home + "/ws", "--port-file", portFile}, portFile, pid);
    ASSERT_NE(port, 0);

    useSettings = &app.m_Settings;
    Open();
    // Set after Open, which loads the store and could replace values set earlier.
    app.m_Settings.SetPort(L"127.0.0.1:" + std::to_wstring(port), false, false, false);
    app.m_Settings.SetUser(L"alice", false, false, false);
    app.m_Settings.SetClient(L"ws", false, false, false);
    frame->UpdateCaption(false);
    EXPECT_EQ(frame->GetTitle(), wxString::Format("Quorl - 127.0.0.1:%d - ws - alice", port));

    // The toolbar button, as a click sends it.
    wxCommandEvent click(wxEVT_TOOL, guiplatform::CommandIds::ToWx(32771));
    click.SetEventObject(frame->GetMainToolBar());
    // A command event climbs from the toolbar to its parents, so it can reach the window's handler
    // as a real click does.
    frame->GetMainToolBar()->GetEventHandler()->ProcessEvent(click);
    CStatusView* status = frame->GetStatusPane();
    auto has = [status](const std::wstring& part)
    {
        for (int i = 0; i < status->GetRowCount(); ++i)
            if (status->GetRowText(i).find(part) != std::wstring::npos) return true;
        return false;
    };
    // The lines come from another process, so the first is waited for; the others must be there by
    // then.
    EXPECT_TRUE(PumpUntil([&] { return has(L"Server version: TSRV/LINUX"); }, 15000));
    EXPECT_TRUE(has(L"User name: alice"));
    EXPECT_TRUE(has(L"Client name: ws"));
    // The settings the line was added under are put back.
    EXPECT_EQ(app.m_Settings.m_ShowStatusTime.load(), 0);

    // The bus, state and host are locals that would be gone before TearDown runs, so the window is
    // destroyed here while they live. The null pointer keeps TearDown from destroying it again.
    frame->Destroy();
    frame = nullptr;
    EXPECT_TRUE(WaitGone());
    kill(pid, SIGTERM);
    // Reaps the child, so that no finished process stays behind.
    waitpid(pid, nullptr, 0);
    SetAppState(nullptr);
    guiplatform::MessageBus::SetCurrent(nullptr);
}

TEST_F(CaptionFixture, FindSendsTheTextToTheActivePaneAndCloses)
{
    Open();
    std::vector<std::pair<unsigned, std::wstring>> searches;
    // The handler does not skip the message, so it ends here instead of going on to the pane's own
    // handling.
    frame->GetStatusPane()->Bind(
        wxEVT_QX_MESSAGE,
        [&](guiplatform::QxMessageEvent& e)
        {
            auto text = e.TakePayload<CQxStatusText>();
            searches.emplace_back(unsigned(e.GetWParam()), text ? text->text : L"");
        },
        int(WM_FIND_TEXT));
    // With no active pane the search goes to the status pane, where the handler above records it.
    CQxPaneView::DeactivateActiveView();
    wxCommandEvent find(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_FRAME_FIND));
    frame->ProcessWindowEvent(find);
    wxFindReplaceDialog* dialog = frame->GetFindDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog's Find Next with a text.
    wxFindDialogEvent next(wxEVT_FIND, dialog->GetId());
    next.SetEventObject(dialog);
    next.SetFindString("needle");
    next.SetFlags(wxFR_DOWN);
    frame->ProcessWindowEvent(next);
    EXPECT_EQ(frame->GetFindDialog(), nullptr);
    PumpUntil([&] { return !searches.empty(); }, 2000);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].second, L"needle");
    EXPECT_EQ(searches[0].first, 0x10009u); // down, find next, no whole word
    // The kept flags are those sent less bit 3: 0x10009 without 8 is 0x10001.
    EXPECT_EQ(frame->m_nFindFlagsStatus, 0x10001);
    // Find previous, without the dialog: down inverted, bit 31 set.
    wxCommandEvent previous(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_FRAME_FIND_PREVIOUS));
    // (The dialog's going may have moved the focus into a pane.)
    EXPECT_TRUE(PumpPending()) << "the dialog's going handled";
    CQxPaneView::DeactivateActiveView();
    EXPECT_TRUE(frame->ProcessWindowEvent(previous));
    PumpUntil([&] { return searches.size() == 2; }, 2000);
    EXPECT_EQ(frame->m_strFind, "needle");
    ASSERT_EQ(searches.size(), 2u);
    // From the kept 0x10001, flipping the down bit gives 0x10000, and bit 31 makes it 0x80010000.
    EXPECT_EQ(searches[1].first, 0x80010000u);
    // Find next is off in the depot pane.
    frame->GetDepotView()->SetFocus();
    PumpUntil([] { return CQxPaneView::GetActiveView() != nullptr; }, 1000);
    wxUpdateUIEvent update(guiplatform::CommandIds::ToWx(ID_FRAME_FIND_NEXT));
    frame->ProcessWindowEvent(update);
    // The desktop may not grant the focus, so the check runs just when the depot pane did become
    // active.
    if (CQxPaneView::GetActiveView() == frame->GetDepotView())
    {
        EXPECT_FALSE(update.GetEnabled());
    }
}
