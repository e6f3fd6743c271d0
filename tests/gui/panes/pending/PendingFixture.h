// The pending pane's test fixture: the main window against the test
// server with a small depot, the server's record of what it was sent,
// and the pane's tree.
#pragma once

#include "CCmd_Ostat.h"
#include "CDeltaTreeCtrl.h"
#include "CDeltaView.h"
#include "CGuiClient.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxCommandRunner.h"
#include "CQxPaneOperations.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "RecordText.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"
#include "frame/FrameFixture.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>

#include <fstream>
#include <map>
#include <sstream>

namespace
{
// Changes 1 and 2 carry files and no pending status; together they give a.txt two revisions, so
// the open at have 1 is one behind. On ws, a.txt sits in change 12, b.txt and new.txt name no
// change and so fall in the default one, and c.txt is in bob's 16. Change 20 holds the opens of
// the other client, c.txt among them, so that file is open in both.
const char* const kDepot = R"({"users": [{"name": "alice"}, {"name": "bob"}],
  "clients": [{"name": "ws", "owner": "alice", "root": "@ROOT@", "view": ["//depot/... //ws/..."],
               "have": "head"},
              {"name": "bobws", "owner": "bob", "root": "/tmp/nowhere", "view": ["//depot/... //bobws/..."],
               "have": "head"}],
  "changes": [
    {"change": 1, "user": "alice", "client": "ws", "desc": "Import.", "files": [
      {"path": "//depot/a.txt", "content": "a\n"}, {"path": "//depot/b.txt", "content": "b\n"},
      {"path": "//depot/c.txt", "content": "c\n"}]},
    {"change": 2, "user": "bob", "client": "bobws", "desc": "Newer a.", "files": [
      {"path": "//depot/a.txt", "content": "a2\n"}]},
    {"change": 12, "user": "alice", "client": "ws", "desc": "Twelve.", "status": "pending", "jobs": ["job1"]},
    {"change": 15, "user": "alice", "client": "ws", "desc": "Fifteen.", "status": "pending"},
    {"change": 16, "user": "bob", "client": "ws", "desc": "Bob here.", "status": "pending"},
    {"change": 20, "user": "bob", "client": "bobws", "desc": "Bob's.", "status": "pending"}],
  "opened": [{"client": "ws", "path": "//depot/a.txt", "change": 12, "have": 1},
             {"client": "ws", "path": "//depot/b.txt"},
             {"client": "ws", "path": "//depot/new.txt", "action": "add"},
             {"client": "ws", "path": "//depot/c.txt", "change": 16, "user": "bob"},
             {"client": "bobws", "path": "//depot/c.txt", "change": 20},
             {"client": "bobws", "path": "//depot/bob.txt", "action": "add", "change": 20}],
  "jobs": [{"name": "job1", "status": "open", "user": "alice", "desc": "A job."}]})";

// Counts the depot refreshes and gives their keys back.
struct CountingPanes : CQxPaneOperations
{
    using CQxPaneOperations::CQxPaneOperations;
    // The count goes up before the call is passed on. The base call has to stay, because the key
    // is handed on through it; a key that never comes back would keep the server lock taken.
    void RefreshDepot(bool update, int key) override
    {
        ++refreshes;
        CQxPaneOperations::RefreshDepot(update, key);
    }
    int refreshes = 0;
};
} // namespace

