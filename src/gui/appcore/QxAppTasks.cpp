#include "QxAppTasks.h"

#include <mutex>

namespace
{
std::mutex s_StarterLock;
AppTaskStarter s_Starter;
} // namespace

void SetAppTaskStarter(AppTaskStarter starter)
{
    std::lock_guard<std::mutex> hold(s_StarterLock);
    s_Starter = std::move(starter);
}

bool StartAppTask(AppTaskWork work)
{
    AppTaskStarter starter;
    {
        std::lock_guard<std::mutex> hold(s_StarterLock);
        starter = s_Starter;
    }
    // Called outside the lock: the starter may run the work at once.
    return starter && starter(std::move(work));
}
