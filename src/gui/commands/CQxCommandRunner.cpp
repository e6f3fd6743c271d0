/*
 * Runs each command or task on a thread of its own and keeps one list entry for it. Start and
 * StartTask add the entry and launch the worker; under m_Lock the entry is then marked handed on,
 * posted and finally done, and the next start or Stop joins it. Workers hold plain pointers to
 * their entries, which stay valid because a std::list does not move its elements and a running
 * entry is not erased.
 */
#include "CQxCommandRunner.h"

#include <exception>
#include <string>
#include <vector>

#include "CQxCommand.h"
#include "CServerState.h"
#include "QxAppServices.h"
#include "QxKeepAlive.h"
#include "QxResourceIds.h"

namespace
{
// The run of the worker on this thread, for the reply's posted note.
thread_local const void* t_CurrentRun = nullptr;

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

CQxCommandRunner& CQxCommandRunner::Get()
{
    static CQxCommandRunner runner;
    return runner;
}

CQxCommandRunner::~CQxCommandRunner()
{
    // A thread still running at process end is left to the exit; one
    // that finished is joined.
    std::unique_lock<std::mutex> hold(m_Lock);
    ReapLocked(hold);
    // Destroying a std::thread that is still joinable would call std::terminate, so it is detached
    // first.
    for (Run& run : m_Runs)
        if (run.thread.joinable()) run.thread.detach();
}

bool CQxCommandRunner::Start(CQxCommand* command)
{
    std::unique_lock<std::mutex> hold(m_Lock);
    ReapLocked(hold);
    // Read after the reap, which lets go of the lock for a while: Stop may have begun in between.
    if (m_Stopping) return false;
    Run& run = m_Runs.emplace_back();
    run.command = command;
    run.cancel = std::make_shared<std::atomic<bool>>(false);
    command->SetCancelFlag(run.cancel);
    // The lock is held until the thread object is stored. The worker needs it in Finish, so its
    // run cannot be reaped before that.
    run.thread = std::thread(&CQxCommandRunner::Worker, this, &run, command);
    hold.unlock();
    // A negative delay holds up the caller, a positive one the new worker: -200 sleeps 200 ms
    // here, after the start and with the lock free.
    int delay = g_commandDelay.load(std::memory_order_relaxed);
    if (delay < 0) SleepMs(-delay);
    return true;
}

void CQxCommandRunner::Worker(Run* run, CQxCommand* command)
{
    int delay = g_commandDelay.load(std::memory_order_relaxed);
    if (delay > 0) SleepMs(delay);
    t_CurrentRun = run;
    // From here on the command is the run's; ExecCommand hands it on or
    // deletes it, and it is not touched afterwards. It hands itself on
    // only as its last step, so a throw leaves it here still.
    try
    {
        command->ExecCommand();
    }
    catch (const std::exception& e)
    {
        command->FailRun(FailureText(command->GetName(), e.what()));
    }
    catch (...)
    {
        command->FailRun(FailureText(command->GetName(), ""));
    }
    t_CurrentRun = nullptr;
    Finish(run);
}

CQxCommandRunner::TaskId CQxCommandRunner::StartTask(Task task)
{
    std::unique_lock<std::mutex> hold(m_Lock);
    ReapLocked(hold);
    if (m_Stopping || !task.work) return 0;
    Run& run = m_Runs.emplace_back();
    run.task = m_NextTask++;
    run.service = task.service;
    run.cancel = task.cancel ? task.cancel : std::make_shared<std::atomic<bool>>(false);
    task.cancel.reset();
    run.thread = std::thread(&CQxCommandRunner::TaskWorker, this, &run, std::move(task));
    return run.task;
}

void CQxCommandRunner::TaskWorker(Run* run, Task task)
{
    // The flag stays alive with the run; the run is not erased before
    // Finish.
    const std::atomic<bool>& cancel = *run->cancel;
    std::unique_ptr<guiplatform::MessagePayload> payload;
    TaskEnd end = kTaskDone;
    try
    {
        payload = task.work(cancel);
        // A raised flag decides the end even if the work ran to completion; what it returned is
        // still sent.
        if (cancel.load()) end = kTaskCancelled;
    }
    catch (const std::exception& e)
    {
        payload.reset();
        end = kTaskFailed;
        PostStatusMsg(FailureText(L"", e.what()), kStatusError);
    }
    catch (...)
    {
        payload.reset();
        end = kTaskFailed;
        PostStatusMsg(FailureText(L"", ""), kStatusError);
    }
    // The work may hold what its creator gave it: it goes before the
    // reply, which may free that.
    task.work = nullptr;
    {
        // Marked before the post, so that whoever handles the reply already finds the task no
        // longer running.
        std::lock_guard<std::mutex> hold(m_Lock);
        run->handedOn = true;
    }
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    if (bus && task.replyTarget && !QxServerState().IsQuitting())
        bus->Post(task.replyTarget, task.replyMsg, task.wParam, end, std::move(payload));
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        run->posted = true;
    }
    // A payload still held here goes before Finish, because Stop may return as soon as the run is
    // done.
    payload.reset();
    Finish(run);
}

