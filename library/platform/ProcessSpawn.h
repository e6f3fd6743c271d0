// ProcessSpawn: starting programs without a shell. A program gets an
// argv vector (posix_spawnp), so no byte of an argument can change what
// runs; a command line kept as one string is split by the Windows
// C-runtime rules that the stored command lines were written for.
//
// Children start with an empty signal mask and the default handling of
// SIGINT, SIGTERM, SIGHUP and SIGPIPE: the program blocks the first
// three in every thread (its clean-up thread waits for them) and may
// ignore SIGPIPE, and neither is meant for the programs it runs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform
{
// The C-runtime rules: blanks and tabs separate arguments outside double
// quotes; 2n backslashes before a quote give n backslashes and the quote
// opens or closes a quoted part, 2n+1 give n and a literal quote; inside
// a quoted part "" is a literal quote; other backslashes are literal;
// "" alone is an empty argument. With startsWithProgram the first
// argument follows the program-name rule: quotes group, backslashes are
// always literal.
std::vector<std::string> SplitCommandLine(const std::string& text, bool startsWithProgram = true);

// The argument as SplitCommandLine reads it back (for any argument but
// the program): wrapped in quotes when it is empty or has a blank, tab or
// quote (always, with alwaysQuote), quotes and the backslashes before
// them escaped.
std::string QuoteArgument(const std::string& arg, bool alwaysQuote = false);

// What a child's standard handles are: a descriptor to give it, or -1
// for the caller's own. newSession starts it in a session of its own,
// away from the caller's terminal.
struct SpawnIo
{
    int in = -1;
    int out = -1;
    int err = -1;
    bool newSession = false;
    // "NAME=value" entries that replace (or add to) the caller's
    // environment in the child only; null keeps the caller's as it is.
    const std::vector<std::string>* environment = nullptr;
    // The child's working directory; null or empty keeps the caller's.
    const std::string* directory = nullptr;
};

// Starts argv[0] (looked up on PATH unless it holds a '/') with the
// caller's environment and directory. 0 and the pid, or the errno value
// of the failure, also when the program cannot be executed. EINVAL for an
// empty argv or an argument holding a NUL byte.
int SpawnProcess(const std::vector<std::string>& argv, const SpawnIo& io, pid_t& pid);

// Waits without limit: the exit status, 128 + the signal for a child a
// signal ended, -1 when the wait fails.
int WaitProcess(pid_t pid);

// A pipe whose both ends are close-on-exec: 0 or the errno value.
int MakePipe(int fds[2]);

// Feeds data to a child's input and collects its output at the same
// time, so that neither side can block the other, however much each
// side writes. The input is closed once written (at once when data is
// empty) or when writing fails; output goes to sink until its end.
// Both descriptors are closed and set to -1. A child that stops reading
// ends the writing with EPIPE, never with SIGPIPE.
struct ExchangeResult
{
    int writeError = 0;
    int readError = 0;
};
ExchangeResult ExchangeWithChild(int& inFd, const char* data, size_t size, int& outFd,
                                 const std::function<void(const char*, size_t)>& sink);

// Closes fd when it is open and sets it to -1.
void CloseDescriptor(int& fd);
} // namespace platform
