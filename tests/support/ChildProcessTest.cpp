/*
 * Checks how argument lists become command text and back, then runs real programs to check what
 * comes out of them. The command-line tests start no process; they compare the text, the argument
 * list and the result of splitting the text again. The process tests need sh, cat, tr, printf and
 * true on the PATH. Execute and RunFilter run a command to its end and return its exit code, or -1
 * when it cannot start. Start instead hands the pipe ends to the caller, who writes, closes the
 * input, reads and then calls WaitExit.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ArgList.h"
#include "ChildProcess.h"
#include "ChildProcessIo.h"
#include "CommandLine.h"
#include "ProcessSpawn.h"

using Args = std::vector<std::string>;

namespace
{
// Appends each string in turn. A string that begins with a quote is taken as already quoted text
// and can yield several arguments, as a row of the first test shows; quotes further inside a
// string are escaped.
CommandLine Line(const Args& args)
{
    CommandLine line;
    for (const std::string& a : args)
        line.AppendArg(StrPtr(a.c_str(), int(a.size())));
    return line;
}

// Copies by length, so NUL bytes survive. The one-megabyte filter test depends on this, as its
// input begins with one.
std::string Text(const StrPtr& s)
{
    return std::string(s.Text(), size_t(s.Length()));
}

std::string Formatted(const Error& e)
{
    StrBuf buf;
    e.Format(buf);
    return Text(buf);
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so even a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}
} // namespace

TEST(CommandLineTest, ArgumentsAndTheirTextAlwaysAgree)
{
    struct Row
    {
        Args appended;
        const char* text;
        Args args;
    } rows[] = {
        {{"a b"}, "\"a b\"", {"a b"}},
        {{"prog", "x"}, "\"prog\" \"x\"", {"prog", "x"}},
        {{"\"C:\\Program Files\\t.exe\""},
         "\"C:\\Program Files\\t.exe\"",
         {"C:\\Program Files\\t.exe"}},
        {{"prog", "\"pre quoted\" two"},
         "\"prog\" \"pre quoted\" two",
         {"prog", "pre quoted", "two"}},
        // Quotes inside an argument no longer end it.
        {{"prog", "a\" \"b"}, "\"prog\" \"a\\\" \\\"b\"", {"prog", "a\" \"b"}},
        {{"prog", "C:\\dir\\"}, "\"prog\" \"C:\\dir\\\\\"", {"prog", "C:\\dir\\"}},
        {{"prog", ""}, "\"prog\" \"\"", {"prog", ""}},
    };
    for (const Row& r : rows)
    {
        CommandLine line = Line(r.appended);
        EXPECT_EQ(Text(line.Text()), r.text);
        EXPECT_EQ(line.Args(), r.args) << r.text;
        EXPECT_EQ(platform::SplitCommandLine(Text(line.Text())), r.args) << r.text;
    }
}

// The program name runs up to the first blank that is followed by -, / or +, which lets a path
// with blanks go unquoted. After that point each blank separates, so two blanks in a row produce
// an empty argument. Without an option the whole text is the program name.
TEST(CommandLineTest, WholeCommandsSplitAtTheFirstOption)
{
    struct Row
    {
        const char* command;
        Args args;
    } rows[] = {
        {"C:\\Program Files\\tool.exe -x a b", {"C:\\Program Files\\tool.exe", "-x", "a", "b"}},
        {"one two three", {"one two three"}},
        {"tool /x", {"tool", "/x"}},
        {"prog +5 file", {"prog", "+5", "file"}},
        {"vi -f  x", {"vi", "-f", "", "x"}},
        {"", {""}},
    };
    for (const Row& r : rows)
    {
        CommandLine line;
        line.AppendCommand(StrPtr(r.command));
        EXPECT_EQ(line.Args(), r.args) << r.command;
    }
    CommandLine line;
    line.AppendCommand(StrPtr("C:\\Program Files\\tool.exe -x a b"));
    EXPECT_EQ(Text(line.Text()), "\"C:\\Program Files\\tool.exe\" \"-x\" \"a\" \"b\"");
}

TEST(CommandLineTest, ArgListTextQuotesOnlyWhatNeedsIt)
{
    ArgList list;
    for (const char* a : {"prog", "a b", "c", "", "d\"e", "f\\"})
        list.Append(a);
    StrBuf text;
    list.CommandText(text);
    EXPECT_EQ(Text(text), "prog \"a b\" c \"\" \"d\\\"e\" f\\");
    EXPECT_EQ(list.Args(), (Args{"prog", "a b", "c", "", "d\"e", "f\\"}));
    EXPECT_EQ(platform::SplitCommandLine(Text(text)), list.Args());
}

// Death by a signal is reported as 128 plus the signal number, as a shell does: SIGTERM is 15 and
// gives 143, SIGHUP is 1 and gives 129. The value 200 shows that codes above 127 do not turn
// negative.
TEST(ChildProcessTest, ExitCodesSignalDeathsAndFailuresToStart)
{
    struct Row
    {
        const char* script;
        int code;
    } rows[] = {
        {"exit 0", 0},          {"exit 3", 3},         {"exit 200", 200},
        {"kill -TERM $$", 143}, {"kill -HUP $$", 129},
    };
    for (const Row& r : rows)
    {
        ChildProcess child;
        Error e;
        EXPECT_EQ(child.Execute(Line({"sh", "-c", r.script}), &e), r.code) << r.script;
        EXPECT_FALSE(e.Test());
        // Execute has already delivered the exit code, so a later wait returns 0 and does not
        // repeat it. The same holds for an object that never started anything.
        EXPECT_EQ(child.WaitExit(), 0);
    }

    ChildProcess never;
    EXPECT_EQ(never.WaitExit(), 0);

    ChildProcess missing;
    Error e;
    EXPECT_EQ(missing.Execute(Line({"no-such-program-quorl", "x"}), &e), -1);
    EXPECT_EQ(Formatted(e),
              "Execution Failed: \"no-such-program-quorl\" \"x\": No such file or directory");
    EXPECT_FALSE(missing.Running());
}

// cat writes while it is still reading, and a megabyte is more than a default pipe holds. Input
// and output have to be served together: sending everything first would leave both processes
// blocked on full pipes.
TEST(ChildProcessTest, FilterOfOneMegabyteComesBackByteEqual)
{
    std::string input(1 << 20, 0);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = char((i * 7919) >> 3);
    input.back() = 'x'; // no final line end to trim
    ChildProcessIo io;
    Error e;
    StrBuf output;
    int code = io.RunFilter(Line({"cat"}), StrPtr(input.data(), int(input.size())), output, &e);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(e.Test());
    ASSERT_EQ(size_t(output.Length()), input.size());
    // Compared as a bool so that a failure does not print two megabyte-long strings.
    EXPECT_TRUE(Text(output) == input);
}

// One final line end is removed, be it \n, \r\n or a lone \r, and earlier ones stay: a\n\n becomes
// a\n. Standard error arrives in the same output. A failing command that printed nothing gets a
// substitute message, while a successful one leaves the output empty.
TEST(ChildProcessTest, FilterResultsAndTheirEdges)
{
    struct Row
    {
        Args command;
        const char* input;
        int code;
        const char* output;
    } rows[] = {
        {{"sh", "-c", "exit 3"}, "", 3, "no error message"},
        {{"printf", "hi\\r\\n"}, "", 0, "hi"},
        {{"printf", "a\\n\\n"}, "", 0, "a\n"},
        {{"printf", "a\\r\\r"}, "", 0, "a\r"},
        {{"sh", "-c", "cat; echo oops >&2; exit 1"}, "in", 1, "inoops"},
        {{"tr", "a-z", "A-Z"}, "quiet\n", 0, "QUIET"},
        {{"sh", "-c", "exit 0"}, "", 0, ""},
    };
    for (const Row& r : rows)
    {
        ChildProcessIo io;
        Error e;
        StrBuf output;
        EXPECT_EQ(io.RunFilter(Line(r.command), StrPtr(r.input), output, &e), r.code)
            << r.command[0];
        EXPECT_EQ(Text(output), r.output) << r.command.back();
        EXPECT_FALSE(e.Test());
    }

    ChildProcessIo io;
    Error e;
    StrBuf output = "stale";
    EXPECT_EQ(io.RunFilter(Line({"no-such-program-quorl"}), StrPtr("x"), output, &e), -1);
    EXPECT_TRUE(e.Test());
}

// Once the child has closed its input, writing fails with a broken pipe, whose signal would by
// default end the test process. The failed write becomes a line ahead of the child's output and
// changes neither the exit code nor the error.
TEST(ChildProcessTest, FilterThatStopsReadingStillGivesItsOutput)
{
    // More than any pipe holds, to a child that never reads it.
    std::string input(4 << 20, 'y');
    ChildProcessIo io;
    Error e;
    StrBuf output;
    int code = io.RunFilter(Line({"sh", "-c", "exec 0<&-; echo done"}),
                            StrPtr(input.data(), int(input.size())), output, &e);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(e.Test());
    EXPECT_EQ(Text(output), "write: command: Broken pipe\ndone");
}

// kHidden alone sends the child's standard error into the output pipe. With kOwnErrors it stays
// out, so the text err is missing from what is read.
TEST(ChildProcessTest, PipesFollowTheStartFlags)
{
    struct Row
    {
        int flags;
        const char* seen;
    } rows[] = {
        {ChildProcessIo::kHidden, "abc|err\n"},
        {ChildProcessIo::kHidden | ChildProcessIo::kOwnErrors, "abc|"},
        {ChildProcessIo::kOwnErrors | 1, "abc|"}, // the command-pipe transport's mode 9
    };
    for (const Row& r : rows)
    {
        ArgList command;
        for (const char* a : {"sh", "-c", "cat; printf '|'; echo err >&2"})
            command.Append(a);
        ChildProcessIo io;
        Error e;
        int fds[2];
        io.Start(command, r.flags, fds, &e);
        ASSERT_FALSE(e.Test());
        ASSERT_GE(fds[0], 0);
        ASSERT_GE(fds[1], 0);
        ASSERT_EQ(write(fds[1], "abc", 3), 3);
        // cat ends only at end of file, so the input must be closed before the read loop;
        // otherwise both sides would wait forever. Writing first is no risk, as three bytes fit in
        // the pipe.
        io.CloseInput();
        std::string seen;
        char buf[256];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            seen.append(buf, size_t(n));
        EXPECT_EQ(seen, r.seen) << r.flags;
        EXPECT_EQ(io.WaitExit(), 0);
    }

    ChildProcessIo io;
    Error e;
    int fds[2];
    io.Start(Line({"true"}), ChildProcessIo::kNoOutput | ChildProcessIo::kHidden, fds, &e);
    EXPECT_EQ(fds[0], -1);
    EXPECT_GE(fds[1], 0);
    EXPECT_EQ(io.WaitExit(), 0);

    ChildProcessIo failed;
    // fds still holds an open descriptor number from the previous start, so the -1 in both places
    // proves that a failed start overwrites them.
    io.Start(Line({"no-such-program-quorl"}), ChildProcessIo::kHidden, fds, &e);
    EXPECT_EQ(fds[0], -1);
    EXPECT_EQ(fds[1], -1);
    EXPECT_TRUE(e.Test());
}

TEST(ChildProcessTest, ShellCharactersRunNothingElse)
{
    // The process id keeps test runs at the same time from sharing a marker.
    std::string dir =
        std::filesystem::temp_directory_path() / ("quorl-child-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string marker = dir + "/marker";
    // Each of these would create the marker if anything read it as shell
    // text.
    Args hostile = {
        "x; touch " + marker,
        "$(touch " + marker + ")",
        "`touch " + marker + "`",
        "| touch " + marker,
        "&& touch " + marker,
        "x\" ; touch " + marker + " ; \"y",
        "a\\\" & touch " + marker + " & \\\"b",
        "> " + marker,
    };
    for (const std::string& h : hostile)
    {
        ChildProcessIo io;
        Error e;
        StrBuf output;
        EXPECT_EQ(io.RunFilter(Line({"printf", "%s", h}), StrPtr(""), output, &e), 0) << h;
        EXPECT_EQ(Text(output), h);
        EXPECT_FALSE(Exists(marker)) << h;

        // As the program's own name: nothing by that name exists.
        ChildProcess child;
        Error e2;
        EXPECT_EQ(child.Execute(Line({h}), &e2), -1) << h;
        EXPECT_FALSE(Exists(marker)) << h;
    }
    // A whole command given as one text is split, never handed to a shell.
    CommandLine line;
    // Splits into printf, --, %s;touch and the marker path, so printf takes %s;touch as its format
    // and prints the path followed by ;touch. A shell would have ended the command at the
    // semicolon and created the marker.
    line.AppendCommand(StrPtr(("printf -- %s;touch " + marker).c_str()));
    ChildProcessIo io;
    Error e;
    StrBuf output;
    EXPECT_EQ(io.RunFilter(line, StrPtr(""), output, &e), 0);
    EXPECT_EQ(Text(output), marker + ";touch");
    EXPECT_FALSE(Exists(marker));
    std::filesystem::remove_all(dir);
}
