/*
 * Splits and quotes command lines by the Windows C runtime's rules, starts child processes with
 * posix_spawnp, and feeds and drains them through pipes. A caller typically makes pipes with
 * MakePipe, hands the child's ends to SpawnProcess, closes its own copies of those, runs
 * ExchangeWithChild on the remaining ends and then collects the exit code with WaitProcess.
 * Failures come back as errno values, except from WaitProcess, which gives -1. Descriptors are
 * close-on-exec, so a child gets just those that were put on 0, 1 and 2.
 */
#include "ProcessSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform
{
namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Where the C runtime's program-name rule ends the first argument.
size_t SplitProgram(const std::string& text, size_t p, std::string& arg)
{
    bool quoted = false;
    for (; p < text.size(); ++p)
    {
        char c = text[p];
        if (c == '"')
            quoted = !quoted;
        else if (IsBlank(c) && !quoted)
            break;
        else
            arg += c;
    }
    return p;
}

size_t SplitArgument(const std::string& text, size_t p, std::string& arg)
{
    bool quoted = false;
    while (p < text.size())
    {
        // Backslashes are counted first because their meaning depends on what follows the run.
        // Before a quote each pair gives one backslash and an odd one left over makes the quote
        // literal: three backslashes and a quote give one backslash and a quote character.
        size_t slashes = 0;
        while (p < text.size() && text[p] == '\\')
        {
            ++slashes;
            ++p;
        }
        if (p < text.size() && text[p] == '"')
        {
            arg.append(slashes / 2, '\\');
            if (slashes % 2)
                arg += '"';
            else if (quoted && p + 1 < text.size() && text[p + 1] == '"')
            {
                // Inside quotes a doubled quote stands for one literal quote and the quoted part
                // goes on, so "a""b" gives a"b.
                arg += '"';
                ++p;
            }
            else
                quoted = !quoted;
            ++p;
            continue;
        }
        // A run that no quote follows is literal, so C:\\dir keeps both backslashes.
        arg.append(slashes, '\\');
        if (p == text.size() || (IsBlank(text[p]) && !quoted)) break;
        arg += text[p++];
    }
    return p;
}

// Descriptors below 3 are moved up first: dup2 onto itself would keep
// close-on-exec, and one handle's target could be another's source.
int Above2(int fd, std::vector<int>& made)
{
    // A negative descriptor passes through unchanged, meaning that the child inherits that stream.
    // Copies are recorded in made for the caller to close.
    if (fd < 0 || fd > 2) return fd;
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy >= 0) made.push_back(copy);
    return copy;
}

// Blocks SIGPIPE in this thread for the guard's life and discards one
// that our own writes raised meanwhile.
class SigpipeGuard
{
public:
    SigpipeGuard()
    {
        sigset_t pipeSet;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSet, &saved);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE that was pending before the guard is not ours, and the destructor must leave
        // it for its owner.
        wasPending = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeGuard()
    {
        // The signal has to be taken off before the old mask returns; otherwise unblocking would
        // deliver it, and its default action ends the process.
        if (raised && !wasPending)
        {
            sigset_t pipeSet;
            sigemptyset(&pipeSet);
            sigaddset(&pipeSet, SIGPIPE);
            struct timespec zero = {0, 0};
            while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR)
            {
            }
        }
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    }
    void Raised() { raised = true; }

private:
    sigset_t saved;
    bool wasPending = false;
    bool raised = false;
};
} // namespace

std::vector<std::string> SplitCommandLine(const std::string& text, bool startsWithProgram)
{
    std::vector<std::string> args;
    size_t p = 0;
    while (p < text.size() && IsBlank(text[p]))
        ++p;
    if (startsWithProgram && p < text.size())
    {
        std::string arg;
        p = SplitProgram(text, p, arg);
        args.push_back(arg);
    }
    // Skipping blanks before each argument means that runs of them make no empty arguments; an
    // empty one has to be written as "".
    for (;;)
    {
        while (p < text.size() && IsBlank(text[p]))
            ++p;
        if (p >= text.size()) break;
        std::string arg;
        p = SplitArgument(text, p, arg);
        args.push_back(arg);
    }
    return args;
}

std::string QuoteArgument(const std::string& arg, bool alwaysQuote)
{
    // An empty argument is quoted even without alwaysQuote, since it would vanish from the command
    // line otherwise.
    if (!alwaysQuote && !arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : arg)
    {
        if (c == '\\')
        {
            ++slashes;
            continue;
        }
        // Doubles the pending backslashes and adds one to escape the quote, the reverse of
        // SplitArgument: a\"b becomes "a\\\"b".
        if (c == '"')
            out.append(2 * slashes + 1, '\\');
        else
            out.append(slashes, '\\');
        slashes = 0;
        out += c;
    }
    // Before the closing quote every backslash is doubled.
    out.append(2 * slashes, '\\');
    out += '"';
    return out;
}

