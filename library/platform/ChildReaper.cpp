#include "ChildReaper.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform
{
namespace
{
// How often running children are looked at: a zombie stays no longer.
constexpr std::chrono::milliseconds kLookEvery(100);

class Reaper
{
public:
    ~Reaper() { Stop(); }

    bool Add(pid_t pid)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_Stopped) return false;
        m_Children.push_back(pid);
        if (!m_Thread.joinable()) m_Thread = std::thread(&Reaper::Loop, this);
        m_Wake.notify_all();
        return true;
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Children.size();
    }

    void Stop()
    {
        std::thread thread;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            m_Stopped = true;
            thread = std::move(m_Thread);
        }
        m_Wake.notify_all();
        if (thread.joinable()) thread.join();
    }

private:
    void Loop()
    {
        // Signals go to the program's other threads: no handler (such as a
        // toolkit's SIGCHLD one) runs on this thread, which outlives the
        // toolkit at exit.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock<std::mutex> hold(m_Lock);
        while (!m_Stopped)
        {
            // A child that ended, or that is no longer ours to wait for
            // (reaped elsewhere), leaves the list.
            m_Children.erase(std::remove_if(m_Children.begin(), m_Children.end(),
                                            [](pid_t pid)
                                            {
                                                int status = 0;
                                                const pid_t got = waitpid(pid, &status, WNOHANG);
                                                return got == pid || (got < 0 && errno == ECHILD);
                                            }),
                             m_Children.end());
            if (m_Children.empty())
                m_Wake.wait(hold, [this] { return m_Stopped || !m_Children.empty(); });
            else
                m_Wake.wait_for(hold, kLookEvery);
        }
    }

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::vector<pid_t> m_Children;
    std::thread m_Thread;
    bool m_Stopped = false;
};

Reaper& TheReaper()
{
    static Reaper reaper;
    return reaper;
}
} // namespace

bool ReapChild(pid_t pid)
{
    return pid > 0 && TheReaper().Add(pid);
}

size_t ChildrenToReap()
{
    return TheReaper().Count();
}
} // namespace platform
