/*
 * Hands out the server lock as numbered keys and runs waiting commands one after another. A
 * release passes the lock straight to the oldest queued command under the same mutex, so a caller
 * of GetServerLock cannot get in between. Separately, WaitBreakable registers events under
 * m_WaitLock so that SetQuitting can wake their waiters.
 */
#include "CServerState.h"

#include <algorithm>

#include "CQxAutoResetEvent.h"
#include "DebugTrace.h"

CServerState::CServerState()
{
    Clear();
}

bool CServerState::GetServerLock(int& key)
{
    key = 0;
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (m_Busy.load(std::memory_order_relaxed)) return false;
    key = ++m_KeyCounter;
    m_Busy.store(true, std::memory_order_relaxed);
    return true;
}

void CServerState::ReleaseServerLock(int& key)
{
    // The caller's variable is cleared even when the release is refused, so releasing twice
    // through it passes 0 the second time, and keys start at 1. With key 4 out, a late release of
    // 3 is ignored and 4 stays valid.
    int given = key;
    key = 0;
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (!m_Busy.load(std::memory_order_relaxed) || given != m_KeyCounter)
    {
        // A second release, or one from an operation whose key was
        // already given back: freeing the lock now would let two
        // operations talk to the server at once.
        m_StaleReleases.fetch_add(1, std::memory_order_relaxed);
        DebugTrace::Printf("server lock: release with stale key %d ignored (key out %d, %s)\n",
                           given, m_KeyCounter,
                           m_Busy.load(std::memory_order_relaxed) ? "busy" : "free");
        return;
    }
    m_Busy.store(false, std::memory_order_relaxed);
    StartNextQueued();
}

void CServerState::QueueCommand(CQxQueuedCommand* command)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // The command goes through the queue even when the lock is free, which keeps the order first
    // in, first out. Only the pointer is kept, so the owner must call RemoveQueued before deleting
    // a command that still waits.
    m_Queue.push_back(command);
    if (!m_Busy.load(std::memory_order_relaxed)) StartNextQueued();
}

bool CServerState::RemoveQueued(CQxQueuedCommand* command)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    auto it = std::find(m_Queue.begin(), m_Queue.end(), command);
    if (it == m_Queue.end()) return false;
    m_Queue.erase(it);
    return true;
}

size_t CServerState::QueuedCount() const
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return m_Queue.size();
}

int CServerState::KeyCounter() const
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return m_KeyCounter;
}

void CServerState::StartNextQueued()
{
    // The callers already hold this mutex; it is recursive, so locking again is allowed.
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (m_Queue.empty()) return;
    CQxQueuedCommand* next = m_Queue.front();
    m_Queue.pop_front();
    // Key and busy flag are set before the thread starts, so a worker that finishes quickly gives
    // back a key that is already the current one. With the counter at 7 the command gets 8.
    next->SetServerKey(++m_KeyCounter);
    m_Busy.store(true, std::memory_order_relaxed);
    next->StartThread();
}

void CServerState::SetQuitting()
{
    // Set before the lock is taken: a waiter already registered is broken by the loop, and one
    // that comes later sees the flag.
    m_Quitting.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(m_WaitLock);
    for (CQxAutoResetEvent* event : m_Waiting)
        event->Break();
}

// The password flags, the Unicode mode, the busy flag, the key counter and the queue keep their
// values.
void CServerState::Clear()
{
    m_ServerLevel.store(0, std::memory_order_relaxed);
    m_SecurityLevel.store(0, std::memory_order_relaxed);
    m_Quitting.store(false, std::memory_order_relaxed);
    m_NoCase.store(false, std::memory_order_relaxed);
}

bool CServerState::WaitBreakable(CQxAutoResetEvent& event)
{
    {
        std::lock_guard<std::mutex> hold(m_WaitLock);
        // Checked under the lock SetQuitting takes, so a quit cannot
        // slip in between the test and the registration.
        if (IsQuitting()) return false;
        m_Waiting.push_back(&event);
    }
    // Waits without m_WaitLock; holding it would keep SetQuitting from reaching the event to break
    // it.
    bool set = event.Wait();
    std::lock_guard<std::mutex> hold(m_WaitLock);
    // Taken off the list under the lock before returning, so the caller may destroy the event
    // afterwards.
    m_Waiting.erase(std::find(m_Waiting.begin(), m_Waiting.end(), &event));
    return set;
}
