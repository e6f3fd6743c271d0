/*
 * Two flags under one mutex drive every wait: m_Set is used up by the wait that sees it, while
 * m_Broken, once set, stays. Several Set calls before a wait count as one.
 */
#include "CQxAutoResetEvent.h"

void CQxAutoResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Set = true;
    }
    // One is enough, since a single Set can satisfy only one wait.
    m_Changed.notify_one();
}

bool CQxAutoResetEvent::Wait()
{
    std::unique_lock<std::mutex> hold(m_Lock);
    m_Changed.wait(hold, [this] { return m_Set || m_Broken; });
    // Broken wins over set, even when both are true.
    if (m_Broken) return false;
    m_Set = false;
    return true;
}

bool CQxAutoResetEvent::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> hold(m_Lock);
    if (!m_Changed.wait_for(hold, timeout, [this] { return m_Set || m_Broken; }) || m_Broken)
        return false;
    m_Set = false;
    return true;
}

void CQxAutoResetEvent::Break()
{
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Broken = true;
    }
    // Every waiter must wake, because all of them have to give up.
    m_Changed.notify_all();
}

bool CQxAutoResetEvent::IsBroken() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Broken;
}
