// CQxCommandRunner: the owner of every command worker. It starts each
// asynchronous command's thread, knows which commands run, cancels them
// one by one, and at the program's exit raises the server state's
// quitting flag, cancels every worker and joins them within a bounded
// time, so that none outlives the application state it reads.
//
// Ownership: Start takes the command (one it refuses stays the
// caller's). Its worker owns it while
// ExecCommand runs; ExecCommand hands it on (to the reply target through
// the bus) or deletes it. The runner never touches a command after its
// worker began: what it keeps of a run is the thread, the run's cancel
// flag (shared with the command's keep-alive) and the command's address,
// used only to tell runs apart.
//
// Threads: Start, Cancel and Stop may be called from any thread; the
// list is guarded by one mutex.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class CQxCommand;
class CServerState;

class CQxCommandRunner
{
public:
    // The program's one runner.
    static CQxCommandRunner& Get();

    CQxCommandRunner() = default;
    ~CQxCommandRunner();
    CQxCommandRunner(const CQxCommandRunner&) = delete;
    CQxCommandRunner& operator=(const CQxCommandRunner&) = delete;

    // Starts the command's worker and takes the command. Once Stop has
    // begun, false is returned and the command stays the caller's.
    bool Start(CQxCommand* command);

    // Workers that have not finished their command.
    size_t Running() const;
    bool IsRunning(const CQxCommand* command) const;

    // The connection of the given running command answers "not alive"
    // from now on; false when it does not run. Another command, and one
    // started later, are not touched.
    bool Cancel(const CQxCommand* command);
    // Cancels every command running now; the count.
    size_t CancelRunning();

    // Raises the quitting flag, cancels every worker and waits up to
    // bound for all of them. Shut the message bus down first: a worker
    // waiting for the user-interface thread would otherwise wait for
    // the caller. True when none runs any more (every thread
    // joined); false when some did not end in time: those threads are
    // left running and the caller must not destroy what they use.
    bool Stop(CServerState& state, std::chrono::milliseconds bound);
    // Takes commands again after a Stop (tests).
    void Reopen();

private:
    struct Run
    {
        const CQxCommand* command = nullptr;
        std::shared_ptr<std::atomic<bool>> cancel;
        bool done = false;
        std::thread thread;
    };

    void Worker(Run* run, CQxCommand* command);
    // With m_Lock held: joins the threads of finished runs.
    void ReapLocked(std::unique_lock<std::mutex>& hold);

    mutable std::mutex m_Lock;
    std::condition_variable m_Finished;
    std::list<Run> m_Runs;
    bool m_Stopping = false;
};
