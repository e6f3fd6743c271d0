// CommandFixture: the command layer over a headless message bus, an
// installed application state with a scripted host, a main window and a
// reply target that record what reaches them, and the scripted test
// server on a loopback port. The fixture's thread is the user-interface
// thread: a test drains the bus while it waits for a reply.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CGuiClient.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxCommand.h"
#include "CQxCommandRunner.h"
#include "HeadlessMessageBus.h"
#include "LanguageModule.h"
#include "ProcessSpawn.h"
#include "QxAppServices.h"
#include "QxKeepAlive.h"
#include "QxMessages.h"
#include "QxResourceIds.h"
#include "QxWideText.h"

// The string table of the shipped language module, as the program
// loads it.
inline std::map<int, std::wstring> LoadStringTable()
{
    static guiplatform::LanguageModule module;
    static const bool loaded = module.LoadFile(QUORL_SHIPPED_MODULE);
    std::map<int, std::wstring> table;
    if (!loaded) return table;
    for (uint32_t id : kQxStringIds)
        if (const char* text = module.String(id)) table[int(id)] = WideFromUtf8(text);
    return table;
}

// A file's bytes; empty when it cannot be read.
inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Tells when it is deleted: as a first base it goes last, after the
// command's own destructor has done all it does.
struct DeleteNotice
{
    explicit DeleteNotice(std::atomic<bool>* gone) : gone(gone) {}
    ~DeleteNotice() { *gone = true; }
    std::atomic<bool>* gone;
};

struct ScriptedHost : CQxAppHost
{
    std::wstring LoadStringResource(int id) override
    {
        auto it = strings.find(id);
        return it == strings.end() ? std::wstring() : it->second;
    }
    bool AskPassword(std::wstring& password, bool& keep) override
    {
        ++passwordAsks;
        password = answer;
        keep = false;
        return !cancel;
    }
    void ShowMessage(const std::wstring& text, Icon) override { messages.push_back(text); }
    bool AskYesNo(const std::wstring& text) override
    {
        questions.push_back(text);
        return yes;
    }
    std::vector<std::wstring> questions;
    bool yes = false;
    void UpdateCaption(bool) override { ++captions; }
    void RefreshCursor() override {}

    std::map<int, std::wstring> strings = LoadStringTable();
    std::wstring answer = L"secret";
    bool cancel = false;
    int passwordAsks = 0;
    int captions = 0;
    std::vector<std::wstring> messages;
};

// Keeps status lines and other messages to the main window.
struct RecordingWindow : guiplatform::ReplyTarget
{
    intptr_t OnBusMessage(guiplatform::BusMessage& m) override
    {
        if (m.message == WM_STATUS_TEXT)
            if (auto text = m.TakePayload<CQxStatusText>())
                status.emplace_back(int(m.lParam & 0xFFFF), text->text);
        other.push_back(m.message);
        return 0;
    }
    bool HasStatus(int level, const std::wstring& part) const
    {
        for (const auto& [l, text] : status)
            if (l == level && text.find(part) != std::wstring::npos) return true;
        return false;
    }
    std::vector<std::pair<int, std::wstring>> status;
    std::vector<uint32_t> other;
};

// Takes the commands that reply to it, in order.
struct ReplyCollector : guiplatform::ReplyTarget
{
    intptr_t OnBusMessage(guiplatform::BusMessage& m) override
    {
        messages.push_back(m.message);
        if (auto command = m.TakePayload<CQxCommand>()) replies.push_back(std::move(command));
        return 0;
    }
    std::vector<uint32_t> messages;
    std::vector<std::unique_ptr<CQxCommand>> replies;
};

class CommandFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorl-cmd-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The library and the store look nowhere outside the test.
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (dir + "/xdg").c_str(), 1);
        setenv("HOME", dir.c_str(), 1);
        setenv("QXTICKETS", (dir + "/tickets").c_str(), 1);
        setenv("QXTRUST", (dir + "/trust").c_str(), 1);
        setenv("QXCONFIG", "none", 1);
        for (const char* name : {"QXPORT", "QXUSER", "QXCLIENT", "QXPASSWD", "QXCHARSET",
                                 "QXENVIRO", "QXLANGUAGE", "QXHOST"})
            unsetenv(name);
        guiplatform::MessageBus::SetCurrent(&bus);
        SetAppState(&app);
        app.SetHost(&host);
        app.SetVersionText("QUORL/LINUX/2026.1/1");
        mainWindow = bus.Register(&window);
        app.SetMainWindow(mainWindow);
        replyTo = bus.Register(&collector);
        CGuiClient::ResetFirstSync();
        CQxCommandRunner::Get().Reopen();
    }

    void TearDown() override
    {
        // Nothing may still run when the state goes.
        bus.DispatchUntil([&] { return !app.m_ServerState.IsBusy(); }, std::chrono::seconds(10));
        bus.DispatchUntil([&] { return CQxCommandRunner::Get().Running() == 0; },
                          std::chrono::seconds(10));
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        bus.DispatchPending();
        SetAppState(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Starts the server on the scenario file (of the data folder unless
    // the path is absolute) and points the settings at it, user "bob" and
    // client "ws".
    void StartServer(const std::string& scenario, const std::vector<std::string>& more = {})
    {
        std::string server = std::string(QUORL_TEST_DATA) + "/../../../server/tessaryn_server";
        std::vector<std::string> argv = {
            "python3",
            server,
            "--port-file",
            dir + "/port",
            "--record",
            dir + "/record",
            "--idle-timeout",
            "8",
            "--scenario",
            scenario[0] == '/' ? scenario : std::string(QUORL_TEST_DATA) + "/" + scenario};
        argv.insert(argv.end(), more.begin(), more.end());
        platform::SpawnIo io;
        io.out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(platform::SpawnProcess(argv, io, pid), 0);
        close(io.out);
        int port = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!port && std::chrono::steady_clock::now() < deadline)
        {
            std::ifstream f(dir + "/port");
            if (!(f >> port)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(port, 0) << "the test server wrote no port";
        std::wstring address = L"127.0.0.1:" + std::to_wstring(port);
        app.m_Settings.SetPort(address, false, false, false);
        app.m_Settings.SetUser(L"bob", false, false, false);
        app.m_Settings.SetClient(L"ws", false, false, false);
    }

    // The server's exit status once it ended by itself; -1 when it had to
    // be stopped.
    int FinishServer()
    {
        int status = -1;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid > 0)
        {
            int s;
            if (waitpid(pid, &s, WNOHANG) == pid)
            {
                status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
                pid = -1;
            }
            else if (std::chrono::steady_clock::now() > deadline)
            {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                pid = -1;
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status;
    }

    std::string Record() const { return ReadFileText(dir + "/record"); }

    // The record's events, each split into its tab-separated fields.
    std::vector<std::vector<std::string>> RecordEvents() const
    {
        std::vector<std::vector<std::string>> events;
        std::istringstream in(Record());
        std::string line;
        while (std::getline(in, line))
        {
            std::vector<std::string>& f = events.emplace_back();
            std::stringstream ss(line);
            std::string field;
            while (std::getline(ss, field, '\t'))
                f.push_back(field);
        }
        return events;
    }

    // The functions of the frames the client sent, in order.
    std::vector<std::string> SentFunctions() const
    {
        std::vector<std::string> out;
        for (const auto& f : RecordEvents())
            if (f.size() >= 4 && f[0] == "frame") out.push_back(f[3]);
        return out;
    }

    bool WaitForReplies(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return bus.DispatchUntil([&] { return collector.replies.size() >= count; }, timeout);
    }

    guiplatform::HeadlessMessageBus bus;
    CQxAppState app;
    ScriptedHost host;
    RecordingWindow window;
    ReplyCollector collector;
    guiplatform::TargetId mainWindow = 0, replyTo = 0;
    std::string dir;
    pid_t pid = -1;
};
