// CQxCommandRunner: the owner of every worker thread of the window
// program. It starts each asynchronous command's thread and each task's
// (work that is not a command: a function given a cancel flag, with a
// reply posted through the bus), knows which run, cancels them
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
// A command or task that throws ends its run with an error: the command
// replies as a failed one, the task's reply says kTaskFailed.
//
// Threads: Start, StartTask, Cancel and Stop may be called from any
// thread; the list is guarded by one mutex.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "MessageBus.h"

class CQxCommand;
class CServerState;

class CQxCommandRunner
{
public:
    // How a task ended: the reply's lParam.
    enum TaskEnd : intptr_t
    {
        kTaskDone = 0,
        kTaskCancelled = 1, // its cancel flag was raised while it ran
        kTaskFailed = 2,    // it threw; the payload is null
    };
    using TaskId = uint64_t; // 0 is no task
    using TaskWork = std::function<std::unique_ptr<guiplatform::MessagePayload>(
        const std::atomic<bool>& cancel)>;
    struct Task
    {
        // Runs on the worker; it should look at cancel between steps and
        // return soon once it is raised. What it returns goes with the
        // reply.
        TaskWork work;
        // The run's cancel flag, when another must see it too (a command
        // the work runs); otherwise the runner makes one.
        std::shared_ptr<std::atomic<bool>> cancel;
        // The reply: posted to target (when not 0) once work has
        // returned, with wParam as given and lParam a TaskEnd. A reply
        // whose target is gone is dropped with its payload; at quitting
        // none is sent.
        guiplatform::TargetId replyTarget = 0;
        uint32_t replyMsg = 0;
        uintptr_t wParam = 0;
        // A service runs as long as the program wants it (the listener
        // for other instances, a viewer's watcher): Running() does not
        // count it and CancelRunning (the user's Cancel) leaves it; its
        // own cancel and the stop at the end do reach it.
        bool service = false;
    };

    // The program's one runner.
    static CQxCommandRunner& Get();

    CQxCommandRunner() = default;
    ~CQxCommandRunner();
    CQxCommandRunner(const CQxCommandRunner&) = delete;
    CQxCommandRunner& operator=(const CQxCommandRunner&) = delete;

    // Starts the command's worker and takes the command. Once Stop has
    // begun, false is returned and the command stays the caller's.
    bool Start(CQxCommand* command);

    // The status line of a run that threw (the name empty for a task).
    static std::wstring FailureText(const std::wstring& name, const char* what);

    // Starts the task's worker; 0 (and nothing run) once Stop has begun.
    TaskId StartTask(Task task);
    bool IsTaskRunning(TaskId id) const;
    // Raises the task's cancel flag; false when it does not run.
    bool CancelTask(TaskId id);

    // Workers (commands and tasks) that have not handed on their reply.
    size_t Running() const;
    bool IsRunning(const CQxCommand* command) const;

    // The connection of the given running command answers "not alive"
    // from now on; false when it does not run. Another command, and one
    // started later, are not touched.
    bool Cancel(const CQxCommand* command);
    // Cancels every command and task running now; the count.
    size_t CancelRunning();
    // The command hands its reply on now: from here it no longer runs
    // for the queries and cancels above, though its worker still ends.
    void NoteHandedOn(const CQxCommand* command);
    // The reply handed on from this worker is posted: Running() no
    // longer counts its run.
    void NoteReplyPosted();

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
        TaskId task = 0;
        std::shared_ptr<std::atomic<bool>> cancel;
        bool done = false;
        // The reply is handed on (or about to be): not running any more
        // for the queries and cancels.
        bool handedOn = false;
        // The reply is in the window's queue: from here whoever waits for
        // no run at all finds the reply pending instead, with no moment
        // between the two when both look finished.
        bool posted = false;
        bool service = false;
        std::thread thread;
    };

    void Worker(Run* run, CQxCommand* command);
    void TaskWorker(Run* run, Task task);
    // Marks the run finished.
    void Finish(Run* run);

    // With m_Lock held: joins the threads of finished runs.
    void ReapLocked(std::unique_lock<std::mutex>& hold);

    mutable std::mutex m_Lock;
    std::condition_variable m_Finished;
    std::list<Run> m_Runs;
    bool m_Stopping = false;
    TaskId m_NextTask = 1;
};
