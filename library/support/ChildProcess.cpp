/*
 * Starts one child at a time and holds its pid from a successful start until it has been waited
 * for; Execute joins the two steps.
 */
#include "ChildProcess.h"

#include <cerrno>

#include "ProcessSpawn.h"

void ChildProcess::AddSystemError(Error* e, const char* operation, const StrPtr& arg, int err)
{
    errno = err;
    e->AddSysError(operation, arg);
}

bool ChildProcess::Start(const std::vector<std::string>& args, int in, int out, int err,
                         bool newSession, const StrPtr& shown, Error* e)
{
    // Overwriting pid would lose a child still held, so this blocks until that one ends.
    WaitExit();
    platform::SpawnIo io;
    io.in = in;
    io.out = out;
    io.err = err;
    io.newSession = newSession;
    pid_t started = -1;
    if (int rc = platform::SpawnProcess(args, io, started))
    {
        AddSystemError(e, "Execution Failed", shown, rc);
        return false;
    }
    pid = started;
    return true;
}

int ChildProcess::Execute(const CommandLine& command, Error* e)
{
    if (!Start(command.Args(), -1, -1, -1, false, command.Text(), e)) return -1;
    return WaitExit();
}

int ChildProcess::WaitExit()
{
    if (pid <= 0) return 0;
    int code = platform::WaitProcess(pid);
    // Makes a repeated call, such as the destructor's, return 0 instead of waiting on a pid the
    // system may have reused.
    pid = -1;
    return code;
}
