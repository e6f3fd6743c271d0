// QxAppTasks: the application core's work beside the window thread (a
// launched program's watcher, the listener for other instances) runs on
// a thread the program owns, so that every thread ends with the program.
// The program installs the starter at start (the command runner's tasks);
// tests install a plain one. The core sits below the command layer and
// so cannot reach the runner itself.
#pragma once

#include <atomic>
#include <functional>

// The work gets a cancel flag that the owner raises when it stops; the
// work ends soon after it is raised.
using AppTaskWork = std::function<void(const std::atomic<bool>& cancel)>;
// False when the work was not started (then it never runs).
using AppTaskStarter = std::function<bool(AppTaskWork work)>;

// An empty starter removes it.
void SetAppTaskStarter(AppTaskStarter starter);
// Starts work through the installed starter; false without one, or when
// it refused.
bool StartAppTask(AppTaskWork work);
