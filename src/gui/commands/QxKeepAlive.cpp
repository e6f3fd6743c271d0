/*
 * Polls the quit state first, then the cancel flag; lacking both, it answers 1.
 */
#include "QxKeepAlive.h"

#include "CQxAppState.h"

std::atomic<int> g_commandDelay{0};

int QxKeepAlive::IsAlive()
{
    CQxAppState* app = GetAppState();
    if (app && app->m_ServerState.IsQuitting()) return 0;
    return m_pCancel && m_pCancel->load() ? 0 : 1;
}