// The last step of both workers: once the lock is released a reap may erase the run, so it must
// not be touched afterwards.
void CQxCommandRunner::Finish(Run* run)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    run->done = true;
    run->command = nullptr;
    m_Finished.notify_all();
}

std::wstring CQxCommandRunner::FailureText(const std::wstring& name, const char* what)
{
    std::wstring detail;
    // Bytes outside ASCII become one '?' each, so a two-byte UTF-8 letter gives two. A null text
    // leaves the detail empty.
    for (const char* p = what; p && *p; ++p)
        detail += static_cast<unsigned char>(*p) < 0x80 ? static_cast<wchar_t>(*p) : L'?';
    if (name.empty()) return FormatStringResource(IDS_TASK_FAILED_INTERNAL, {detail});
    return FormatStringResource(IDS_COMMAND_FAILED_INTERNAL, {name, detail});
}

bool CQxCommandRunner::IsTaskRunning(TaskId id) const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    // Command runs keep task 0, so an id of 0 is refused instead of matching one of them.
    for (const Run& run : m_Runs)
        if (!run.done && !run.handedOn && id && run.task == id) return true;
    return false;
}

// True says that the flag was raised, not that the reply will be kTaskCancelled: the worker may
// have read the flag already.
bool CQxCommandRunner::CancelTask(TaskId id)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    for (Run& run : m_Runs)
        if (!run.done && !run.handedOn && id && run.task == id)
        {
            run.cancel->store(true);
            return true;
        }
    return false;
}

// The lock is released during the joins, so callers must not rely on what they read from the list
// before. A worker may get here through Start: its own run is not done, so it does not join
// itself.
void CQxCommandRunner::ReapLocked(std::unique_lock<std::mutex>& hold)
{
    std::vector<std::thread> finished;
    for (auto it = m_Runs.begin(); it != m_Runs.end();)
    {
        if (it->done)
        {
            // Moved out first, since erasing a run with a joinable thread would terminate the
            // program.
            finished.push_back(std::move(it->thread));
            it = m_Runs.erase(it);
        }
        else
            ++it;
    }
    // A finished worker only has to return; the lock is not held for it.
    hold.unlock();
    for (std::thread& t : finished)
        if (t.joinable()) t.join();
    hold.lock();
}

size_t CQxCommandRunner::Running() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    size_t n = 0;
    // A run handed on but not yet posted still counts. One command executing, one posted and one
    // service give 1.
    for (const Run& run : m_Runs)
        n += run.done || run.posted || run.service ? 0 : 1;
    return n;
}

bool CQxCommandRunner::IsRunning(const CQxCommand* command) const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    // Null is refused because task runs and handed-on commands have a null address.
    for (const Run& run : m_Runs)
        if (!run.done && command && run.command == command) return true;
    return false;
}

bool CQxCommandRunner::Cancel(const CQxCommand* command)
{
    // Every unfinished run at that address: a run whose command has just
    // been handed on ends by itself, so the flag costs it nothing.
    std::lock_guard<std::mutex> hold(m_Lock);
    bool found = false;
    for (Run& run : m_Runs)
        if (!run.done && command && run.command == command)
        {
            run.cancel->store(true);
            found = true;
        }
    return found;
}

size_t CQxCommandRunner::CancelRunning()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    size_t n = 0;
    for (Run& run : m_Runs)
        if (!run.done && !run.handedOn && !run.service)
        {
            run.cancel->store(true);
            ++n;
        }
    return n;
}

void CQxCommandRunner::NoteHandedOn(const CQxCommand* command)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    for (Run& run : m_Runs)
        if (!run.done && command && run.command == command)
        {
            // The address is dropped because a later command may be allocated at the same place
            // and must not be taken for this run.
            run.command = nullptr;
            run.handedOn = true;
        }
}

// Finds the run by its thread, not by its command, which may be gone by now. Outside a command
// worker t_CurrentRun is null and nothing matches.
void CQxCommandRunner::NoteReplyPosted()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    for (Run& run : m_Runs)
        if (&run == t_CurrentRun && run.handedOn) run.posted = true;
}

bool CQxCommandRunner::Stop(CServerState& state, std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> hold(m_Lock);
    // Start and StartTask test this under the same lock, so no run can enter the list after the
    // cancels below.
    m_Stopping = true;
    state.SetQuitting();
    for (Run& run : m_Runs)
        run.cancel->store(true);
    // The wait releases the lock, which Finish needs to mark its run done.
    bool all = m_Finished.wait_for(hold, bound,
                                   [&]
                                   {
                                       for (const Run& run : m_Runs)
                                           if (!run.done) return false;
                                       return true;
                                   });
    ReapLocked(hold);
    return all;
}

void CQxCommandRunner::Reopen()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Stopping = false;
}