// A test calls one of the two server starters, at most once: both write the same pid, and TearDown
// can stop only the process stored last. Tree() and Reload() also need frame to be set.
struct PendingFixture : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        // The environment is pointed into home and the inherited settings are dropped, so the
        // developer's own tickets, server or user can't leak into a test.
        setenv("HOME", home.c_str(), 1);
        setenv("QXTICKETS", (home + "/tickets").c_str(), 1);
        setenv("QXTRUST", (home + "/trust").c_str(), 1);
        setenv("QXCONFIG", "none", 1);
        for (const char* name : {"QXPORT", "QXUSER", "QXCLIENT", "QXPASSWD", "QXCHARSET"})
            unsetenv(name);
        // The fixture owns the bus, while SetCurrent gets only the raw pointer. TearDown therefore
        // clears it before the member is destroyed.
        bus = std::make_unique<guiplatform::WxMessageBus>();
        guiplatform::MessageBus::SetCurrent(bus.get());
        app.SetHost(&host);
        SetAppState(&app);
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        // The tests drive every reload themselves: a timed poll, due 20 s
        // after the window is activated, would race them on a slow machine
        // (and without a server, stop the test at its connect error box).
        app.m_Settings.Profile().WriteProfileString("Options", "AutoPollServer", L"0");
        CGuiClient::ResetFirstSync();
        CQxCommandRunner::Get().Reopen();
        useSettings = &app.m_Settings;
        RecordBoxes();
    }
    // An error box nobody answers would stop the test for good: boxes
    // are recorded instead (a test may set its own hook meanwhile).
    void RecordBoxes()
    {
        // The hook captures this, so it must not outlive the fixture. It answers IDOK whatever
        // buttons a box offers; a test that needs another answer has to set its own hook.
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text.ToStdWstring());
                return int(guiplatform::IDOK);
            });
    }
    void TearDown() override
    {
        // A hook set by the test may refer to locals that are gone by now, so the recording one is
        // put back before events are pumped again.
        RecordBoxes();
        // Running commands get up to 10 seconds to end while the window and server still exist.
        // Running out of time is not reported here, and the teardown goes on.
        PumpUntil([&] { return CQxCommandRunner::Get().Running() == 0; }, 10000);
        // Destroy() on a top-level window only schedules the deletion, so WaitGone() has to
        // follow. It is checked with EXPECT, not ASSERT, since a return here would leave the
        // server running and the global pointers set.
        if (frame) frame->Destroy();
        frame = nullptr;
        EXPECT_TRUE(WaitGone());
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            // Reaps the child so that it doesn't remain as a zombie for the rest of the test run.
            waitpid(pid, nullptr, 0);
        }
        guiplatform::SetMessageBoxHook(nullptr);
        SetAppState(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
        FrameFixture::TearDown();
    }
    void StartServer(int level = 19, const char* depotText = kDepot)
    {
        std::string depot = depotText;
        // The text must contain @ROOT@, six characters long: without it find() returns npos and
        // replace() throws. Only the first occurrence is replaced, which gives ws its root under
        // home.
        depot.replace(depot.find("@ROOT@"), 6, home + "/ws");
        // The temporary stream closes at the end of this statement, so the file is completely
        // written before the server starts.
        std::ofstream(home + "/depot.json") << depot;
        const std::string portFile = home + "/port";
        const int port = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server",
                                          "--depot", home + "/depot.json", "--port-file", portFile,
                                          "--record", home + "/record", "--idle-timeout", "0",
                                          "--level", std::to_string(level)},
                                         portFile, pid);
        // A failed ASSERT returns from this helper only; the calling test goes on, with port, user
        // and client not set.
        ASSERT_NE(port, 0);
        CQxSettings& s = app.m_Settings;
        s.SetPort(L"127.0.0.1:" + std::to_wstring(port), false, false, false);
        s.SetUser(L"alice", false, false, false);
        s.SetClient(L"ws", false, false, false);
    }
    // The demo server with its workspace ws under home, as alice.
    void StartDemoServer()
    {
        const std::string portFile = home + "/port";
        // The record goes to the same path as in StartServer(), so Sent() and CountSent() work
        // with either server.
        const int port = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server",
                                          "--demo", "--demo-root", home + "/ws", "--port-file",
                                          portFile, "--record", home + "/record"},
                                         portFile, pid);
        ASSERT_NE(port, 0);
        app.m_Settings.SetPort(L"127.0.0.1:" + std::to_wstring(port), false, false, false);
        app.m_Settings.SetUser(L"alice", false, false, false);
        app.m_Settings.SetClient(L"ws", false, false, false);
    }
    CDeltaTreeCtrl* Tree()
    {
        // The cast is unchecked: right pane 0 must be the CDeltaView.
        return static_cast<CDeltaView*>(frame->GetRightPane(0))->GetTreeCtrl();
    }
    // Probes by taking the lock and releasing it at once, so a true result leaves it free again.
    bool LockFree()
    {
        int key = 0;
        if (!app.GetServerLock(key)) return false;
        app.ReleaseServerLock(key);
        return true;
    }
    // The depot refresh's part of the chain, as the depot pane runs it.
    void Reload()
    {
        int key = 0;
        ASSERT_TRUE(app.GetServerLock(key));
        // The reload message is sent while the key is already held, and the same key then goes to
        // StartChangesList().
        bus->Send(Tree()->GetBusTarget(), WM_PENDING_RELOAD);
        ASSERT_TRUE(Tree()->StartChangesList(key));
        // The key stays out until the chain's last reply gives it back.
        EXPECT_FALSE(LockFree());
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                // A free lock alone is not enough, as replies may still be queued as events. The
                // default item must also have a file, which kDepot supplies with b.txt and
                // new.txt; with a depot that has none there, this waits the full 20 seconds and
                // fails.
                return LockFree() && Tree()->HasFileChild(Tree()->m_DefaultItem) &&
                       CQxCommandRunner::Get().Running() == 0 && NoEventsPending();
            },
            20000))
            << "the chain done and its replies handled";
    }
    // The user-* commands the server received: the command, then its
    // arguments.
    std::vector<std::vector<std::string>> Sent()
    {
        // Fields 1 and 2 of a record line together identify a frame. The map gathers arguments
        // under that pair, while order keeps the sequence of arrival, which the sorted map would
        // lose.
        std::map<std::pair<std::string, std::string>, std::vector<std::string>> frames;
        std::vector<std::pair<std::string, std::string>> order;
        std::ifstream in(home + "/record");
        std::string line;
        while (std::getline(in, line))
        {
            std::vector<std::string> f;
            std::stringstream ss(line);
            std::string field;
            while (std::getline(ss, field, '\t'))
                f.push_back(field);
            if (f.size() >= 4 && f[0] == "frame" && f[3].rfind("user-", 0) == 0)
            {
                order.emplace_back(f[1], f[2]);
                // Cuts the five characters of "user-", so "user-changes" is stored as "changes".
                frames[{f[1], f[2]}] = {f[3].substr(5)};
            }
            else if (f.size() >= 5 && f[0] == "var" && f[4].empty())
            {
                // Only variables with an empty name are taken as arguments, and those of frames
                // other than user-* find no entry and are dropped. An empty last field yields no
                // token from getline, so a line with five fields means an empty argument.
                auto it = frames.find({f[1], f[2]});
                if (it != frames.end())
                    it->second.push_back(UnescapeRecordField(f.size() > 5 ? f[5] : ""));
            }
        }
        std::vector<std::vector<std::string>> out;
        for (const auto& k : order)
            out.push_back(frames[k]);
        return out;
    }
    int CountSent(const std::vector<std::string>& command)
    {
        int n = 0;
        // The whole vector must match, command and arguments in the same order; a command sent
        // with one more argument doesn't count.
        for (const auto& c : Sent())
            n += c == command;
        return n;
    }
    // Gives the direct children only, in tree order, and an empty list for an item without any.
    std::vector<wxString> ChildTexts(const wxTreeItemId& item)
    {
        std::vector<wxString> texts;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = Tree()->GetFirstChild(item, cookie); c.IsOk();
             c = Tree()->GetNextChild(item, cookie))
            texts.push_back(Tree()->GetItemText(c));
        return texts;
    }

    // Members are destroyed in reverse order, so app goes before the bus.
    std::unique_ptr<guiplatform::WxMessageBus> bus;
    CQxAppState app;
    StringHost host;
    pid_t pid = 0;
    std::vector<std::wstring> boxes; // the message boxes' texts, in order
};
