// CQxAutoResetEvent: a flag that one thread sets and another waits for;
// a wait that sees it clears it again. Broken waits (the program quits)
// answer false, and every later wait does so at once.
//
// A worker that waits for the user-interface thread (the interactive
// resolve) waits through CServerState::WaitBreakable, so that closing the
// main window never leaves it blocked.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class CQxAutoResetEvent
{
public:
    void Set();
    // True when the event was set; false when broken.
    bool Wait();
    // Also false when the time passes first.
    bool WaitFor(std::chrono::milliseconds timeout);
    void Break();
    bool IsBroken() const;

private:
    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Set = false;
    bool m_Broken = false;
};
