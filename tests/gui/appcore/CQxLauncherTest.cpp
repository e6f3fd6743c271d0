// The launcher against recording fake tools: each tool is a script that
// writes its argument vector (NUL-separated) and its environment to
// files named after it, so the tests see exactly what a program got.
#include "CQxLauncher.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "QxAppServices.h"
#include "QxAppTasks.h"
#include "QxWideText.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Texts with their inserts shown, so that a test sees which string came
// with which values.
struct TextHost : CQxAppHost
{
    std::wstring LoadStringResource(int id) override
    {
        // The brackets mark where each text begins and ends, so a message joined from two texts
        // can be told apart. An id outside this table gives an empty text.
        static const std::map<int, std::wstring> texts = {
            {226, L"no reason"},
            {308, L"graphical client"},
            {309, L"no revision graph"},
            {332, L"[check %1]"},
            {1742, L"[%1|%2|%3|%4]"},
            {1937, L"[no %1 / %2]"},
            {1939, L"waiting for %1"},
            {1940, L"diff program"},
            {1941, L"Diff"},
            {1942, L"editor"},
            {1943, L"Editor %1"},
            {1944, L"merge program"},
            {1945, L"Merge %1"},
            {1946, L"console client"},
            {1997, L"-m%1"},
            {2125, L"no annotation"},
            {2167, L"[old %1 %2 %3]"},
            {2214, L"[missing %1]"},
            {59171, L"[no diff program: %1]"},
            {59172, L"[no merge program %1: %2]"},
        };
        auto it = texts.find(id);
        return it == texts.end() ? L"" : it->second;
    }
    bool AskPassword(std::wstring&, bool&) override { return false; }
    void ShowMessage(const std::wstring& text, Icon icon) override
    {
        messages.push_back(text);
        icons.push_back(icon);
    }
    void UpdateCaption(bool) override {}
    void RefreshCursor() override {}
    std::vector<std::wstring> messages;
    std::vector<Icon> icons;
};

// Stands in for the window side of the launcher. Calls whose order matters go into steps, and
// delayed continuations are kept in later until a test calls them, so no test depends on a real
// timer.
struct RecordingLaunchHost : CQxLaunchHost
{
    Facts GetFacts() override { return facts; }
    void AddToStatus(const std::wstring& text, int level) override
    {
        status.emplace_back(level, text);
    }
    void BeginModalWait(LaunchOwner* owner, const std::wstring& caption, bool reenable) override
    {
        steps.push_back("begin");
        waitOwner = owner;
        waitCaption = caption;
        reenableMain = reenable;
    }
    // Counted apart from steps, because the number of pumps depends on timing while the order of
    // begin and end does not.
    void PumpModalWait() override { ++pumps; }
    void EndModalWait() override { steps.push_back("end"); }
    void RunAfter(int ms, std::function<void()> step) override
    {
        // The delay is only noted. A step that a test does not call never runs.
        delays.push_back(ms);
        later.push_back(std::move(step));
    }
    void HideMainWindow() override { steps.push_back("hide"); }

    Facts facts;
    std::vector<std::pair<int, std::wstring>> status;
    std::vector<std::string> steps;
    LaunchOwner* waitOwner = nullptr;
    std::wstring waitCaption;
    bool reenableMain = false;
    int pumps = 0;
    std::vector<int> delays;
    std::vector<std::function<void()>> later;
};

// Both records are written under temporary names and moved into place, so a reader that finds one
// finds it complete. The environment is moved before the arguments: once the .argv file exists,
// the .env file does too. The sleep comes last, so the records can be read while the tool is still
// running.
const char kRecorder[] = "#!/bin/sh\n"
                         "out=\"$QUORL_RECORD_DIR/$(basename \"$0\")\"\n"
                         "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.tmp\"\n"
                         "env -0 > \"$out.envtmp\"\n"
                         "mv \"$out.envtmp\" \"$out.env\"\n"
                         "mv \"$out.tmp\" \"$out.argv\"\n"
                         "[ -n \"$QUORL_TOOL_SLEEP\" ] && sleep \"$QUORL_TOOL_SLEEP\"\n"
                         "exit 0\n";
// A terminal emulator that notes what it got and runs its "-e" part.
const char kTerminal[] = "#!/bin/sh\n"
                         "out=\"$QUORL_RECORD_DIR/terminal\"\n"
                         "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.tmp\"\n"
                         "mv \"$out.tmp\" \"$out.argv\"\n"
                         "while [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\n"
                         "shift\n"
                         "exec \"$@\"\n";

// Gives each test a launcher wired to recording hosts and a PATH that begins with fake tools. The
// tool scripts are made once for the suite, while application state, settings and the task starter
// are set up anew for each test.
struct LauncherFixture : testing::Test
{
    static void SetUpTestSuite()
    {
        // Has to be a writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/quorl-launch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root + "/bin");
        for (const char* tool : {"QxDiff", "DeRerad", "QuorlMrg", "morvane", "qx", "mydiff"})
            WriteScript(root + "/bin/" + tool, kRecorder);
        // This script skips its own options up to "-e" and then becomes the command behind it, so
        // a console launch really reaches the tool.
        WriteScript(root + "/bin/fake-term", kTerminal);
        // The fake tools come first and hide installed ones of the same name; the rest of PATH
        // stays because the scripts need env, mv, basename and sleep.
        setenv("PATH", (root + "/bin:" + getenv("PATH")).c_str(), 1);
        setenv("TERMINAL", "fake-term", 1);
        unsetenv("QUORL_TOOL_SLEEP");
    }
    static void TearDownTestSuite() { fs::remove_all(root); }
    static void WriteScript(const std::string& path, const char* text)
    {
        // The unnamed stream closes at the end of the statement. The script is therefore fully
        // written, and no longer open for writing, before it can be started.
        std::ofstream(path) << text;
        chmod(path.c_str(), 0755);
    }

