/*
 * Feeds arguments to CQxCommandLine and checks what reaches the settings, the start-up fields and
 * the login callback. Most tests go through Parse, which hands over one argument at a time, and
 * the switch table compares the outcome as one line of text from Describe. The last two tests pass
 * a whole argument array to ProcessArguments instead, because they check that the password is
 * wiped from the caller's memory. The settings outlive a Parse, so a test that needs them
 * unchanged loads them anew first.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "CQxCommandLine.h"
#include "SettingsFixture.h"

namespace
{
// The program's own argument array, as glibc hands it to constructors:
// the strings whose bytes /proc/self/cmdline shows.
int g_argc = 0;
// Holds copies of the pointers, not of the strings, so wiping through them changes the memory that
// the system shows. There is no closing null entry; g_argc gives the length.
std::vector<char*> g_argv;
// Runs before main, and so before gtest takes its own flags out of the array.
__attribute__((constructor)) void KeepArguments(int argc, char** argv, char**)
{
    g_argc = argc;
    g_argv.assign(argv, argv + argc);
}

class CommandLine : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        Start();
    }

    // Parses the arguments with a fresh parser and start-up fields.
    void Parse(const std::vector<std::wstring>& args)
    {
        // Only the fields and the recorded logins start afresh; run values in settings stay from
        // an earlier Parse.
        fields = CQxStartupFields{};
        logins.clear();
        CQxCommandLine parser(*settings, fields);
        // Relative start paths are joined to this folder: "sub/f.c" becomes "/ws/sub/f.c".
        parser.SetCurrentFolder(L"/ws");
        // Records the login in place of doing one, as port, user and password: "h|alice|pw".
        parser.SetLogin(
            [this](const std::wstring& port, const std::wstring& user, const std::wstring& password)
            { logins.push_back(port + L"|" + user + L"|" + password); });
        // Set before the loop because a bad argument clears it without ending the parse: "-p h -x
        // -u bob" still sets the user and reads "BAD port=h user=bob".
        fields.m_bArgsOk = true;
        for (const std::wstring& a : args)
            parser.ProcessArgument(a);
    }

    // What differs from a start without arguments.
    std::wstring Describe()
    {
        std::wostringstream out;
        auto put = [&](const wchar_t* name, const std::wstring& v)
        {
            if (!v.empty()) out << name << L"=" << v << L" ";
        };
        if (!fields.m_bArgsOk) out << L"BAD ";
        if (!fields.m_bAskIfRunning) out << L"noask ";
        // GetPort(false) gives the value for this run and GetPort(true) the default; the port is
        // shown only where they differ. User and client are compared with the fixture's "alice"
        // and "A" instead.
        put(L"port",
            settings->GetPort(false) == settings->GetPort(true) ? L"" : settings->GetPort(false));
        put(L"user", settings->GetUser(false) == L"alice" ? L"" : settings->GetUser(false));
        put(L"client", settings->GetClient(false) == L"A" ? L"" : settings->GetClient(false));
        put(L"password", settings->GetPassword(false) == settings->GetPassword(true)
                             ? L""
                             : settings->GetPassword(false));
        put(L"charset", settings->GetCharset(false));
        if (settings->m_bCharsetGiven) out << L"charsetGiven ";
        put(L"start", fields.m_StartPath);
        if (fields.m_bStartPathGiven) out << L"startGiven ";
        put(L"history", fields.m_HistoryPath);
        if (fields.m_HistoryMaxRevs) out << L"revs=" << fields.m_HistoryMaxRevs << L" ";
        if (fields.m_bExitOnError) out << L"exitOnError ";
        put(L"info", fields.m_FileInfoPath);
        put(L"select", fields.m_SelectPath);
        for (const std::wstring& p : fields.m_SelectPaths)
            out << L"+" << p << L" ";
        put(L"diff", fields.m_DiffPath);
        put(L"tools", fields.m_ToolsImportPath);
        if (fields.m_StartPane) out << L"pane=" << fields.m_StartPane << L" ";
        if (settings->m_Use256colorIcons)
            out << L"icons=" << settings->m_Use256colorIcons.load() << L" ";
        for (const std::wstring& l : logins)
            out << L"login=" << l << L" ";
        std::wstring s = out.str();
        // Each part ends with a space; the last one goes so that the text equals the table's.
        if (!s.empty()) s.pop_back();
        return s;
    }

    CQxStartupFields fields;
    std::vector<std::wstring> logins;
};

TEST_F(CommandLine, Switches)
{
    const std::wstring defaultPort = settings->GetPort(true);
    // A switch is one letter after any first character, so "xp" works like "-p" and "-pp" is bad.
    // A missing or empty value leaves the setting as it was. After -S every argument is a path,
    // even "-q", until an empty one ends the list; a second -S then adds to it. -m reads the
    // leading number and caps it: 99999999999 becomes 2147483647.
    struct Row
    {
        std::vector<std::wstring> args;
        const wchar_t* expected;
    } rows[] = {
        {{}, L""},
        {{L"-p", L"host:1666", L"-u", L"bob"}, L"port=host:1666 user=bob"},
        {{L"/p", L"h"}, L"port=h"},
        {{L"xp", L"h"}, L"port=h"},
        {{L"-c", L"ws", L"-c", L"ws2"}, L"client=ws2"},
        {{L"-x"}, L"BAD"},
        {{L"-pp"}, L"BAD"},
        {{L"-p", L"h", L"-x", L"-u", L"bob"}, L"BAD port=h user=bob"},
        {{L"x"}, L"BAD"},
        {{L""}, L"BAD"},
        // a local path in place of a drive path: its history
        {{L"/work/a.c"}, L"noask history=/work/a.c"},
        {{L"readme.txt"}, L"BAD"},
        {{L"//depot/a"}, L"BAD"},
        {{L"-F", L"/x"}, L"noask history=/x"},
        {{L"-F", L"-q"}, L"BAD"},
        {{L"-F", L""}, L"BAD"},
        {{L"-H", L"//depot/a#3"}, L"noask history=//depot/a#3"},
        {{L"-S", L"a", L"b", L"c"}, L"noask select=a +b +c"},
        {{L"-S", L"a", L"-q"}, L"noask select=a +-q"},
        {{L"-S", L"a", L"", L"-p", L"h"}, L"noask port=h select=a"},
        {{L"-S", L"a", L"", L"-S", L"b"}, L"noask select=a +b"},
        {{L"-S", L""}, L""},
        {{L"-s", L"sub/f.c"}, L"noask start=/ws/sub/f.c startGiven"},
        {{L"-s", L"//depot/x"}, L"noask start=//depot/x startGiven"},
        {{L"-s", L"/abs/f.c"}, L"noask start=/abs/f.c startGiven"},
        {{L"-s", L""}, L""},
        {{L"-v", L"s"}, L"pane=S"},
        {{L"-v", L"Xyz"}, L"pane=X"},
        {{L"-m", L"abc"}, L""},
        {{L"-m", L" 25x"}, L"revs=25"},
        {{L"-m", L"99999999999"}, L"revs=2147483647"},
        {{L"-i", L"256"}, L"icons=1"},
        {{L"-i", L"256", L"-i", L"16"}, L""},
        {{L"-i", L"256", L"-i", L""}, L""},
        {{L"-p", L"", L"-q"}, L"noask"},
        {{L"-p"}, L""},
        {{L"-(", L"ws1"}, L"noask client=ws1 exitOnError"},
        {{L"-(", L""}, L"noask exitOnError"},
        {{L"-q"}, L"noask"},
        {{L"-Q"}, L"noask"},
        {{L"-C", L"utf8"}, L"charset=utf8 charsetGiven"},
        {{L"-I", L"/f"}, L"noask info=/f"},
        {{L"-D", L"/d"}, L"noask diff=/d"},
        {{L"-T", L"/t.xml"}, L"noask tools=/t.xml"},
        // the value is taken whatever it looks like
        {{L"-u", L"-p"}, L"user=-p"},
        {{L"-p", L"h", L"-P", L"pw"}, L"port=h password=pw login=h|alice|pw"},
        {{L"-P", L""}, L""},
    };
    for (const Row& row : rows)
    {
        std::wstring joined;
        for (const std::wstring& a : row.args)
            joined += L"[" + a + L"]";
        // Run values of the row before are dropped here, but the icons choice is stored and comes
        // back. That is why the rows after "icons=1" end with a value that sets it to 0 again;
        // otherwise later rows would show it.
        NewStore();
        settings->LoadSettings();
        Parse(row.args);
        EXPECT_EQ(Describe(), row.expected) << std::string(joined.begin(), joined.end());
        EXPECT_EQ(settings->GetPort(true), defaultPort); // run values only
    }
}

// -p after -C keeps the character set given, instead of the one last used
// with that port.
TEST_F(CommandLine, CharsetGivenSurvivesLaterPort)
{
    settings->AddRecentPort(L"h:1", L"eucjp");
    Parse({L"-C", L"utf8", L"-p", L"h:1"});
    EXPECT_EQ(settings->GetCharset(false), L"utf8");
    // The settings still hold "utf8" from the first Parse, so "eucjp" shows that -p alone brings
    // back the set last used with the port.
    Parse({L"-p", L"h:1"});
    EXPECT_EQ(settings->GetCharset(false), L"eucjp");
}

TEST_F(CommandLine, IconsSettingIsStored)
{
    Parse({L"-i", L"256"});
    // Loading from a new store shows that the choice was written out and not just kept in memory.
    NewStore();
    settings->LoadSettings();
    EXPECT_EQ(settings->m_Use256colorIcons, 1);
    Parse({L"-i", L"16"});
    NewStore();
    settings->LoadSettings();
    EXPECT_EQ(settings->m_Use256colorIcons, 0);
}

// The password's bytes in the argument array are wiped once read; the
// other arguments stay.
TEST_F(CommandLine, PasswordWipedFromArguments)
{
    std::vector<std::string> args = {"quorl", "-u", "bob", "-P", "s3cret", "-q"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so what the parser wipes can be seen there. args
    // must not change from here on, or they could dangle.
    for (std::string& a : args)
        argv.push_back(a.data());
    CQxCommandLine parser(*settings, fields);
    parser.ProcessArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_TRUE(fields.m_bArgsOk);
    EXPECT_FALSE(fields.m_bAskIfRunning);
    EXPECT_EQ(settings->GetPassword(false), L"s3cret");
    // Wiping overwrites the bytes in place; the string keeps its length of 6, now all zero bytes.
    EXPECT_EQ(args[4], std::string(6, '\0'));
    EXPECT_EQ(args[2], "bob");
}

// End to end: this test program started again with -P; what the system
// shows as its command line no longer holds the password.
TEST_F(CommandLine, PasswordGoneFromProcCmdline)
{
    auto cmdline = []
    {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // One test plays both parts, and this variable marks the child. Only a process started with
    // the password has it in the command line the system shows.
    if (getenv("QUORL_PASSWORD_CHILD"))
    {
        // The password has to be visible first, or its absence afterwards would prove nothing.
        ASSERT_NE(cmdline().find("s3cret"), std::string::npos);
        CQxCommandLine parser(*settings, fields);
        // The --gtest_filter argument passes through the parser as well, so the child checks the
        // password and not m_bArgsOk.
        parser.ProcessArguments(g_argc, g_argv.data());
        EXPECT_EQ(settings->GetPassword(false), L"s3cret");
        EXPECT_EQ(cmdline().find("s3cret"), std::string::npos);
        // Without this return the child would go on to fork a child of its own.
        return;
    }
    ASSERT_GT(g_argc, 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        setenv("QUORL_PASSWORD_CHILD", "1", 1);
        setenv("TMPDIR", root.c_str(), 1); // the child's fixture makes its own there
        const char* argv[] = {g_argv[0], "--gtest_filter=CommandLine.PasswordGoneFromProcCmdline",
                              "-P", "s3cret", nullptr};
        // Starts this same program file anew. If that fails, _exit ends the copy without running
        // the parent's exit handlers, and 127 fails the parent's last check.
        execv("/proc/self/exe", const_cast<char**>(argv));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // A failed check in the child reaches the parent only through this exit code, which gtest
    // makes nonzero.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
} // namespace
