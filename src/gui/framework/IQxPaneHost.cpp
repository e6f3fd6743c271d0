/*
 * Keeps the current pane host in one atomic pointer; clearing swaps in null only on a match.
 */
#include "IQxPaneHost.h"

#include <atomic>

namespace
{
std::atomic<IQxPaneHost*> s_pHost{nullptr};
}

IQxPaneHost* QxPaneHost()
{
    return s_pHost.load();
}

void SetQxPaneHost(IQxPaneHost* host)
{
    s_pHost.store(host);
}

void ClearQxPaneHost(IQxPaneHost* host)
{
    s_pHost.compare_exchange_strong(host, nullptr);
}