int SpawnProcess(const std::vector<std::string>& argv, const SpawnIo& io, pid_t& pid)
{
    if (argv.empty()) return EINVAL;
    std::vector<char*> args;
    for (const std::string& a : argv)
    {
        // The child receives C strings, so an embedded NUL would silently cut the argument short.
        if (a.find('\0') != std::string::npos) return EINVAL;
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    std::vector<int> made;
    const int given[3] = {io.in, io.out, io.err};
    int fds[3] = {-1, -1, -1};
    int rc = 0;
    for (int i = 0; i < 3 && !rc; ++i)
    {
        fds[i] = Above2(given[i], made);
        if (given[i] >= 0 && fds[i] < 0) rc = errno;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    for (int i = 0; i < 3 && !rc; ++i)
        if (fds[i] >= 0) rc = posix_spawn_file_actions_adddup2(&actions, fds[i], i);
    if (!rc && io.directory && !io.directory->empty())
        rc = posix_spawn_file_actions_addchdir_np(&actions, io.directory->c_str());

    sigset_t none, reset;
    sigemptyset(&none);
    sigemptyset(&reset);
    // Ignored signals and the signal mask survive exec. Without this reset a child would inherit a
    // parent's ignored SIGPIPE or blocked signals.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&reset, sig);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (io.newSession) flags |= POSIX_SPAWN_SETSID;
    if (!rc) rc = posix_spawnattr_setsigmask(&attr, &none);
    if (!rc) rc = posix_spawnattr_setsigdefault(&attr, &reset);
    if (!rc) rc = posix_spawnattr_setflags(&attr, flags);
    // The child's own environment: the caller's, with the given names
    // replaced, so that a secret for the child never lands in ours.
    std::vector<char*> env;
    if (io.environment)
    {
        for (char** v = environ; *v; ++v)
        {
            bool replaced = false;
            for (const std::string& set : *io.environment)
            {
                size_t eq = set.find('=');
                // The comparison includes the '=', so setting PATH replaces PATH=... but leaves
                // PATHS=... alone.
                if (eq != std::string::npos && !strncmp(*v, set.c_str(), eq + 1)) replaced = true;
            }
            if (!replaced) env.push_back(*v);
        }
        for (const std::string& set : *io.environment)
            env.push_back(const_cast<char*>(set.c_str()));
        env.push_back(nullptr);
    }
    if (!rc)
        rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(),
                          io.environment ? env.data() : environ);

    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : made)
        close(fd);
    return rc;
}

int WaitProcess(pid_t pid)
{
    int status = 0;
    for (;;)
    {
        if (waitpid(pid, &status, 0) == pid) break;
        if (errno != EINTR) return -1;
    }
    // A child killed by a signal is reported as shells do it: SIGKILL, 9, gives 137.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int MakePipe(int fds[2])
{
    return pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
}

void CloseDescriptor(int& fd)
{
    if (fd >= 0) close(fd);
    // Marking the descriptor closed makes a second call harmless, which the final closes of
    // ExchangeWithChild rely on.
    fd = -1;
}

ExchangeResult ExchangeWithChild(int& inFd, const char* data, size_t size, int& outFd,
                                 const std::function<void(const char*, size_t)>& sink)
{
    ExchangeResult result;
    SigpipeGuard guard;
    size_t written = 0;
    // With nothing to send, the input is closed at once so that the child sees its end.
    if (inFd >= 0 && size == 0) CloseDescriptor(inFd);
    // A blocking write of much data could stall while the child itself waits for us to drain its
    // full output pipe, and neither would move again.
    if (inFd >= 0) fcntl(inFd, F_SETFL, fcntl(inFd, F_GETFL) | O_NONBLOCK);

    char buffer[65536];
    while (outFd >= 0)
    {
        struct pollfd polls[2];
        int n = 0;
        int outAt = n++;
        polls[outAt] = {outFd, POLLIN, 0};
        int inAt = -1;
        if (inFd >= 0)
        {
            inAt = n++;
            polls[inAt] = {inFd, POLLOUT, 0};
        }
        if (poll(polls, nfds_t(n), -1) < 0)
        {
            if (errno == EINTR) continue;
            result.readError = errno;
            break;
        }
        // Any event counts, not just POLLOUT: when the child has closed its input poll reports an
        // error, and the write then fetches the reason.
        if (inAt >= 0 && polls[inAt].revents)
        {
            ssize_t w = write(inFd, data + written, size - written);
            if (w >= 0)
                written += size_t(w);
            else if (errno != EAGAIN && errno != EINTR)
            {
                result.writeError = errno;
                if (errno == EPIPE) guard.Raised();
            }
            // Closing tells the child that the input is complete. After a write error the loop
            // still goes on reading, since the child may have output left.
            if (result.writeError || written == size) CloseDescriptor(inFd);
        }
        if (polls[outAt].revents)
        {
            ssize_t r = read(outFd, buffer, sizeof buffer);
            if (r > 0)
                sink(buffer, size_t(r));
            else if (r == 0)
                CloseDescriptor(outFd);
            else if (errno != EAGAIN && errno != EINTR)
            {
                result.readError = errno;
                break;
            }
        }
    }
    // The output has ended (or failed): whatever input is left has no
    // reader that answers.
    CloseDescriptor(inFd);
    CloseDescriptor(outFd);
    return result;
}
} // namespace platform
