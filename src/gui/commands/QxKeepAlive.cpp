#include "QxKeepAlive.h"

#include "CQxAppState.h"

std::atomic<int> g_cancelCommand{0};
std::atomic<int> g_commandDelay{0};

int QxKeepAlive::IsAlive()
{
    CQxAppState* app = GetAppState();
    if (app && app->m_ServerState.IsQuitting())
        return 0;
    return g_cancelCommand.exchange(0, std::memory_order_relaxed) ? 0 : 1;
}
