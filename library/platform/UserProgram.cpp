/*
 * Starts programs for the user without waiting for them, and runs short queries whose output it
 * collects. Both first take a copy of the hooks under g_lock, and an installed hook replaces the
 * real work entirely. OpenWithDesktop goes through StartUserProgram, so the start hook covers it
 * too.
 */
#include "UserProgram.h"

#include "ChildReaper.h"
#include "ProcessSpawn.h"

#include <mutex>

namespace platform
{
namespace
{
std::mutex g_lock;
UserProgramHooks g_hooks;

// Returns a copy so that a hook runs with the lock released and may itself call
// SetUserProgramHooks without deadlock.
UserProgramHooks Hooks()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_hooks;
}
} // namespace

void SetUserProgramHooks(UserProgramHooks hooks)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_hooks = std::move(hooks);
}

int StartUserProgram(const UserProgram& program)
{
    if (UserProgramHooks hooks = Hooks(); hooks.start) return hooks.start(program);
    SpawnIo io;
    io.newSession = true;
    if (!program.environment.empty()) io.environment = &program.environment;
    if (!program.directory.empty()) io.directory = &program.directory;
    pid_t pid = 0;
    const int code = SpawnProcess(program.argv, io, pid);
    if (code == 0) ReapChild(pid);
    return code;
}

int OpenWithDesktop(const std::string& target)
{
    UserProgram program;
    program.argv = {"xdg-open", target};
    return StartUserProgram(program);
}

std::string QueryDesktop(const std::vector<std::string>& argv)
{
    if (UserProgramHooks hooks = Hooks(); hooks.query) return hooks.query(argv);
    int out[2];
    if (MakePipe(out) != 0) return {};
    SpawnIo io;
    io.out = out[1];
    pid_t pid = 0;
    const int code = SpawnProcess(argv, io, pid);
    // While the parent holds its copy of the write end, the read end cannot reach end of file.
    CloseDescriptor(out[1]);
    if (code != 0)
    {
        CloseDescriptor(out[0]);
        return {};
    }
    std::string text;
    int in = -1;
    // The size is tested before appending, so 4000 bytes held plus a piece of 1000 gives 5000;
    // later pieces are taken but dropped.
    ExchangeWithChild(in, nullptr, 0, out[0],
                      [&](const char* data, size_t size)
                      {
                          // An answer is one short line: the rest is not read into memory.
                          if (text.size() < 4096) text.append(data, size);
                      });
    if (WaitProcess(pid) != 0) return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '\t'))
        text.pop_back();
    return text;
}
} // namespace platform
