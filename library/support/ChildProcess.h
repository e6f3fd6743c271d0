// ChildProcess: a program started with the caller's environment and
// current directory, and waited for. Programs run from argument vectors,
// never through a shell.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "Error.h"

class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Waits for a child that is still running, so that none is left
    // behind unreaped.
    ~ChildProcess() { WaitExit(); }

    // Runs the command with the caller's standard input, output and
    // error and waits: its exit code, or -1 with "Execution Failed" in
    // e when it cannot be started.
    int Execute(const CommandLine& command, Error* e);

    // Waits without limit for the child: its exit status, 128 + the
    // signal that ended it, -1 when the wait fails, 0 when no child was
    // started (or it was waited for already).
    int WaitExit();

    bool Running() const { return pid > 0; }

    // Starts args with the given standard handles (-1 for the caller's);
    // shown is the command line for the message of a failure. A child
    // still held is waited for first.
    bool Start(const std::vector<std::string>& args, int in, int out, int err, bool newSession,
               const StrPtr& shown, Error* e);

    // Adds "%operation%: %arg%: %errmsg%" with the host's text for err.
    static void AddSystemError(Error* e, const char* operation, const StrPtr& arg, int err);

private:
    pid_t pid = -1;
};
