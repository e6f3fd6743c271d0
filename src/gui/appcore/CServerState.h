// CServerState: what the program knows about the connected server, the
// password handshake between commands, and the server lock with its
// queue of waiting commands.
//
// The lock is a token, not a mutex that threads block on: taking it
// succeeds at once with a new key or fails; commands that may wait are
// queued and started by whoever gives the lock back. Keys are 1, 2, 3 ...
// in the order they are handed out, and only the key that is out frees
// the lock.
//
// Threads: every flag is read and written by workers and the UI thread
// alike, so each is atomic (readers tolerate a value that is a moment
// old). The busy flag, the key counter and the queue change only under
// the recursive server-lock mutex; the busy flag may be read without it.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

class CQxAutoResetEvent;

// What the queue needs of a waiting command: a key, then its thread.
class CQxQueuedCommand
{
public:
    virtual void SetServerKey(int key) = 0;
    // Starts the command's worker; it must not wait for the server lock.
    virtual void StartThread() = 0;

protected:
    ~CQxQueuedCommand() = default;
};

class CServerState
{
public:
    CServerState();
    CServerState(const CServerState&) = delete;
    CServerState& operator=(const CServerState&) = delete;

    // Key out (0 on failure); false when the lock is taken. Nothing is
    // queued on failure.
    bool GetServerLock(int& key);
    // Frees the lock when key is the one that is out, then starts the
    // oldest queued command with a fresh key. Any other key (a stale one,
    // 0, or the lock already free) changes nothing and is traced. The key
    // is set to 0 either way.
    void ReleaseServerLock(int& key);
    // Appends the command; starts it at once with a fresh key when the
    // lock is free. The queue does not own the command.
    void QueueCommand(CQxQueuedCommand* command);
    // Takes a queued command out again (its owner is deleting it); false
    // when it was not waiting.
    bool RemoveQueued(CQxQueuedCommand* command);
    size_t QueuedCount() const;
    // Releases refused because their key was not the one out.
    int StaleReleases() const { return m_StaleReleases.load(std::memory_order_relaxed); }
    // The last key handed out.
    int KeyCounter() const;

    // Sets the quitting flag and breaks every wait of an auto-reset event
    // made through WaitBreakable.
    void SetQuitting();
    // Clears server level, security level, quitting and case flag.
    void Clear();

    bool IsBusy() const { return m_Busy.load(std::memory_order_relaxed); }
    bool IsQuitting() const { return m_Quitting.load(std::memory_order_relaxed); }

    // For a synchronous command's login or sent message while the lock
    // is out on the caller's behalf (the caller holds no key).
    void SetBusyFlag(bool busy) { m_Busy.store(busy, std::memory_order_relaxed); }

    // Waits on the event until it is set (true) or the program quits
    // (false); a wait begun after quitting returns false at once.
    bool WaitBreakable(CQxAutoResetEvent& event);

    std::atomic<int> m_ServerLevel{0};
    std::atomic<int> m_SecurityLevel{0};
    std::atomic<bool> m_NoCase{false};
    std::atomic<bool> m_UnicodeMode{true};
    std::atomic<bool> m_NeedPassword{false};
    std::atomic<bool> m_PasswordChanged{false};
    std::atomic<bool> m_PasswordNotAllowed{false};

private:
    // With m_Lock held.
    void StartNextQueued();

    mutable std::recursive_mutex m_Lock;
    std::atomic<bool> m_Busy{false};
    std::atomic<bool> m_Quitting{false};
    int m_KeyCounter = 0;
    std::deque<CQxQueuedCommand*> m_Queue;
    std::atomic<int> m_StaleReleases{0};

    std::mutex m_WaitLock;
    std::vector<CQxAutoResetEvent*> m_Waiting;
};
