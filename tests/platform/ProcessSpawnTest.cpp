/*
 * Covers starting child processes from end to end: splitting and quoting command lines, exit
 * codes, the signal state and descriptors a child starts with, and exchanging data over pipes.
 * Capture is the common path: it makes two pipes, spawns the child on them, feeds and drains it
 * with ExchangeWithChild, and then waits for the exit code. The signal test changes the mask and
 * handlers of the test process itself and restores them before it checks anything. The children
 * are ordinary tools such as sh, cat and ls, and the signal test also needs /proc.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessSpawn.h"

using namespace platform;
using Args = std::vector<std::string>;

namespace
{
// Runs argv with its output into a string; the exit code in *code.
std::string Capture(const Args& argv, int* code = nullptr, const std::string& input = "")
{
    int in[2], out[2];
    EXPECT_EQ(MakePipe(in), 0);
    EXPECT_EQ(MakePipe(out), 0);
    SpawnIo io;
    io.in = in[0];
    io.out = out[1];
    pid_t pid = -1;
    int rc = SpawnProcess(argv, io, pid);
    // The child has its own copies by now. If this process kept the write end of out, reading
    // would never reach the end.
    close(in[0]);
    close(out[1]);
    EXPECT_EQ(rc, 0) << argv[0];
    std::string text;
    ExchangeWithChild(in[1], input.data(), input.size(), out[0],
                      [&](const char* p, size_t n) { text.append(p, n); });
    // Waiting comes after the exchange, because a child blocked on a full pipe would never exit.
    // After a failed spawn there is no child to wait for.
    int status = rc ? -1 : WaitProcess(pid);
    if (code) *code = status;
    return text;
}

// The hexadecimal mask of one "Sig...:" line of /proc/<pid>/status.
unsigned long long MaskOf(const std::string& status, const std::string& field)
{
    size_t at = status.find(field + ":\t");
    // All bits set, so that a missing line fails the checks for clear bits instead of passing
    // them.
    if (at == std::string::npos) return ~0ull;
    // Skips the field name, the colon and the tab, then reads 16 hexadecimal digits, which is 64
    // signals.
    return std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16);
}
} // namespace

TEST(ProcessSpawnTest, CommandLinesSplitByTheCRuntimeRules)
{
    struct Row
    {
        const char* text;
        Args args;
    } rows[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a  ", {"prog", "a"}},
        {"", {}},
        {"\"C:\\Program Files\\x.exe\" -f", {"C:\\Program Files\\x.exe", "-f"}},
        // The program name: quotes group, backslashes stay.
        {"C:\\dir\\\"x y\" z", {"C:\\dir\\x y", "z"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},   // 2n+1 backslashes: n and a quote
        {"p a\\\\\"b c\"", {"p", "a\\b c"}}, // 2n backslashes: n, the quote groups
        {"p a\\b\\\\c", {"p", "a\\b\\\\c"}}, // no quote after them: literal
        {"p a\\", {"p", "a\\"}},
        {"p \"\" x", {"p", "", "x"}}, // empty arguments
        {"p \"\"", {"p", ""}},
        {"p \"a\"\"b\"", {"p", "a\"b"}}, // doubled quote inside quotes
        {"p \"\"\"\"", {"p", "\""}},
        {"p \"open ended", {"p", "open ended"}},
        {"p a\"b c\"d e", {"p", "ab cd", "e"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SplitCommandLine(r.text), r.args) << "[" << r.text << "]";
    // With false the first word is split like any other argument, so the backslash escapes the
    // quote. Read as a program name, the text would end its first word at that quote and keep the
    // backslash.
    EXPECT_EQ(SplitCommandLine("\"x\\\" y", false), (Args{"x\" y"}));
}

TEST(ProcessSpawnTest, QuotedArgumentsReadBackAsThemselves)
{
    Args nasty = {"",  "plain", "two words", "a\"b", "a\\",  "a\\\\\"", "\\\"",
                  " ", "\t",    "a b\\",     "\"",   "\"\"", "end\\\\", "x\\y\\\"z"};
    // Quoting has to survive a round trip in both modes: only where needed, and always. An empty
    // argument needs quotes in either, or it would vanish from the line.
    for (bool always : {false, true})
    {
        std::string line = "prog";
        for (const std::string& a : nasty)
            line += " " + QuoteArgument(a, always);
        Args expect = {"prog"};
        expect.insert(expect.end(), nasty.begin(), nasty.end());
        EXPECT_EQ(SplitCommandLine(line), expect) << line;
    }
    EXPECT_EQ(QuoteArgument("plain"), "plain");
    EXPECT_EQ(QuoteArgument("plain", true), "\"plain\"");
    // The last backslash is doubled; a single one would escape the closing quote.
    EXPECT_EQ(QuoteArgument("C:\\dir\\", true), "\"C:\\dir\\\\\"");
}

TEST(ProcessSpawnTest, ExitCodesAndSignalDeaths)
{
    // A death by signal is told as 128 plus its number, as shells do, so SIGTERM, 15, gives 143.
    struct Row
    {
        const char* script;
        int code;
    } rows[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -TERM $$", 128 + SIGTERM},
        {"kill -KILL $$", 128 + SIGKILL},
        {"kill -INT $$", 128 + SIGINT},
    };
    for (const Row& r : rows)
    {
        pid_t pid = -1;
        ASSERT_EQ(SpawnProcess({"sh", "-c", r.script}, {}, pid), 0);
        EXPECT_EQ(WaitProcess(pid), r.code) << r.script;
    }

    pid_t pid = -1;
    // A program that cannot be started is reported by SpawnProcess itself as an errno value, not
    // later as an exit code.
    EXPECT_EQ(SpawnProcess({"no-such-program-quorl"}, {}, pid), ENOENT);
    EXPECT_EQ(SpawnProcess({"/nonexistent/dir/prog"}, {}, pid), ENOENT);
    EXPECT_EQ(SpawnProcess({}, {}, pid), EINVAL);
    // Arguments reach a program as zero-terminated strings, so one with a zero byte inside is
    // refused rather than cut short.
    EXPECT_EQ(SpawnProcess({"echo", std::string("a\0b", 3)}, {}, pid), EINVAL);
}

TEST(ProcessSpawnTest, ChildrenGetAnEmptyMaskDefaultSignalsAndNoStrayDescriptors)
{
    // As the program runs: the interrupt signals blocked by the clean-up
    // thread's arrangement, SIGPIPE ignored.
    sigset_t block, saved;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&block, sig);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &saved), 0);
    struct sigaction ignore = {}, oldInt, oldPipe;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGPIPE, &ignore, &oldPipe);
    int made[2];
    ASSERT_EQ(MakePipe(made), 0);
    // Out of the way of the descriptors the child opens itself.
    int spare[2] = {fcntl(made[0], F_DUPFD_CLOEXEC, 100), fcntl(made[1], F_DUPFD_CLOEXEC, 100)};
    // Only the copies numbered 100 or higher stay open while the children run.
    close(made[0]);
    close(made[1]);

    // cat prints its own status, so the masks are those the child was started with, under the
    // blocked and ignored signals set above.
    std::string status = Capture({"cat", "/proc/self/status"});
    std::string fds = Capture({"ls", "/proc/self/fd"});

    close(spare[0]);
    close(spare[1]);
    // The handlers go back before the mask, so a signal that arrived while blocked meets the old
    // handling once it is let through.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);

    EXPECT_EQ(MaskOf(status, "SigBlk"), 0u) << status;
    unsigned long long ignored = MaskOf(status, "SigIgn");
    // Signal n is bit n - 1 of the mask: SIGPIPE, 13, is 0x1000.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        EXPECT_EQ(ignored & (1ull << (sig - 1)), 0u) << sig;
    // Our pipes stay ours (the parent's own pipe ends to the child too,
    // or it would never see the end of its input).
    std::istringstream list(fds);
    int seen = 0;
    for (std::string fd; list >> fd; ++seen)
    {
        EXPECT_NE(std::stoi(fd), spare[0]) << fds;
        EXPECT_NE(std::stoi(fd), spare[1]) << fds;
    }
    // At least the three standard descriptors must be listed; an empty listing would pass the loop
    // without checking anything.
    EXPECT_GE(seen, 3);
}

TEST(ProcessSpawnTest, ExchangeNeitherDeadlocksNorDiesOfSigpipe)
{
    // 3 MiB is far more than a pipe holds. cat writes back while it still reads, so sending
    // everything before reading would block both sides.
    std::string big(3 << 20, 'x');
    // Breaks up the run of equal bytes, zero bytes included, so that lost or swapped pieces show
    // up in the comparison.
    for (size_t i = 0; i < big.size(); i += 4093)
        big[i] = char(i);
    int code = -1;
    EXPECT_EQ(Capture({"cat"}, &code, big), big);
    EXPECT_EQ(code, 0);

    // A child that reads nothing: the writing ends with EPIPE, and this
    // process lives on with no SIGPIPE left pending.
    int in[2], out[2];
    ASSERT_EQ(MakePipe(in), 0);
    ASSERT_EQ(MakePipe(out), 0);
    SpawnIo io;
    io.in = in[0];
    io.out = out[1];
    pid_t pid = -1;
    // The shell closes its input at once. When this process closes in[0] as well, the pipe has no
    // reader left and writing fails.
    ASSERT_EQ(SpawnProcess({"sh", "-c", "exec 0<&-; echo gone"}, io, pid), 0);
    close(in[0]);
    close(out[1]);
    std::string text;
    ExchangeResult r = ExchangeWithChild(in[1], big.data(), big.size(), out[0],
                                         [&](const char* p, size_t n) { text.append(p, n); });
    EXPECT_EQ(WaitProcess(pid), 0);
    EXPECT_EQ(r.writeError, EPIPE);
    EXPECT_EQ(r.readError, 0);
    EXPECT_EQ(text, "gone\n");
    // The exchange leaves both ends at -1, which is why Capture does not close them itself.
    EXPECT_EQ(in[1], -1);
    EXPECT_EQ(out[0], -1);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}