    // A record directory of its own for the next start.
    void Fresh()
    {
        // The counter is shared by the whole suite, so a directory name is not used twice. A tool
        // still running from an earlier start keeps the directory it was given in its environment
        // and cannot mix its record into the next one.
        records = root + "/rec-" + std::to_string(++runs);
        fs::create_directories(records);
        setenv("QUORL_RECORD_DIR", records.c_str(), 1);
    }
    void SetUp() override
    {
        Fresh();
        // The application state is global; the previous pointer is kept so that TearDown can put
        // it back before app is destroyed.
        before = GetAppState();
        SetAppState(&app);
        app.SetHost(&texts);
        CQxSettings& s = app.m_Settings;
        // The two widths differ so that an expected argument list shows which one was used: 4 for
        // diffs, 8 for merges.
        s.m_TabWidth = 4;
        s.m_MrgTabWidth = 8;
        // For diffs, 2 selects QxDiff, 1 the merge tool's diff layout and 0 the program stored in
        // m_DiffApp. For merges, 1 selects QuorlMrg, 2 DeRerad and 0 the program in m_MergeApp.
        s.m_DiffAppInternal = 2;
        s.m_MergeAppInternal = 1;
        // The program runs watchers as the command runner's tasks; here a
        // plain thread each, with a cancel flag of the fixture.
        cancelTasks = false;
        SetAppTaskStarter(
            [this](AppTaskWork work)
            {
                // Counted on the caller's side, before the thread starts, so a test can compare
                // the number as soon as the continuation returns.
                ++tasksStarted;
                std::thread([this, work = std::move(work)] { work(cancelTasks); }).detach();
                // Tells the launcher that the work was accepted; a starter returning false has
                // refused it, and the work will not run there.
                return true;
            });
    }
    void TearDown() override
    {
        // The installed starter captures this fixture, so it has to go before the fixture does.
        SetAppTaskStarter(nullptr);
        SetAppState(before);
        unsetenv("QUORL_TOOL_SLEEP");
    }

    // The record a tool left: its argv (program name first) or
    // environment entries; empty when it did not run within 5 s.
    Args Record(const std::string& tool, const char* what = "argv")
    {
        const std::string path = records + "/" + tool + "." + what;
        // Up to 500 polls of 10 ms. The tool is a separate process and may not have written
        // anything yet when the launcher returns.
        for (int i = 0; i < 500 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        Args out;
        std::string item;
        // Splitting at NUL keeps empty arguments as empty items and leaves spaces and line breaks
        // inside an argument alone. The final NUL adds no extra item.
        while (std::getline(all, item, '\0'))
            out.push_back(item);
        // A script sees the path it was started by, which lies in the random suite directory; only
        // the file name can be compared. Environment entries are left as they are.
        if (!out.empty() && std::string(what) == "argv")
            out[0] = fs::path(out[0]).filename().string();
        return out;
    }
    bool Run(int mode, std::initializer_list<const wchar_t*> t, int waitMode = 0, int charset = 0,
             LaunchWatchRecord* watch = nullptr)
    {
        // The marker separates a call that reported nothing from one that set an empty error.
        error = L"(untouched)";
        return launcher.RunApp(mode, waitMode, nullptr, charset, watch, &error, t);
    }

    static inline std::string root;
    static inline int runs = 0;
    std::string records;
    CQxAppState app;
    CQxAppState* before = nullptr;
    TextHost texts;
    RecordingLaunchHost host;
    // Before the launcher: its watchers use them until it has ended.
    std::atomic<bool> cancelTasks{false};
    std::atomic<int> tasksStarted{0};
    CQxLauncher launcher{app, host};
    std::wstring error;
};
} // namespace

