// ChildReaper: the one reaper of the children the program starts and
// does not wait for itself (viewers, editors, tools, user programs). One
// thread, owned here, looks after every such child and reaps each as it
// ends, so that none lingers as a zombie; it is started with the first
// child and joined at the end of the process. A child still running then
// is left to the system, which reaps it after the program.
//
// Threads: any.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform
{
// Reaps the child when it ends; false (and nothing looks after it) once
// the reaper has stopped at the end of the process.
bool ReapChild(pid_t pid);
// Children handed over that have not ended yet.
size_t ChildrenToReap();
} // namespace platform
