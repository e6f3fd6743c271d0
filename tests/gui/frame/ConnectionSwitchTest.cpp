// Switching between two test servers through the recent-connections
// menu, with the real command layer: the clients pane's stand-in asks
// the server for the client's form, a locked client of another owner is
// refused, and the logout reaches the server.
#include "CMainFrame.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxPaneOperations.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <wx/menu.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

using guiplatform::CommandIds::ToWx;

namespace
{
// The lists and the depot tree: what the frame asked of them. The
// client check is the stand-in's own, against the server.
struct ListPanes : CQxPaneOperations
{
    using CQxPaneOperations::CQxPaneOperations;
    void ClearList(int pane) override { calls.push_back("clear" + std::to_string(pane)); }
    void RefreshDepot(bool update, int) override
    {
        calls.push_back(update ? "depot-update" : "depot-reload");
    }
    void ClearSubmittedFilter() override { calls.push_back("clearfilter"); }
    std::vector<std::string> calls;
};

struct TwoServers : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        guiplatform::MessageBus::SetCurrent(&bus);
        app.SetHost(&host);
        SetAppState(&app);
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        guiplatform::SetMessageBoxHook([](const wxString&, const wxString&, unsigned)
                                       { return guiplatform::IDOK; });
        const std::string server = QUORL_SOURCE_DIR "/tests/server/tessaryn_server";
        portA = StartTestServer({server, "--demo", "--demo-root", home + "/ws", "--port-file",
                                 home + "/portA", "--record", home + "/recordA"},
                                home + "/portA", pidA);
        const std::string depot = home + "/depotB.json";
        std::ofstream(depot) << R"({"users": [{"name": "bob"}, {"name": "carol"}],
            "clients": [{"name": "bobws", "owner": "bob", "root": ")"
                             << home << R"(/b"},
                        {"name": "locked-ws", "owner": "carol", "root": ")"
                             << home << R"(/c",
                         "options": "noallwrite noclobber nocompress locked nomodtime normdir"}]})";
        portB = StartTestServer(
            {server, "--depot", depot, "--idle-timeout", "0", "--port-file", home + "/portB"},
            home + "/portB", pidB);
        ASSERT_NE(portA, 0);
        ASSERT_NE(portB, 0);
    }
    void TearDown() override
    {
        if (frame) frame->Destroy();
        frame = nullptr;
        EXPECT_TRUE(WaitGone());
        for (pid_t pid : {pidA, pidB})
            if (pid)
            {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        guiplatform::SetMessageBoxHook(nullptr);
        SetAppState(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
        FrameFixture::TearDown();
    }
    static std::wstring Port(int port) { return L"127.0.0.1:" + std::to_wstring(port); }
    // Chooses the recent item whose label names port and client.
    bool Choose(int port, const std::wstring& client)
    {
        for (wxMenuItem* item : frame->GetRecentConnectionsMenu()->GetMenuItems())
        {
            const wxString label = item->GetItemLabel();
            if (!label.Contains(wxString(Port(port)) + " ") ||
                !label.Contains(" " + wxString(client) + " "))
                continue;
            wxCommandEvent choose(wxEVT_MENU, item->GetId());
            frame->ProcessWindowEvent(choose);
            return true;
        }
        return false;
    }
    CQxSettings& s() { return app.m_Settings; }
    std::string Record()
    {
        std::ifstream in(home + "/recordA");
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    guiplatform::WxMessageBus bus;
    CQxAppState app;
    StringHost host;
    pid_t pidA = 0, pidB = 0;
    int portA = 0, portB = 0;
};
} // namespace

TEST_F(TwoServers, RecentConnectionsSwitchServersAndARefusalGoesBack)
{
    useSettings = &app.m_Settings;
    Open();
    auto owned = std::make_unique<ListPanes>(*frame);
    ListPanes* panes = owned.get();
    frame->SetPaneOperations(std::move(owned));
    s().SetPort(Port(portA), false, false, false);
    s().SetClient(L"ws", false, false, false);
    s().SetUser(L"alice", false, false, false);
    s().SetExpandFlag(1);
    frame->UpdateCaption(true);
    s().AddRecentPcu(Port(portB) + L" bobws bob");
    s().AddRecentPcu(Port(portB) + L" locked-ws bob");
    frame->LoadRecentConnectionsMenu();
    ASSERT_EQ(frame->GetRecentConnectionsMenu()->GetMenuItemCount(), 3u);

    // The other server: port, user and client change, every list empties
    // and the depot pane reloads completely.
    frame->m_bFullDepotRefresh = false;
    ASSERT_TRUE(Choose(portB, L"bobws"));
    EXPECT_EQ(s().GetPort(), Port(portB));
    EXPECT_EQ(s().GetUser(), L"bob");
    EXPECT_EQ(s().GetClient(), L"bobws");
    const std::vector<std::string> everyList = {"clear6", "clearfilter", "clear2", "clear4",
                                                "clear3", "clear1",      "clear5", "depot-reload"};
    EXPECT_EQ(panes->calls, everyList);
    EXPECT_TRUE(frame->m_bExpandPending);
    EXPECT_EQ(s().GetRecentPcu(0), Port(portB) + L" bobws bob");
    EXPECT_TRUE(frame->GetTitle().Contains("bobws"));

    // The connection in use still runs the switch: the same server, so
    // the lists stay and the depot tree is brought up to date.
    panes->calls.clear();
    ASSERT_TRUE(Choose(portB, L"bobws"));
    EXPECT_EQ(panes->calls, std::vector<std::string>{"depot-update"});

    // A locked client of another owner: refused, port and user go back.
    ASSERT_TRUE(Choose(portA, L"ws"));
    EXPECT_EQ(s().GetUser(), L"alice");
    panes->calls.clear();
    ASSERT_TRUE(Choose(portB, L"locked-ws"));
    EXPECT_EQ(s().GetPort(), Port(portA));
    EXPECT_EQ(s().GetUser(), L"alice");
    EXPECT_EQ(s().GetClient(), L"ws");
    EXPECT_TRUE(panes->calls.empty());
    CStatusView* status = frame->GetStatusPane();
    ASSERT_GT(status->GetRowCount(), 0);
    EXPECT_NE(status->GetRowText(status->GetRowCount() - 1).find(L"locked-ws"), std::wstring::npos);

    // A connection of an earlier run whose server has gone: refused too.
    s().AddRecentPcu(L"127.0.0.1:1 gone bob");
    frame->LoadRecentConnectionsMenu();
    ASSERT_TRUE(Choose(1, L"gone"));
    EXPECT_EQ(s().GetPort(), Port(portA));
    EXPECT_EQ(s().GetClient(), L"ws");

    // The logout reaches the server in use, without "-a".
    wxCommandEvent logout(wxEVT_MENU, ToWx(ID_FRAME_LOGOUT));
    frame->ProcessWindowEvent(logout);
    const std::string record = Record();
    EXPECT_NE(record.find("user-logout"), std::string::npos);
    EXPECT_EQ(record.find("\t-a\n"), std::string::npos);

    // The terminal without a known client root: the server's information
    // brings it, then the terminal starts there.
    const std::string recorder = home + "/recorder.sh";
    std::ofstream(recorder) << "#!/bin/sh\npwd > '" << home << "/seen.tmp'\nmv '" << home
                            << "/seen.tmp' '" << home << "/seen'\n";
    chmod(recorder.c_str(), 0755);
    setenv("TERMINAL", recorder.c_str(), 1);
    setenv("SHELL", "/bin/sh", 1);
    ASSERT_TRUE(app.GetClientRoot().empty());
    mkdir((home + "/ws").c_str(), 0700);
    wxCommandEvent prompt(wxEVT_MENU, ToWx(ID_FRAME_COMMAND_PROMPT));
    frame->ProcessWindowEvent(prompt);
    EXPECT_TRUE(PumpUntil([&] { return std::ifstream(home + "/seen").good(); }, 15000));
    std::string seen;
    std::getline(std::ifstream(home + "/seen"), seen);
    unsetenv("TERMINAL");
    EXPECT_EQ(seen, home + "/ws");
    EXPECT_EQ(frame->m_nInfoMode, 0);

    // "LogoutOnExit": the close logs out once more.
    s().SetLogoutOnExit(1);
    frame->Close();
    EXPECT_TRUE(WaitGone());
    frame = nullptr;
    const std::string after = Record();
    size_t logouts = 0;
    for (size_t at = after.find("command\t"); at != std::string::npos;
         at = after.find("command\t", at + 1))
        if (after.compare(after.find('\n', at) - 11, 11, "user-logout") == 0) ++logouts;
    EXPECT_EQ(logouts, 2u);
}