// Walks through the argument list of each tool and template. The cases share one settings object
// and a setup changes only what it names, so their order matters: "maker's diff tool, no titles"
// still uses the diff choice of the case before it, and the later template cases use the stored
// program set by the first one.
TEST_F(LauncherFixture, ArgumentLayoutsOfTheTools)
{
    CQxSettings& s = app.m_Settings;
    struct Case
    {
        const char* what;
        std::function<void()> setup;
        // 1 is a diff, 2 an editor, 3 a merge and 4 the console client.
        int mode;
        // A nullptr stands for a text that was not given. In the console client case the "x"
        // behind such a gap does not reach the tool.
        std::vector<const wchar_t*> texts;
        std::string tool;
        Args expected;
    };
    const Case cases[] = {
        {"maker's diff tool, both titles",
         [&]
         {
             s.m_DiffAppInternal = 2;
             // Whitespace flag 2 becomes "-w", while the 7 of the next case ends up as "-e", the
             // same option that 0 gives in later tests. The closing 4 is m_TabWidth.
             s.m_WhtSpFlag = 2;
         },
         1,
         {L"a", L"b", L"-l", L"Base", L"-r", L"Merged"},
         "QxDiff",
         {"QxDiff", "a", "b", "-l", "Base", "-r", "Merged", "-w", "-1", "4"}},
        {"maker's diff tool, no titles",
         [&] { s.m_WhtSpFlag = 7; },
         1,
         {L"a", L"b"},
         "QxDiff",
         {"QxDiff", "a", "b", "-e", "-1", "4"}},
        {"merge tool's diff layout",
         [&]
         {
             s.m_DiffAppInternal = 1;
             // This layout needs the merge tool to be present. Only a left title is given, so
             // "-nr" falls back to the right file's name, b.
             host.facts.mergeToolFound = true;
             s.m_WhtSpFlag = 1;
         },
         1,
         {L"a", L"b", L"-l", L"Left", nullptr, nullptr},
         "DeRerad",
         {"DeRerad", "-db", "-tw", "4", "-nl", "Left", "-nr", "b", "a", "b"}},
        {"own merge tool",
         [&]
         {
             s.m_MergeAppInternal = 1;
             // With this flag set the tool gets "-nsf" and no name for the result. Line ends 0
             // become "-crlf", whitespace flag 1 becomes "-b", and the base title is not passed at
             // all.
             s.m_MergeAppNSF = 1;
             s.m_MrgWhtSpFlag = 1;
             app.m_bUnixLineEnds = 0;
         },
         3,
         {L"base", L"theirs", L"yours", L"result", L"Their file", L"Base file"},
         "QuorlMrg",
         {"QuorlMrg", "-tTheir file", "-nsf", "-i8", "-crlf", "-b", "base", "theirs", "yours",
          "result"}},
        {"own merge tool names the result",
         [&]
         {
             // Clearing the flag replaces "-nsf" by "-m" with the name of the third file, here
             // "-myours".
             s.m_MergeAppNSF = 0;
             s.m_MrgWhtSpFlag = 2;
             app.m_bUnixLineEnds = 1;
         },
         3,
         {L"base", L"theirs", L"yours", L"result", L"T", L"B"},
         "QuorlMrg",
         {"QuorlMrg", "-tT", "-myours", "-i8", "-lf", "-w", "base", "theirs", "yours", "result"}},
        {"maker's merge tool",
         [&]
         {
             s.m_MergeAppInternal = 2;
             host.facts.mergeToolFound = true;
             // A flag of 9 adds no whitespace option. The empty base title makes "-nb" carry the
             // file name instead, and the result is titled after the third file, yours.
             s.m_MrgWhtSpFlag = 9;
             app.m_bUnixLineEnds = 0;
         },
         3,
         {L"base", L"theirs", L"yours", L"result", L"Theirs", L""},
         "DeRerad",
         {"DeRerad", "-nb", "base", "-nl", "Theirs", "-nr", "yours", "-nm", "yours", "-tw", "8",
          "-le", "win", "base", "theirs", "yours", "result"}},
        {"template with both files and the tab width",
         [&]
         {
             s.m_DiffAppInternal = 0;
             s.m_DiffApp.Set(L"mydiff");
             // Switches the template on. Files the template places itself are not added again, but
             // one without %2 gets both files appended, even though %1 was already filled in. With
             // the switch at 0, in the hostile name case, the tool gets just the two files.
             s.m_DiffOptArgChk = 1;
             s.m_DiffOptArgs.Set(L"-x %1 -y %2 %W");
         },
         1,
         {L"left", L"right", L"-l", L"L", nullptr, nullptr},
         "mydiff",
         {"mydiff", "-x", "left", "-y", "right", "4"}},
        {"template without %2 keeps its text, both files follow",
         [&] { s.m_DiffOptArgs.Set(L"-x %1 --title=%L"); },
         1,
         {L"left", L"right", L"-l", L"The title", nullptr, nullptr},
         "mydiff",
         {"mydiff", "-x", "left", "--title=The title", "left", "right"}},
        {"a file name holding %2 is not expanded again",
         [&] { s.m_DiffOptArgs.Set(L"-x %1 -y %2 %W"); },
         1,
         {L"a%2b%W", L"right"},
         "mydiff",
         {"mydiff", "-x", "a%2b%W", "-y", "right", "4"}},
        {"merge template",
         [&]
         {
             s.m_MergeAppInternal = 0;
             s.m_MergeApp.Set(L"mydiff");
             s.m_MergeOptArgChk = 1;
             // The quotes hold "-t %T" together as one argument, and the title loses its leading
             // spaces. The base file's name contains %3 and must come out unchanged: inserted
             // values are not searched for placeholders.
             s.m_MergeOptArgs.Set(L"%1 %2 %3 -o %4 \"-t %T\" %Y %W");
         },
         3,
         {L"b%3", L"t", L"y", L"r", L"  Theirs", L"B"},
         "mydiff",
         {"mydiff", "b%3", "t", "y", "-o", "r", "-t Theirs", "y", "8"}},
        {"a hostile name is one literal argument",
         [&] { s.m_DiffOptArgChk = 0; },
         1,
         {L"we\"ird; $(id) `id`.txt", L"right"},
         "mydiff",
         {"mydiff", "we\"ird; $(id) `id`.txt", "right"}},
        {"console client: eight arguments",
         [] {},
         4,
         {L"-p", L"server:1666", L"-c", L"ws", L"-u", L"bob", L"client", L"ws", nullptr, L"x"},
         "qx",
         {"qx", "-p", "server:1666", "-c", "ws", "-u", "bob", "client", "ws"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Several cases start the same tool, and without a new directory Record would return the
        // previous case's arguments at once.
        Fresh();
        c.setup();
        CQxLauncher::Texts all;
        // Entries that are not given stay unset in the array, which is different from an empty
        // text.
        for (size_t i = 0; i < c.texts.size(); ++i)
            if (c.texts[i]) all[i] = std::wstring(c.texts[i]);
        error = L"(untouched)";
        ASSERT_TRUE(launcher.RunApp(c.mode, 0, nullptr, 0, nullptr, &error, all)) << error;
        EXPECT_EQ(Record(c.tool), c.expected);
    }
}

namespace
{
bool Has(const Args& args, const std::string& item)
{
    return std::find(args.begin(), args.end(), item) != args.end();
}
} // namespace

TEST_F(LauncherFixture, GraphicalClientFrontEnds)
{
    CQxSettings& s = app.m_Settings;
    s.SetPort(L"srv:1666", false, false, false);
    s.SetClient(L"ws", false, false, false);
    s.SetUser(L"bob", false, false, false);
    // The fourth value says whether annotation is available and is cleared near the end of the
    // test. The last one is the client's version, written as the year followed by one release
    // digit.
    host.facts = {false, 0, true, true, 20060};
    const std::string pid = std::to_string(getpid());

    // Ten texts, no password and no character set.
    ASSERT_TRUE(launcher.RunMorvaneAnnotate(L"//depot/a b.c#3"));
    // The whole command, path included, is a single argument, so the space in "a b.c" needs no
    // quoting.
    EXPECT_EQ(Record("morvane"), (Args{"morvane", "-p", "srv:1666", "-c", "ws", "-u", "bob", "-win",
                                       pid, "-cmd", "annotate //depot/a b.c#3"}));

    // The password goes in the child's environment only.
    Fresh();
    // Adds "-i" to the annotate command below.
    s.m_TLVIncInteg = 1;
    s.SetPassword(L"s3cret", false, false, false);
    s.SetCharset(L"utf8", false, false, false);
    ASSERT_TRUE(launcher.RunMorvaneAnnotate(L"//depot/a.c"));
    const Args argv = Record("morvane");
    EXPECT_EQ(argv, (Args{"morvane", "-p", "srv:1666", "-c", "ws", "-u", "bob", "-C", "utf8",
                          "-win", pid, "-cmd", "annotate -i //depot/a.c"}));
    // Arguments can be seen in process listings, so neither the option nor its value may appear
    // there.
    EXPECT_FALSE(Has(argv, "-P"));
    EXPECT_FALSE(Has(argv, "s3cret"));
    EXPECT_TRUE(Has(Record("morvane", "env"), "QXPASSWD=s3cret"));

    // A caller's own "-P" is moved the same way.
    Fresh();
    // The option and its value both disappear from the arguments, and the caller's password wins
    // over the stored one. The stored character set is not added either, so "-C" comes from the
    // front ends and not from this mode.
    ASSERT_TRUE(Run(5, {L"-p", L"srv:1666", L"-P", L"other", L"-j", L"//depot/a.c"}));
    EXPECT_EQ(Record("morvane"), (Args{"morvane", "-p", "srv:1666", "-j", "//depot/a.c"}));
    EXPECT_TRUE(Has(Record("morvane", "env"), "QXPASSWD=other"));

    Fresh();
    s.SetPassword(L"", false, false, false);
    s.SetCharset(L"", false, false, false);
    // Without revision graph support the path is passed with "-j"; with it, the last argument
    // becomes a "tree" command.
    host.facts.morvaneRevGraph = false;
    ASSERT_TRUE(launcher.RunMorvaneRevisionGraph(L"//depot/a.c"));
    EXPECT_EQ(Record("morvane"),
              (Args{"morvane", "-p", "srv:1666", "-c", "ws", "-u", "bob", "-j", "//depot/a.c"}));
    host.facts.morvaneRevGraph = true;
    Fresh();
    ASSERT_TRUE(launcher.RunMorvaneRevisionGraph(L"//depot/a.c"));
    EXPECT_EQ(Record("morvane").back(), "tree //depot/a.c");
    EXPECT_TRUE(host.status.empty());

    // Too old a client: the warning, then the front end's own line.
    host.facts.morvaneVersion = 20042;
    // 20042 is split into 2004 and 2 for the message, which also names the oldest accepted
    // release, 2005.1. The user gets a warning box and the status list a separate line.
    EXPECT_FALSE(launcher.RunMorvaneRevisionGraph(L"//depot/a.c"));
    ASSERT_EQ(texts.messages.size(), 1u);
    EXPECT_EQ(texts.messages[0], L"[old 2004 2 2005.1]");
    EXPECT_EQ(texts.icons[0], CQxAppHost::kIconWarning);
    ASSERT_EQ(host.status.size(), 1u);
    EXPECT_EQ(host.status[0],
              std::make_pair(int(kStatusWarning), std::wstring(L"no revision graph")));

    // Without annotation the front end does nothing; the launcher itself
    // has no program for it.
    host.facts = {false, 0, true, false, 20060};
    EXPECT_TRUE(launcher.RunMorvaneAnnotate(L"//depot/a.c"));
    EXPECT_FALSE(Run(6, {L"-p", L"x"}));
    EXPECT_EQ(error, L"[no graphical client / graphical client]");
}

TEST_F(LauncherFixture, ConsoleFormNeverParsesArguments)
{
    CQxSettings& s = app.m_Settings;
    s.m_DiffAppInternal = 0;
    s.m_DiffApp.Set(L"mydiff");
    s.m_DiffAppIsConsole = 1;
    // Holds a quote, a command separator, both forms of command substitution and a variable. If
    // the name ever became part of shell text, at least one of them would change it.
    const wchar_t* hostile = L"we\"ird; $(id) `id` $HOME.txt";
    struct Case
    {
        int close;
        // The script text is fixed and refers to its arguments only as "$@". The "--" behind it is
        // taken as the script's $0, so the tool is its first real argument. When the console is to
        // stay open, the script goes on to a shell after the tool has ended.
        const char* script;
    } cases[] = {{0, "\"$@\"; exec \"${SHELL:-/bin/sh}\""}, {1, "\"$@\""}};
    for (const Case& c : cases)
    {
        Fresh();
        s.m_DiffAppIsClose = c.close;
        ASSERT_TRUE(Run(1, {hostile, L"right"})) << error;
        EXPECT_EQ(Record("terminal"),
                  (Args{"fake-term", "-T", "Diff", "-e", "/bin/sh", "-c", c.script, "--", "mydiff",
                        "we\"ird; $(id) `id` $HOME.txt", "right"}));
        if (!c.close) continue; // the kept console would run the user's shell
        // Checks the far end as well: the name passed through the terminal and a shell and still
        // arrives as one unchanged argument.
        EXPECT_EQ(Record("mydiff"), (Args{"mydiff", "we\"ird; $(id) `id` $HOME.txt", "right"}));
    }
    // An editor's console stays open; its title names the program.
    Fresh();
    s.m_EditApp.Set(L"mydiff");
    s.m_EditAppIsConsole = 1;
    ASSERT_TRUE(Run(2, {L"file.txt"}));
    const Args term = Record("terminal");
    // Guards the indexes below. The list starts with the terminal, "-T", the title, "-e", the
    // shell and "-c", which puts the script at index 6.
    ASSERT_GE(term.size(), 7u);
    EXPECT_EQ(term[2], "Editor mydiff");
    EXPECT_EQ(term[6], cases[0].script);
}

TEST_F(LauncherFixture, FailuresAndTheirReports)
{
    CQxSettings& s = app.m_Settings;
    // Modes just outside the known range fail without an error text. Run resets the marker each
    // time, so the check below speaks for mode 7.
    EXPECT_FALSE(Run(0, {L"a"}));
    EXPECT_FALSE(Run(7, {L"a"}));
    EXPECT_EQ(error, L"(untouched)");

    // A name of blanks only counts as no program.
    s.m_EditApp.Set(L"  ");
    EXPECT_FALSE(Run(2, {L"a"}));
    EXPECT_EQ(error, L"[no editor / editor]");

    s.m_DiffAppInternal = 0;
    s.m_DiffApp.Set(L"/nonexistent/dir/tool");
    EXPECT_FALSE(Run(1, {L"a", L"b"}));
    // The first text names the kind of program, the program, the system's reason and its error
    // number; the second is the hint to check the setting. Both arrive in one string.
    EXPECT_EQ(error, L"[diff program|/nonexistent/dir/tool|No such file or directory|2]"
                     L"[check diff program]");

    // A missing local diff file is a status error; the error text stays.
    s.m_DiffApp.Set(L"mydiff");
    // The relative name a passes here and throughout these tests although no such file is created;
    // it is the absolute right-hand path that is reported.
    EXPECT_FALSE(Run(1, {L"a", L"/nonexistent/right.c"}));
    EXPECT_EQ(error, L"(untouched)");
    ASSERT_EQ(host.status.size(), 1u);
    EXPECT_EQ(host.status[0],
              std::make_pair(int(kStatusError), std::wstring(L"[missing /nonexistent/right.c]")));
    // Depot paths are not local files.
    EXPECT_TRUE(Run(1, {L"//depot/a.c", L"b"}));

    EXPECT_FALSE(launcher.RunProgramWithFile(L"", L"x"));
    EXPECT_FALSE(launcher.RunProgramWithFile(L"mydiff", L" "));
    EXPECT_FALSE(launcher.RunProgramWithFile(L"/nonexistent/viewer", L"x"));
    Fresh();
    // Blanks around both names are dropped, while the one inside the file name is kept.
    EXPECT_TRUE(launcher.RunProgramWithFile(L" mydiff ", L" my file.txt "));
    EXPECT_EQ(Record("mydiff"), (Args{"mydiff", "my file.txt"}));
}

TEST_F(LauncherFixture, CharacterSetOptionOfTheMakersMergeTool)
{
    CQxSettings& s = app.m_Settings;
    s.m_MergeAppInternal = 2;
    s.SetCharset(L"shiftjis", false, false, false);
    struct Case
    {
        // 16 asks for "utf16", 1 for the configured character set and 0 for none. The version
        // decides as well: 20051 gets no "-C" even with flag 16, 20060 does.
        int flag;
        uint32_t version;
        Args front;
    } cases[] = {
        {16, 20060, {"DeRerad", "-C", "utf16", "-nb"}},
        {1, 20060, {"DeRerad", "-C", "shiftjis", "-nb"}},
        {16, 20051, {"DeRerad", "-nb", "B", "-nl"}},
        {0, 20060, {"DeRerad", "-nb", "B", "-nl"}},
    };
    for (const Case& c : cases)
    {
        Fresh();
        host.facts.mergeToolFound = true;
        host.facts.mergeToolVersion = c.version;
        ASSERT_TRUE(Run(3, {L"base", L"t", L"y", L"r", L"T", L"B"}, 0, c.flag));
        const Args argv = Record("DeRerad");
        ASSERT_GE(argv.size(), 4u);
        // Only the beginning is compared, because that is where the option is inserted; the full
        // layout is covered by the argument test above.
        EXPECT_EQ(Args(argv.begin(), argv.begin() + 4), c.front) << c.flag << " " << c.version;
    }
}

namespace
{
// A diff command's watcher: waits for the tool, then deletes its
// temporary file and itself.
struct TempFileWatch : LaunchWatchRecord
{
    std::string file;
    // Belongs to the test, which has to keep it alive until the watcher has stored into it.
    std::atomic<bool>* done = nullptr;
    static uint32_t Watch(LaunchWatchRecord* record)
    {
        auto* self = static_cast<TempFileWatch*>(record);
        const int status = WaitLaunchedProcess(self);
        // The file goes before done is set, because the test looks for the file as soon as it sees
        // the flag. The record frees itself last and must not be used after that.
        fs::remove(self->file);
        self->done->store(true);
        delete self;
        return uint32_t(status);
    }
};
} // namespace

TEST_F(LauncherFixture, WaitModes)
{
    CQxSettings& s = app.m_Settings;
    s.m_DiffAppInternal = 0;
    s.m_DiffApp.Set(L"mydiff");
    // Long enough for the tool to be still running when the launcher returns.
    setenv("QUORL_TOOL_SLEEP", "0.4", 1);
    std::atomic<bool> done{false};
    auto watch = [&]
    {
        // Allocated on the heap because the watcher deletes the record; the test does not free it.
        auto* w = new TempFileWatch;
        w->pfnWatch = &TempFileWatch::Watch;
        w->file = records + "/left.tmp";
        std::ofstream(w->file) << "x";
        w->done = &done;
        return w;
    };

    // Watcher: started by the continuation a second later; deletes the
    // temporary file once the tool has ended.
    TempFileWatch* w = watch();
    // Copied now, since w may already be freed when the name is needed again.
    const std::string file = w->file;
    ASSERT_TRUE(Run(1, {L"a", L"b"}, 2, 0, w));
    // With wait mode 2 the call returns with the watcher still to be started. The fake host does
    // not run the step, so the file must still exist until the test calls it.
    ASSERT_EQ(host.delays, std::vector<int>{CQxLauncher::kWatchDelayMs});
    EXPECT_TRUE(fs::exists(file));
    host.later[0]();
    for (int i = 0; i < 500 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(done);
    EXPECT_FALSE(fs::exists(file));

    // Watcher and hide: back once the tool has ended, the window hidden.
    Fresh();
    // Still true from the first watcher, which would make the loop below end without waiting.
    done = false;
    w = watch();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Run(1, {L"a", L"b"}, 3, 0, w));
    // Wait mode 3 blocks inside the call. Only a lower limit is checked, so a slow machine cannot
    // make this fail.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1300));
    EXPECT_EQ(host.steps, std::vector<std::string>{"hide"});
    for (int i = 0; i < 500 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(done);

    // In place: the windows are handled between steps until the end.
    Fresh();
    host.steps.clear();
    // Gives the wait time for at least one pump before the tool ends.
    setenv("QUORL_TOOL_SLEEP", "1.5", 1);
    ASSERT_TRUE(Run(1, {L"a", L"b"}, 1));
    // The modal wait is opened once and closed once; anything handled in between shows up only in
    // pumps.
    EXPECT_EQ(host.steps, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(host.waitCaption, L"waiting for mydiff");
    EXPECT_FALSE(host.reenableMain);
    EXPECT_GE(host.pumps, 1);
    EXPECT_EQ(Record("mydiff").size(), 3u);

    // Merge mode brings the main window back enabled.
    unsetenv("QUORL_TOOL_SLEEP");
    s.m_MergeAppInternal = 0;
    s.m_MergeApp.Set(L"mydiff");
    ASSERT_TRUE(Run(3, {L"b", L"t", L"y", L"r", L"T", L"B"}, 1));
    EXPECT_TRUE(host.reenableMain);
}

// A watcher that tells its viewer's process, waits for it and then
// removes its file.
struct FileWatch : LaunchWatchRecord
{
    std::string file;
    std::atomic<pid_t>* pid = nullptr;
    static uint32_t Watch(LaunchWatchRecord* record)
    {
        // The record is freed on leaving the function, after its file name has been used for the
        // last time.
        std::unique_ptr<FileWatch> self(static_cast<FileWatch*>(record));
        // Published before the wait, so a test that sees a non-zero value knows the watcher is
        // running and also has the process to end later.
        self->pid->store(self->hProcess);
        // Returns when the process has ended or when the task is cancelled. The removal follows in
        // both cases.
        const int status = WaitLaunchedProcess(record);
        fs::remove(self->file);
        return uint32_t(status);
    }
};

// Quitting while a viewer runs: the launcher's end stops every watcher,
// held (its delay not yet over) or waiting, and each removes its files
// before the launcher is gone; a continuation that fires later does
// nothing.
TEST_F(LauncherFixture, QuittingWhileAWatcherWaitsRemovesItsFiles)
{
    CQxSettings& s = app.m_Settings;
    s.m_DiffAppInternal = 0;
    s.m_DiffApp.Set(L"mydiff");
    // Far longer than the two-second limit below, so a file that is gone in time cannot be
    // explained by the tool having ended.
    setenv("QUORL_TOOL_SLEEP", "30", 1);
    // In the first round the delayed step is not run before the launcher ends, so the watcher is
    // still held; in the second the watcher is already waiting.
    for (bool begun : {false, true})
    {
        Fresh();
        // A host for each round keeps later[0] the step of this round. It is declared before the
        // launcher and outlives it, which the late call below needs.
        RecordingLaunchHost own;
        std::atomic<pid_t> pid{0};
        auto* w = new FileWatch;
        w->pfnWatch = &FileWatch::Watch;
        w->file = records + "/viewed.tmp";
        w->pid = &pid;
        std::ofstream(w->file) << "x";
        const std::string file = w->file;
        auto quitting = std::make_unique<CQxLauncher>(app, own);
        ASSERT_TRUE(quitting->RunApp(1, 2, nullptr, 0, w, &error, {L"a", L"b"})) << begun;
        ASSERT_EQ(own.later.size(), 1u);
        if (begun)
        {
            own.later[0]();
            for (int i = 0; i < 500 && !pid; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_NE(pid.load(), 0);
        }
        // A held watcher counts as running too, although no task has been started for it.
        EXPECT_EQ(quitting->RunningWatchers(), 1u);
        EXPECT_TRUE(fs::exists(file));
        // The launcher ends with its program still running.
        const auto start = std::chrono::steady_clock::now();
        quitting.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << begun;
        EXPECT_FALSE(fs::exists(file)) << begun;
        // Called with the launcher already gone, so the step must not reach into it. In the second
        // round this is also the step's second call.
        own.later[0]();
        // The launcher's end does not end the tool, so the test does, to keep it from sleeping on
        // for the rest of its 30 seconds.
        if (pid) kill(pid, SIGTERM);
    }
}

// A watcher runs only on the task starter the program installed. The
// starter's cancel (the runner's, at the program's end) ends the wait
// while the viewer still runs, and the clean-up follows; with no starter,
// or one that refuses, nothing waits and the clean-up runs at once.
TEST_F(LauncherFixture, WatchersRunOnTheInstalledTaskStarter)
{
    CQxSettings& s = app.m_Settings;
    s.m_DiffAppInternal = 0;
    s.m_DiffApp.Set(L"mydiff");
    setenv("QUORL_TOOL_SLEEP", "30", 1);
    enum Starter
    {
        kInstalled,
        kNone,
        kRefusing
    };
    // The installed starter has to be tried first: the other rounds replace the one from SetUp and
    // do not put it back.
    for (Starter starter : {kInstalled, kNone, kRefusing})
    {
        Fresh();
        if (starter == kNone) SetAppTaskStarter(nullptr);
        if (starter == kRefusing) SetAppTaskStarter([](AppTaskWork) { return false; });
        const int started = tasksStarted;
        std::atomic<pid_t> pid{0};
        auto* w = new FileWatch;
        w->pfnWatch = &FileWatch::Watch;
        w->pid = &pid;
        w->file = records + "/viewed.tmp";
        std::ofstream(w->file) << "x";
        const std::string file = w->file;
        ASSERT_TRUE(Run(1, {L"a", L"b"}, 2, 0, w)) << starter;
        ASSERT_FALSE(host.later.empty());
        const auto start = std::chrono::steady_clock::now();
        // The host is shared by the rounds and its list grows, so the step of this round is the
        // last one.
        host.later.back()();
        if (starter == kInstalled)
        {
            EXPECT_EQ(tasksStarted, started + 1);
            EXPECT_EQ(launcher.RunningWatchers(), 1u);
            EXPECT_TRUE(fs::exists(file)) << "waits while the viewer runs";
            // Set only in this round. In the others the watcher has to finish without any cancel.
            cancelTasks = true;
        }
        // The file is checked right after this loop, so the launcher may lower its count only once
        // the clean-up is done.
        for (int i = 0; i < 500 && launcher.RunningWatchers() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(launcher.RunningWatchers(), 0u) << starter;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << starter;
        EXPECT_FALSE(fs::exists(file)) << starter;
        // The next round must not start out cancelled. The watcher has finished by now, so
        // clearing the flag cannot bring its wait back.
        cancelTasks = false;
        if (pid) kill(pid, SIGTERM);
    }
}

TEST_F(LauncherFixture, AssociationsAndProgramNames)
{
    CQxSettings& s = app.m_Settings;
    CQxLauncher::Launch launch;
    // Builds the command line without starting anything, so programs that do not exist can be
    // used. The result is emptied first to keep arguments of an earlier call out of it.
    auto compose = [&](int mode, std::initializer_list<const wchar_t*> list)
    {
        CQxLauncher::Texts t;
        size_t i = 0;
        for (const wchar_t* text : list)
        {
            if (text) t[i] = std::wstring(text);
            ++i;
        }
        launch = {};
        return launcher.Compose(mode, 0, t, launch, &error);
    };
    // The right file's extension decides; a temporary right file hands
    // it to the left one.
    s.SetDiffAssociation(L"cpp", L"/opt/tools/QxDiff.exe");
    s.m_WhtSpFlag = 0;
    ASSERT_TRUE(compose(1, {L"left.cpp", L"right.tmp"}));
    // The associated program is recognised as the maker's tool by its file name in spite of the
    // folder and the .exe, and so gets that tool's options.
    EXPECT_EQ(launch.argv,
              (Args{"/opt/tools/QxDiff.exe", "left.cpp", "right.tmp", "-e", "-1", "4"}));
    ASSERT_TRUE(compose(1, {L"left.tmp", L"right.c"}));
    // There is no association for "c", so the general diff setting applies.
    EXPECT_EQ(launch.argv[0], "QxDiff");

    // Only the exact name is the maker's tool; others are plain and take
    // the console flags.
    s.m_DiffAppInternal = 0;
    s.m_DiffApp.Set(L"/opt/tools/qxdiff.exe");
    s.m_DiffAppIsConsole = 1;
    s.m_DiffAppIsClose = 1;
    ASSERT_TRUE(compose(1, {L"a", L"b", L"-l", L"T"}));
    EXPECT_EQ(launch.argv, (Args{"fake-term", "-T", "Diff", "-e", "/bin/sh", "-c", "\"$@\"", "--",
                                 "/opt/tools/qxdiff.exe", "a", "b"}));
    // The own merge tool is not taken from a folder holding "dader".
    s.m_MergeAppInternal = 0;
    s.m_MergeApp.Set(L"/opt/dader/QuorlMrg.exe");
    ASSERT_TRUE(compose(3, {L"b", L"t", L"y", L"r", L"T", L"B"}));
    // As a plain program without a template it gets the four files in order, with no titles or
    // options.
    EXPECT_EQ(launch.argv, (Args{"/opt/dader/QuorlMrg.exe", "b", "t", "y", "r"}));

    // Stored Windows names as they start here.
    unsetenv("VISUAL");
    EXPECT_EQ(CQxLauncher::MapStoredProgram(L"notepad"), L"xdg-open");
    setenv("VISUAL", "gedit", 1);
    // The name is matched in any case and with or without .exe. Further down, a full path is left
    // alone even when it ends in .exe.
    EXPECT_EQ(CQxLauncher::MapStoredProgram(L"Notepad.exe"), L"gedit");
    unsetenv("VISUAL");
    EXPECT_EQ(CQxLauncher::MapStoredProgram(L"morvane.exe"), L"morvane");
    EXPECT_EQ(CQxLauncher::MapStoredProgram(L"Explorer.exe"), L"xdg-open");
    EXPECT_EQ(CQxLauncher::MapStoredProgram(L"/opt/x/tool.exe"), L"/opt/x/tool.exe");
    EXPECT_EQ(CQxLauncher::MapStoredProgram(L"meld"), L"meld");
}

// The stored Windows tools against what PATH holds: the tool itself where
// it is installed, else the first of the desktop's diff or merge
// programs, else nothing (the diff says so and is shown as text by the
// caller; the merge names what it looked for). A program stored by its
// own name stays as it is.
TEST_F(LauncherFixture, StoredToolsBecomeTheDesktopsDiffAndMergePrograms)
{
    CQxSettings& s = app.m_Settings;
    // A copy, because setenv may invalidate the pointer from getenv. PATH has to be restored
    // before the test ends: the suite puts its tools there only once, and later tests would not
    // find them.
    const std::string savedPath = getenv("PATH");
    struct Row
    {
        const char* what;
        int mode, internal;
        const wchar_t* stored; // "DiffApp" or "MergeApp" with internal 0
        std::vector<const char*> onPath;
        Args expected; // empty: no program
    };
    // Diffs prefer meld, then kdiff3, kompare and diffuse, whatever order a row lists them in.
    // Merges accept only meld and kdiff3, so a machine with just kompare and diffuse has no merge
    // program. Titles are passed on to meld and kdiff3 in diffs only.
    const Row rows[] = {
        {"fresh machine", 1, 0, L"windiff", {}, {}},
        {"windiff, meld first",
         1,
         0,
         L"windiff",
         {"kdiff3", "meld"},
         {"meld", "--label", "L", "--label", "R", "a", "b"}},
        {"windiff, kompare before diffuse",
         1,
         0,
         L"windiff",
         {"diffuse", "kompare"},
         {"kompare", "a", "b"}},
        {"windiff.exe in any case", 1, 0, L"WinDiff.exe", {"diffuse"}, {"diffuse", "a", "b"}},
        {"maker's diff tool",
         1,
         2,
         nullptr,
         {"kdiff3"},
         {"kdiff3", "--L1", "L", "--L2", "R", "a", "b"}},
        {"maker's tool under a Windows path",
         1,
         0,
         L"C:\\Tools\\QxDiff.exe",
         {"meld"},
         {"meld", "--label", "L", "--label", "R", "a", "b"}},
        {"maker's tool installed here",
         1,
         2,
         nullptr,
         {"meld", "QxDiff"},
         {"QxDiff", "a", "b", "-l", "L", "-r", "R", "-e", "-1", "4"}},
        {"a program stored by its own name", 1, 0, L"kdiff3", {"meld"}, {"kdiff3", "a", "b"}},
        {"own merge tool, meld",
         3,
         1,
         nullptr,
         {"meld"},
         {"meld", "--output", "result", "yours", "base", "theirs"}},
        {"own merge tool, kdiff3",
         3,
         1,
         nullptr,
         {"kompare", "kdiff3"},
         {"kdiff3", "base", "yours", "theirs", "-o", "result"}},
        {"no merge program", 3, 1, nullptr, {"kompare", "diffuse"}, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string bin = root + "/path-" + std::to_string(++runs);
        fs::create_directories(bin);
        for (const char* tool : row.onPath)
            WriteScript(bin + "/" + tool, kRecorder);
        // Replaces PATH completely, so a diff program installed on the test machine cannot change
        // the outcome. Nothing is started in these rows, so the scripts' own commands are not
        // missed.
        setenv("PATH", bin.c_str(), 1);
        s.m_WhtSpFlag = 0;
        // The mode not under test is reset to its usual choice, so a row does not inherit a
        // setting meant for the other one.
        s.m_DiffAppInternal = row.mode == 1 ? row.internal : 2;
        s.m_MergeAppInternal = row.mode == 3 ? row.internal : 1;
        // Rows without a stored name leave the previous one in place; it is not used, because
        // their internal choice is not 0.
        if (row.stored) (row.mode == 1 ? s.m_DiffApp : s.m_MergeApp).Set(row.stored);
        CQxLauncher::Texts t;
        const std::vector<const wchar_t*> texts =
            row.mode == 1 ? std::vector<const wchar_t*>{L"a", L"b", L"-l", L"L", L"-r", L"R"}
                          : std::vector<const wchar_t*>{L"base",   L"theirs", L"yours",
                                                        L"result", L"Theirs", L"Base"};
        for (size_t i = 0; i < texts.size(); ++i)
            t[i] = texts[i];
        CQxLauncher::Launch launch;
        error.clear();
        const bool composed = launcher.Compose(row.mode, 0, t, launch, &error);
        EXPECT_EQ(composed, !row.expected.empty()) << Utf8FromWide(error);
        if (composed)
            EXPECT_EQ(launch.argv, row.expected);
        else if (row.mode == 1)
        {
            EXPECT_EQ(error, L"[no diff program: meld, kdiff3, kompare, diffuse]");
            // Starts as false, so the true below must come from RunApp.
            bool none = false;
            EXPECT_FALSE(launcher.RunApp(1, 0, nullptr, 0, nullptr, &error, t, &none));
            EXPECT_TRUE(none) << "the caller is told to show the diff itself";
        }
        else
            EXPECT_EQ(error, L"[no merge program QuorlMrg.exe: meld, kdiff3]");
    }
    // Any other failure is no reason to show the diff as text.
    setenv("PATH", savedPath.c_str(), 1);
    s.m_DiffAppInternal = 0;
    s.m_DiffApp.Set(L"/nonexistent/dir/tool");
    // Starts as true this time, which shows that RunApp also clears the flag when the failure is
    // of another kind.
    bool none = true;
    CQxLauncher::Texts t;
    t[0] = L"a";
    t[1] = L"b";
    EXPECT_FALSE(launcher.RunApp(1, 0, nullptr, 0, nullptr, &error, t, &none));
    EXPECT_FALSE(none);
}
