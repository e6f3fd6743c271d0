// SignalCleanup: the process-wide list of clean-up actions run when the
// program is interrupted (SIGINT, SIGTERM or SIGHUP): temporary files are
// deleted, the console's echo is restored, pending output is flushed.
//
// Install blocks the three signals in the calling thread and starts one
// thread that waits for them with sigwait. Threads inherit the blocked
// mask, so Install must run at the top of main, before any other thread
// is started; then no signal handler ever runs and the callbacks run on
// that waiting thread, where any function may be called. After the
// callbacks the process ends with exit code -1 (255).
//
// Callbacks run newest first, under the list's mutex. A callback may call
// Add or Remove; its own entry is already off the list when it runs.
#pragma once

#include <atomic>
#include <csignal>
#include <mutex>

class SignalCleanup
{
public:
    using Callback = void (*)(void* object);

    // The one instance. It is never destroyed, so that a signal during
    // exit still finds it.
    static SignalCleanup& Global();

    void Add(Callback callback, void* object);
    // Removes the first entry whose object is the given one.
    void Remove(void* object);

    // SIGINT is ignored from now on; SIGTERM and SIGHUP still clean up.
    void IgnoreInterrupt();
    // SIGINT is ignored between a hold and its release (they nest): a
    // child program that has the terminal takes the Ctrl-C itself.
    void HoldInterrupt();
    void ReleaseInterrupt();
    // Takes over each of the three signals whose disposition is the
    // default or "ignore"; a signal that already has a handler of the
    // program keeps it (remembered, not replaced). Later calls do nothing.
    void Install();
    // Registered clean-ups no longer run on a signal (the process still
    // ends); used when temporary files are to be kept.
    void Disable() { disabled.store(true, std::memory_order_relaxed); }

    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;

private:
    struct Entry
    {
        Callback callback;
        void* object;
        Entry* next;
    };

    SignalCleanup() = default;
    ~SignalCleanup() = delete;

    void Wait(sigset_t set);
    void RunAll();

    Entry* entries = nullptr;
    std::recursive_mutex mutex;

    std::mutex installMutex;
    bool installed = false;
    sigset_t caught{};
    // The handlers that were there before Install, indexed by signal.
    struct sigaction previous[3]{};
    std::atomic<bool> ignoreInterrupt{false};
    std::atomic<int> interruptHolds{0};
    // SIGINT's disposition before the first hold, when the hold had to
    // change it.
    struct sigaction heldPrevious
    {
    };
    bool heldChanged = false;
    std::atomic<bool> disabled{false};
};
