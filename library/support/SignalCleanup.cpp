#include "SignalCleanup.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace
{
constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

bool IsProgramHandler(const struct sigaction& action)
{
    if (action.sa_flags & SA_SIGINFO) return true;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}
} // namespace

SignalCleanup& SignalCleanup::Global()
{
    static SignalCleanup* instance = new SignalCleanup;
    return *instance;
}

void SignalCleanup::Add(Callback callback, void* object)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    entries = new Entry{callback, object, entries};
}

void SignalCleanup::Remove(void* object)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (Entry** link = &entries; *link; link = &(*link)->next)
    {
        if ((*link)->object == object)
        {
            Entry* gone = *link;
            *link = gone->next;
            delete gone;
            return;
        }
    }
}

void SignalCleanup::IgnoreInterrupt()
{
    std::lock_guard<std::mutex> lock(installMutex);
    ignoreInterrupt.store(true, std::memory_order_relaxed);
    // A SIGINT that the waiting thread takes is skipped there; one that
    // is not ours is ignored by the system.
    if (!installed || !sigismember(&caught, SIGINT)) signal(SIGINT, SIG_IGN);
}

void SignalCleanup::HoldInterrupt()
{
    std::lock_guard<std::mutex> lock(installMutex);
    if (interruptHolds.fetch_add(1, std::memory_order_relaxed) > 0) return;
    // Taken by the waiting thread, a SIGINT is skipped there; otherwise
    // the system ignores it for the while.
    heldChanged = !installed || !sigismember(&caught, SIGINT);
    if (heldChanged)
    {
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &heldPrevious);
    }
}

void SignalCleanup::ReleaseInterrupt()
{
    std::lock_guard<std::mutex> lock(installMutex);
    if (interruptHolds.load(std::memory_order_relaxed) <= 0 ||
        interruptHolds.fetch_sub(1, std::memory_order_relaxed) > 1)
        return;
    if (heldChanged && !ignoreInterrupt.load(std::memory_order_relaxed))
        sigaction(SIGINT, &heldPrevious, nullptr);
    heldChanged = false;
}

void SignalCleanup::Install()
{
    std::lock_guard<std::mutex> lock(installMutex);
    if (installed) return;
    installed = true;

    sigemptyset(&caught);
    for (int i = 0; i < 3; ++i)
    {
        int sig = kSignals[i];
        sigaction(sig, nullptr, &previous[i]);
        if (IsProgramHandler(previous[i])) continue;
        if (sig == SIGINT && ignoreInterrupt.load(std::memory_order_relaxed)) continue;
        // Back to the default, so that nothing in the system discards the
        // signal before the waiting thread has taken it.
        signal(sig, SIG_DFL);
        sigaddset(&caught, sig);
    }
    if (sigisemptyset(&caught)) return;

    // Blocked here before the thread starts, so it inherits the mask as
    // every later thread will.
    pthread_sigmask(SIG_BLOCK, &caught, nullptr);
    sigset_t set = caught;
    std::thread([this, set] { Wait(set); }).detach();
}

void SignalCleanup::Wait(sigset_t set)
{
    for (;;)
    {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (sig == SIGINT && (ignoreInterrupt.load(std::memory_order_relaxed) ||
                              interruptHolds.load(std::memory_order_relaxed) > 0))
            continue;
        RunAll();
        fflush(stdout);
        fflush(stderr);
        // No static destructors: other threads are still running.
        _exit(-1);
    }
}

void SignalCleanup::RunAll()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    while (Entry* e = entries)
    {
        entries = e->next;
        if (!disabled.load(std::memory_order_relaxed)) e->callback(e->object);
        delete e;
    }
}
