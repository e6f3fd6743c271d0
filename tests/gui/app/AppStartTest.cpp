#include "CQuorlApp.h"
#include "CQxGuiApp.h"
#include "GuiTestSupport.h"
#include "ProgramWindow.h"
#include "QxMessageBox.h"
#include "ResourceModule.h"
#include "ServerVersionText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

using namespace guiplatform;

extern char** environ;

TEST(ServerVersionText, FromTheFileVersion)
{
    struct Row
    {
        const char* version;
        const char* text;
    } rows[] = {
        {"2014.1 BETA 20.0000", "4.1.U2014.1.BETA.200000"},
        {"2014 BETA", "4.B.U2014.BETA"}, // no "." keeps every character
        {"1.2", ".U12"},                 // nothing from position 3
        {"abcd", "d.Uabcd"},
        {"", ".U"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BuildServerVersionText(r.version), r.text) << r.version;
    std::string longer = BuildServerVersionText(std::string(80, 'x'));
    EXPECT_EQ(longer.size(), 51u);
    EXPECT_EQ(longer.substr(0, 5), "xxx.U");
}

TEST(CQxGuiApp, RefusesSystemsItCannotRunOn)
{
    struct Row
    {
        const char* sys;
        const char* release;
        unsigned refusal;
    } rows[] = {
        {"Linux", "6.1.0-18-amd64", 0}, {"Linux", "3.2.0", 0},   {"Linux", "3.1.9", 4},
        {"Linux", "2.6.32", 4},         {"FreeBSD", "14.0", 17}, {"", "", 17},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CQxGuiApp::OsRefusal(CWinVersionInfo(r.sys, r.release, "#1", 0x409)), r.refusal)
            << r.release;
}

TEST(CQxGuiApp, MessageBoxIconAndCaption)
{
    LanguageModule module;
    ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
    SetCurrentLanguageModule(&module);
    struct Row
    {
        unsigned type, expect;
        const char* caption;
    } rows[] = {
        {MB_YESNO, MB_YESNO | MB_ICONEXCLAMATION, "Quorl Warning"},
        {MB_OK, MB_OK | MB_ICONEXCLAMATION, "Quorl Warning"},
        {MB_OK | MB_ICONHAND, MB_OK | MB_ICONHAND, "Quorl Error"},
        {MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE, "Quorl"},
        {MB_RETRYCANCEL, MB_RETRYCANCEL, "Quorl"},
        {MB_OK | MB_ICONASTERISK, MB_OK | MB_ICONASTERISK, "Quorl"},
    };
    for (const Row& r : rows)
    {
        unsigned t = CQxGuiApp::MessageBoxType(r.type);
        EXPECT_EQ(t, r.expect) << r.type;
        EXPECT_EQ(CQxGuiApp::MessageBoxCaption(t, "quorl"), r.caption) << r.type;
    }
    SetCurrentLanguageModule(nullptr);
}

namespace
{
std::string TempDir()
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorl-app-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// waitpid with a time limit; -1 when the child still runs.
int WaitExit(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// The exit code, or -1 after killing a child that did not end in time.
int WaitOrKill(pid_t pid, int timeoutMs)
{
    int rc = WaitExit(pid, timeoutMs);
    if (rc == -1)
    {
        kill(pid, SIGKILL);
        WaitExit(pid, 2000);
    }
    return rc;
}

// Closes the program's main window w and waits for the exit code (-1
// after killing it). A close while a start-up command still runs asks
// first; that question is closed (the program stays) and the close asked
// again, until the program is idle and ends.
int CloseAndWait(ProgramWindow& window, unsigned long w, pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 3000)
    {
        if (!window.RequestClose(w)) break;
        const int rc = WaitExit(pid, 3000);
        if (rc != -1) return rc;
        if (unsigned long box = window.WaitForWindow(pid, "", 500, w)) window.RequestClose(box);
    }
    return WaitOrKill(pid, 0);
}

// The program's environment: its own settings and runtime folders under
// home, the rest of the test's environment as it is.
std::vector<std::string> ProgramEnvironment(const std::string& home)
{
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home,
                                    "XDG_CONFIG_DIRS=" + home + "/machine",
                                    "XDG_RUNTIME_DIR=" + home + "/run",
                                    "QUORL_HANDOVER_TRACE=" + home + "/handed-over", "LANG=C"};
    std::filesystem::create_directories(home + "/run");
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    for (char** e = environ; *e; ++e)
    {
        std::string v(*e);
        if (v.rfind("XDG_CONFIG_", 0) != 0 && v.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
            v.rfind("LANG", 0) != 0 && v.rfind("LC_", 0) != 0 &&
            v.rfind("QUORL_HANDOVER_TRACE=", 0) != 0)
            env.push_back(v);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& s : texts)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

pid_t Spawn(std::vector<std::string> args, std::vector<char*>& envp)
{
    std::vector<char*> argv = Pointers(args);
    pid_t pid = 0;
    return posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid
                                                                                               : 0;
}

// The program's window once it shows; 0 (and the program killed) when
// none shows in time.
unsigned long WaitForProgramWindow(ProgramWindow& window, pid_t pid)
{
    unsigned long w = window.WaitForWindow(pid, "Quorl", 20000);
    if (!w) WaitOrKill(pid, 0);
    return w;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The demo test server the program starts against: the depot pane reads
// the server at once, so a port nobody answers would end every start in
// a connection error box. One server for the whole program, ended at exit.
struct DemoServer
{
    struct Server
    {
        pid_t pid = 0;
        std::string port, home;
        Server()
        {
            char pattern[] = "/tmp/quorl-app-demo-XXXXXX";
            if (!mkdtemp(pattern)) return;
            home = pattern;
            std::vector<std::string> args = {
                "/usr/bin/env", "python3",     QUORL_TEST_SERVER, "--demo",   "--demo-root",
                home + "/ws",   "--port-file", home + "/port",    "--record", home + "/record"};
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
            for (int waited = 0; port.empty() && waited < 20000; waited += 20)
            {
                std::ifstream in(home + "/port");
                std::getline(in, port);
                if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        ~Server()
        {
            if (pid)
            {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
            if (!home.empty()) std::filesystem::remove_all(home);
        }
    };
    static Server& Get()
    {
        static Server server;
        return server;
    }
};

std::string DemoPort()
{
    return "127.0.0.1:" + DemoServer::Get().port;
}

// Waits until the demo server has received nothing for a while: the
// program's start-up commands are through.
void WaitDemoServerQuiet()
{
    const std::string record = DemoServer::Get().home + "/record";
    std::uintmax_t last = 0;
    int quiet = 0;
    for (int waited = 0; waited < 30000 && quiet < 1500; waited += 100)
    {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(record, ec);
        quiet = size == last ? quiet + 100 : 0;
        last = size;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
} // namespace

TEST(QuorlProgram, SecondStartWithAPathHandsItToTheRunningOne)
{
    const std::string home = TempDir();
    ASSERT_FALSE(home.empty());
    std::vector<std::string> env = ProgramEnvironment(home);
    std::vector<char*> envp = Pointers(env);
    const std::string program = QUORL_BIN_DIR "/quorl";
    ASSERT_EQ(chdir(home.c_str()), 0);
    pid_t first =
        Spawn({program, "-p", DemoPort(), "-c", "ws", "-u", "bob", "-P", "s3cret-pw"}, envp);
    ASSERT_NE(first, 0);
    ProgramWindow window;
    ASSERT_TRUE(window.Open());
    unsigned long w = WaitForProgramWindow(window, first);
    ASSERT_NE(w, 0u) << "the first instance showed no window";
    // The password is gone from what the system shows of the process.
    std::string cmdline = ReadFile("/proc/" + std::to_string(first) + "/cmdline");
    EXPECT_NE(cmdline.find("bob"), std::string::npos);
    EXPECT_EQ(cmdline.find("s3cret"), std::string::npos);

    // Another client: not for the first one, so the second opens its own
    // window (and is closed here).
    pid_t other =
        Spawn({program, "-p", DemoPort(), "-c", "bob-ws", "-u", "bob", "-s", "//depot/b"}, envp);
    ASSERT_NE(other, 0);
    unsigned long w2 = window.WaitForWindow(other, "Quorl", 20000);
    EXPECT_NE(w2, 0u) << "a request for another client was taken";
    if (w2) window.RequestClose(w2);
    WaitOrKill(other, 15000);

    pid_t second = Spawn(
        {program, "-p", DemoPort(), "-c", "ws", "-u", "bob", "-s", "//depot/src/util.c"}, envp);
    ASSERT_NE(second, 0);
    EXPECT_EQ(WaitOrKill(second, 10000), 0) << "the second start did not end quietly";
    // The depot pane refreshes, opens //depot and src and selects the file.
    const std::string expected = "//depot/src/util.c\nselected //depot/src/util.c\n";
    for (int waited = 0; waited < 20000 && ReadFile(home + "/handed-over") != expected;
         waited += 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ReadFile(home + "/handed-over"), expected);

    WaitDemoServerQuiet();
    EXPECT_EQ(CloseAndWait(window, w, first, 30000), 0);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

TEST(QuorlProgram, StartsShowsItsWindowAndEndsWithZeroOnClose)
{
    const std::string home = TempDir();
    ASSERT_FALSE(home.empty());
    // Its own runtime folder: no other instance of this user is seen.
    std::vector<std::string> env = ProgramEnvironment(home);
    std::vector<char*> envp = Pointers(env);
    std::string program = QUORL_BIN_DIR "/quorl";
    std::string arg1 = "-p", arg2 = DemoPort(), arg3 = "-c", arg4 = "ws";
    char* argv[] = {program.data(), arg1.data(), arg2.data(), arg3.data(), arg4.data(), nullptr};
    pid_t pid = 0;
    // Started from another folder: the module is found beside the program.
    ASSERT_EQ(chdir(home.c_str()), 0);
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    ProgramWindow window;
    ASSERT_TRUE(window.Open());
    unsigned long w = WaitForProgramWindow(window, pid);
    ASSERT_NE(w, 0u) << "the program showed no window";
    WaitDemoServerQuiet(); // the panes have loaded
    SaveScreenshot("quorl-startup.png");

    EXPECT_EQ(CloseAndWait(window, w, pid, 30000), 0);

    std::ifstream reg(home + "/tessaryn/registry");
    std::stringstream text;
    text << reg.rdbuf();
    EXPECT_NE(text.str().find("[Software\\Tessaryn\\Quorl]\nVersion=" QUORL_FILE_VERSION "\n"),
              std::string::npos)
        << text.str();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

TEST(QuorlProgram, TheMachineKeyWarningIsTheFirstStatusLineAndIsLogged)
{
    const std::string home = TempDir();
    ASSERT_FALSE(home.empty());
    // A machine store that cannot be written: its folder is a file.
    {
        std::ofstream(home + "/machine") << "not a folder";
    }
    std::filesystem::create_directories(home + "/tmp");
    std::vector<std::string> env = ProgramEnvironment(home);
    env.insert(env.begin(), "TMPDIR=" + home + "/tmp");
    std::vector<char*> envp = Pointers(env);
    ASSERT_EQ(chdir(home.c_str()), 0);
    pid_t pid = Spawn({QUORL_BIN_DIR "/quorl", "-p", DemoPort(), "-c", "ws", "-u", "bob"}, envp);
    ASSERT_NE(pid, 0);
    ProgramWindow window;
    ASSERT_TRUE(window.Open());
    unsigned long w = WaitForProgramWindow(window, pid);
    ASSERT_NE(w, 0u) << "the program showed no window";
    // The log in "TempFiles" holds the warning as its first line.
    const std::string log =
        home + "/tmp/quorl-files-" + std::to_string(geteuid()) + "/Qrlerr00.txt";
    std::string bytes;
    for (int i = 0; i < 100 && bytes.size() <= 2; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(log, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE"
                                              "2\0",
                                              4));
    WaitDemoServerQuiet();
    EXPECT_EQ(CloseAndWait(window, w, pid, 30000), 0);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

TEST(QuorlProgram, SecondStartWithTheSameConnectionAsksWithItsText)
{
    const std::string home = TempDir();
    ASSERT_FALSE(home.empty());
    std::vector<std::string> env = ProgramEnvironment(home);
    std::vector<char*> envp = Pointers(env);
    const std::string program = QUORL_BIN_DIR "/quorl";
    ASSERT_EQ(chdir(home.c_str()), 0);
    pid_t first = Spawn({program, "-p", DemoPort(), "-c", "ws", "-u", "bob"}, envp);
    ASSERT_NE(first, 0);
    ProgramWindow window;
    ASSERT_TRUE(window.Open());
    unsigned long w = window.WaitForWindow(first, "Quorl", 20000);
    if (!w)
    {
        WaitOrKill(first, 0);
        FAIL() << "the first instance showed no window";
    }

    // The same connection and nothing to hand over: the question.
    pid_t second = Spawn({program, "-p", DemoPort(), "-c", "ws", "-u", "bob"}, envp);
    ASSERT_NE(second, 0);
    unsigned long box = window.WaitForWindow(second, "Quorl Warning", 20000);
    EXPECT_NE(box, 0u) << "the second start asked nothing";
    if (box)
    {
        // Another process paints the box, and nothing here sees when it has:
        // a pause for the picture only, which no assertion depends on.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        SaveScreenshot("quorl-already-running.png");
        // Closing the box cancels the second start.
        window.RequestClose(box);
    }
    EXPECT_EQ(WaitOrKill(second, 10000), 0);

    WaitDemoServerQuiet();
    EXPECT_EQ(CloseAndWait(window, w, first, 30000), 0);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

// The window closed while a command waits on a server that never
// answers in time, and "close now" chosen: quitting reaches the worker, the exit joins it within
// the bound (the command deleted before the exit ends) and the program
// ends normally, not by giving up on it.
TEST(QuorlProgram, ClosingWhileACommandWaitsForTheServerEndsWithinTheBound)
{
    const std::string home = TempDir();
    ASSERT_FALSE(home.empty());
    std::vector<std::string> env = ProgramEnvironment(home);
    env.push_back("QUORL_EXIT_PROBE_TRACE=" + home + "/probe");
    std::vector<char*> envp = Pointers(env);
    ASSERT_EQ(chdir(home.c_str()), 0);
    pid_t server = Spawn({"/usr/bin/env", "python3", QUORL_TEST_SERVER, "--port-file",
                          home + "/port", "--record", home + "/record", "--idle-timeout", "30",
                          "--scenario", QUORL_SILENT_SCENARIO},
                         envp);
    ASSERT_NE(server, 0);
    std::string port;
    for (int waited = 0; port.empty() && waited < 20000; waited += 20)
    {
        port = ReadFile(home + "/port");
        if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(port.empty()) << "the test server wrote no port";
    while (!port.empty() && (port.back() == '\n' || port.back() == ' '))
        port.pop_back();

    // The program's errors go to a file: an exit that gave up on a worker says so there.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (home + "/stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args = {
        QUORL_EXIT_PROBE, "-p", "127.0.0.1:" + port, "-u", "bob", "-c", "ws"};
    std::vector<char*> argv = Pointers(args);
    pid_t probe = 0;
    ASSERT_EQ(posix_spawn(&probe, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    ProgramWindow window;
    ASSERT_TRUE(window.Open());
    unsigned long w = window.WaitForWindow(probe, "Quorl", 20000);
    if (!w)
    {
        WaitOrKill(probe, 0);
        WaitOrKill(server, 0);
        FAIL() << "the program showed no window";
    }
    for (int waited = 0;
         ReadFile(home + "/record").find("user-info") == std::string::npos && waited < 10000;
         waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(ReadFile(home + "/record").find("user-info"), std::string::npos)
        << "the command never reached the server";

    auto closed = std::chrono::steady_clock::now();
    ASSERT_TRUE(window.RequestClose(w));
    const int bound = int(CQuorlApp::kWorkerExitBound.count());
    EXPECT_EQ(WaitOrKill(probe, bound + 5000), 0);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - closed);
    EXPECT_LT(took.count(), bound) << "the exit waited for the server";
    EXPECT_EQ(ReadFile(home + "/stderr").find("did not end in time"), std::string::npos)
        << ReadFile(home + "/stderr");
    // The command was gone before the exit finished: nothing of it ran on.
    EXPECT_EQ(ReadFile(home + "/probe"), "starting\ncommand deleted\nexit done\n");

    WaitOrKill(server, 0);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

TEST(QuorlProgram, RunsAsTheDemoUserWithTheConnectionInItsCaption)
{
    const std::string home = TempDir();
    ASSERT_FALSE(home.empty());
    std::vector<std::string> env = ProgramEnvironment(home);
    std::vector<char*> envp = Pointers(env);
    // The demo server, as scripts/run.sh starts it.
    pid_t server =
        Spawn({"/usr/bin/env", "python3", QUORL_SOURCE_DIR "/tests/server/tessaryn_server",
               "--demo", "--demo-root", home + "/ws", "--port-file", home + "/port"},
              envp);
    ASSERT_NE(server, 0);
    int port = 0;
    for (int i = 0; i < 400 && !port; ++i)
    {
        std::ifstream f(home + "/port");
        if (!(f >> port)) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_NE(port, 0) << "the demo server wrote no port";
    const std::string address = "127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(chdir(home.c_str()), 0);
    pid_t pid = Spawn({QUORL_BIN_DIR "/quorl", "-p", address, "-u", "alice", "-c", "ws"}, envp);
    ASSERT_NE(pid, 0);
    ProgramWindow window;
    ASSERT_TRUE(window.Open());
    // The caption names the port, the client and the user.
    unsigned long w = window.WaitForWindow(pid, "Quorl - " + address + " - ws - alice", 20000);
    EXPECT_NE(w, 0u) << "no window with the connection in its caption";
    if (w)
    {
        // Another process paints the window, and nothing here sees when it
        // has: a pause for the picture only, which no assertion depends on.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        SaveScreenshot("quorl-demo-run.png");
        EXPECT_EQ(CloseAndWait(window, w, pid, 30000), 0);
    }
    else
        WaitOrKill(pid, 0);
    kill(server, SIGTERM);
    WaitOrKill(server, 5000);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}
