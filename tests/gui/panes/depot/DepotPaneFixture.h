// The depot pane's end-to-end fixture: the main window with the live
// pane operations, over the test server answering from a small depot,
// with the server's record read back as the commands it received.
#pragma once

#include "CDeltaTreeCtrl.h"
#include "CDepotTreeCtrl.h"
#include "CDepotView.h"
#include "CMainFrame.h"
#include "CMsgBox.h"
#include "CQxAppState.h"
#include "CQxLivePaneOperations.h"
#include "CStatusView.h"
#include "DepotTestHost.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"
#include "frame/FrameFixture.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <sstream>

struct DepotPaneFixture : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        guiplatform::MessageBus::SetCurrent(&bus);
        app.SetHost(&host);
        SetAppState(&app);
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        // The tests drive every refresh themselves: no timed poll races them.
        app.m_Settings.Profile().WriteProfileString("Options", "AutoPollServer", L"0");
        SetMsgBoxHook(
            [this](CMsgBox& box)
            {
                boxes.push_back(box.GetText().ToStdWstring());
                return 1;
            });
        root = home + "/ws";
    }
    void TearDown() override
    {
        if (frame)
        {
            frame->Destroy();
            frame = nullptr;
            EXPECT_TRUE(WaitGone());
        }
        if (pid)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        SetMsgBoxHook(nullptr);
        for (const char* name : {"QXPORT", "QXUSER", "QXCLIENT", "QXPASSWD"})
            unsetenv(name);
        SetAppState(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
        FrameFixture::TearDown();
    }

    // The small depot (or another of data/) with its workspace root put
    // in, then the server.
    void StartServer(const std::string& clientRoot = std::string(),
                     std::vector<std::string> extra = {}, const std::string& depot = "small.json")
    {
        std::ifstream in(QUORL_SOURCE_DIR "/tests/gui/panes/depot/data/" + depot);
        std::stringstream text;
        text << in.rdbuf();
        std::string data = depotJson.empty() ? text.str() : depotJson;
        const std::string wsRoot = clientRoot.empty() ? root : clientRoot;
        data.replace(data.find("@ROOT@"), 6, wsRoot);
        if (editFixture) editFixture(data);
        const std::string fixture = home + "/small.json";
        std::ofstream(fixture) << data;
        record = home + "/record.txt";
        const std::string portFile = home + "/port";
        std::vector<std::string> args = {QUORL_SOURCE_DIR "/tests/server/tessaryn_server",
                                         "--depot",
                                         fixture,
                                         "--port-file",
                                         portFile,
                                         "--record",
                                         record,
                                         "--idle-timeout",
                                         "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        port = StartTestServer(args, portFile, pid);
        ASSERT_NE(port, 0);
    }

    // The demo depot, its workspace under root.
    void StartDemoServer()
    {
        pid = 0;
        record = home + "/record.txt";
        const std::string portFile = home + "/port";
        port = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--demo",
                                "--demo-root", root, "--port-file", portFile, "--record", record},
                               portFile, pid);
        ASSERT_NE(port, 0);
    }

    // The window over the application's settings, connected as user.
    void OpenConnected(const std::wstring& user = L"alice")
    {
        // The run's values go with the loading of the settings: the
        // connection comes from the environment, as the library reads it.
        setenv("QXPORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        setenv("QXUSER", wxString(user).utf8_str(), 1);
        setenv("QXCLIENT", "ws", 1);
        useSettings = &app.m_Settings;
        beforeCreate = [](CMainFrame& f)
        { f.SetPaneOperations(std::make_unique<CQxLivePaneOperations>(f)); };
        Open();
        ASSERT_TRUE(WaitChain(1));
    }

    CQxLivePaneOperations& Ops()
    {
        return static_cast<CQxLivePaneOperations&>(frame->GetPaneOperations());
    }
    CDepotTreeCtrl& Tree() { return *static_cast<CDepotView*>(frame->GetDepotView())->GetTree(); }

    // Waits until the pending chain has ended count times since the
    // window was made, and the server lock is free.
    bool WaitChain(int count)
    {
        return PumpUntil(
            [&]
            {
                CDeltaTreeCtrl* pending = Ops().GetPendingTree();
                return pending && pending->GetLoadState() == 2 && chainsSeen(count) &&
                       !app.m_ServerState.IsBusy();
            },
            15000);
    }
    // Changes commands in the record, one per ended chain.
    bool chainsSeen(int count) { return CountCommands("changes") >= count; }

    // Each command the server received: its name and arguments, by blanks.
    std::vector<std::string> Commands()
    {
        std::vector<std::string> out;
        std::ifstream in(record);
        std::string line;
        std::string key;
        while (std::getline(in, line))
        {
            std::vector<std::string> f;
            std::stringstream fields(line);
            for (std::string part; std::getline(fields, part, '\t');)
                f.push_back(Unescape(part));
            if (f.size() >= 4 && f[0] == "frame" && f[3].rfind("user-", 0) == 0)
            {
                out.push_back(f[3].substr(5));
                key = f[1] + "/" + f[2];
            }
            else if (f.size() >= 6 && f[0] == "var" && f[1] + "/" + f[2] == key && f[4].empty() &&
                     !out.empty())
                out.back() += " " + f[5];
            else if (f[0] != "var")
                key.clear();
        }
        return out;
    }
    int CountCommands(const std::string& name)
    {
        int n = 0;
        for (const std::string& c : Commands())
            if (c == name || c.rfind(name + " ", 0) == 0) ++n;
        return n;
    }
    static std::string Unescape(const std::string& text)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '%' && i + 2 < text.size())
            {
                out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            else
                out += text[i];
        return out;
    }
    bool StatusHas(const std::wstring& part)
    {
        CStatusView* status = frame->GetStatusPane();
        for (int i = 0; i < status->GetRowCount(); ++i)
            if (status->GetRowText(i).find(part) != std::wstring::npos) return true;
        return false;
    }

    // The child of parent with that text (the whole text), else invalid.
    wxTreeItemId Child(const wxTreeItemId& parent, const wxString& text)
    {
        CDepotTreeCtrl& t = Tree();
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = t.GetFirstChild(parent, cookie); c.IsOk();
             c = t.GetNextChild(parent, cookie))
            if (t.wxTreeCtrl::GetItemText(c) == text || t.GetItemName(c) == text) return c;
        return wxTreeItemId();
    }
    std::vector<wxString> Texts(const wxTreeItemId& parent)
    {
        CDepotTreeCtrl& t = Tree();
        std::vector<wxString> out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = t.GetFirstChild(parent, cookie); c.IsOk();
             c = t.GetNextChild(parent, cookie))
            out.push_back(t.wxTreeCtrl::GetItemText(c));
        return out;
    }
    // Opens the folder the user's way and waits for its load.
    // waitMs bounds the folder's load (a big folder under the sanitizers
    // takes a while).
    wxTreeItemId OpenFolder(const wxTreeItemId& item, int waitMs = 10000)
    {
        Tree().Expand(item);
        PumpUntil(
            [&]
            {
                return Tree().GetChildrenCount(item, false) > 0 && !app.m_ServerState.IsBusy() &&
                       NoEventsPending();
            },
            waitMs);
        return item;
    }

    // Changes the depot's text before the server reads it.
    std::function<void(std::string&)> editFixture;
    guiplatform::WxMessageBus bus;
    CQxAppState app;
    DepotTestHost host;
    std::vector<std::wstring> boxes;
    std::string root, record;
    // A depot of the test's own in place of the small one ("@ROOT@" the root).
    std::string depotJson;
    int port = 0;
    pid_t pid = 0;
};
