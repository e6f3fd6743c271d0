/*
 * Receives messages from other instances of the same user on a UNIX socket in the given directory.
 * Start clears out dead sockets, publishes this instance's own and hands Run to a task; Run
 * accepts one connection at a time and Serve answers it. Stop wakes Run through the pipe, waits on
 * m_Ended until m_Running is false and closes the descriptors only then, because Run polls them
 * until its last step.
 */
#include "CQxInstanceListener.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "CQxInstanceMessages.h"
#include "CQxInstanceRequest.h"
#include "CQxInstanceSink.h"
#include "CQxInstanceSocket.h"
#include "QxAppTasks.h"

namespace msg = QxInstanceMessages;

std::string CQxInstanceListener::SocketPath(const std::string& directory, long pid)
{
    return directory + "/quorl-" + std::to_string(pid) + ".sock";
}

long CQxInstanceListener::SocketPid(const std::string& name)
{
    static const char kPrefix[] = "quorl-", kSuffix[] = ".sock";
    const size_t pre = sizeof kPrefix - 1, suf = sizeof kSuffix - 1;
    // At least one character must stand between prefix and suffix, so "quorl-.sock" gives 0.
    if (name.size() <= pre + suf || name.compare(0, pre, kPrefix) != 0 ||
        name.compare(name.size() - suf, suf, kSuffix) != 0)
        return 0;
    long pid = 0;
    for (size_t i = pre; i < name.size() - suf; ++i)
    {
        // The bound is tested before the multiplication: pid is at most 100000000 here, so the
        // result stays within 1000000009 and fits 32 bits. "quorl-12.sock" gives 1, then 12.
        if (name[i] < '0' || name[i] > '9' || pid > 100000000) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

bool CQxInstanceListener::Start(const std::string& directory)
{
    if (m_ListenFd >= 0) return false;
    // Sockets of instances that ended without removing theirs.
    if (DIR* dir = opendir(directory.c_str()))
    {
        while (struct dirent* entry = readdir(dir))
        {
            long pid = SocketPid(entry->d_name);
            // Signal 0 only asks whether the process exists. Just ESRCH proves it gone; with EPERM
            // a process of another user has that id, and the file stays.
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                unlink((directory + "/" + entry->d_name).c_str());
        }
        closedir(dir);
    }

    const long pid = getpid();
    std::string path = SocketPath(directory, pid);
    std::string staging = directory + "/quorl-" + std::to_string(pid) + ".new";
    struct sockaddr_un addr;
    // The first call only checks the length of the final path; the second overwrites addr, so bind
    // gets the staging name.
    if (!CQxInstanceSocket::MakeAddress(path, &addr) ||
        !CQxInstanceSocket::MakeAddress(staging, &addr))
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // bind fails on an existing file, and an earlier process with the same id may have left one.
    unlink(staging.c_str());
    // Bound and listening under a name no sender looks for, then renamed:
    // a socket a sender finds either listens or belongs to an instance
    // that has ended.
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 8) != 0 || rename(staging.c_str(), path.c_str()) != 0 ||
        pipe2(m_Wake, O_CLOEXEC) != 0)
    {
        close(fd);
        unlink(staging.c_str());
        m_Wake[0] = m_Wake[1] = -1;
        return false;
    }
    m_ListenFd = fd;
    m_Path = path;
    // Set before the task exists, because Run may end and clear it before StartAppTask returns.
    m_Running = true;
    if (!StartAppTask([this](const std::atomic<bool>& cancel) { Run(cancel); }))
    {
        m_Running = false;
        Close();
        return false;
    }
    return true;
}

void CQxInstanceListener::Stop()
{
    if (m_ListenFd < 0) return;
    char wake = 1;
    // One byte makes the pipe readable, so Run leaves poll at once.
    while (write(m_Wake[1], &wake, 1) < 0 && errno == EINTR)
    {
    }
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Ended.wait(hold, [this] { return !m_Running; });
    }
    Close();
}

void CQxInstanceListener::Close()
{
    unlink(m_Path.c_str());
    close(m_ListenFd);
    close(m_Wake[0]);
    close(m_Wake[1]);
    m_ListenFd = m_Wake[0] = m_Wake[1] = -1;
    m_Path.clear();
}

void CQxInstanceListener::Run(const std::atomic<bool>& cancel)
{
    while (!cancel.load())
    {
        struct pollfd fds[2] = {{m_ListenFd, POLLIN, 0}, {m_Wake[0], POLLIN, 0}};
        const int ready = poll(fds, 2, kCancelCheckMs);
        if (ready < 0 && errno != EINTR) break;
        // Covers a timeout and an interrupted poll; either way the loop goes back to the cancel
        // flag.
        if (ready <= 0) continue;
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        CQxInstanceSocket peer(fd, kReadTimeoutMs);
        if (peer.PeerIsSameUser()) Serve(peer);
    }
    // The last touch of this object: Stop may end it once told.
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Running = false;
    // Notified with the lock still held, so that Stop cannot return before this call is done with
    // m_Ended.
    m_Ended.notify_all();
}

void CQxInstanceListener::Serve(CQxInstanceSocket& peer)
{
    unsigned char header[msg::kHeaderSize];
    if (!peer.ReceiveAll(header, sizeof header)) return;
    const uint32_t message = msg::GetU32(header);
    uint32_t answer = 0;
    if (message == msg::kSendCommandId)
    {
        CQxInstanceRequest::Record record;
        if (!peer.ReceiveAll(record.data(), record.size())) return;
        CQxInstanceRequest request;
        answer = CQxInstanceRequest::GetReplyFlag(record);
        // Taken by another instance already: leave it.
        if (answer == 0 && request.Unpack(record) && m_Sink.OnSendCommand(request)) answer = 1;
    }
    else if (message == msg::kActivatePreviousId)
        m_Sink.OnActivatePrevious();
    else if (message != msg::kReplyCommandId)
        return;
    // Reached for the three known ids. An activation and a reply message are answered 0; an
    // unknown id ends without an answer.
    unsigned char reply[4];
    msg::PutU32(reply, answer);
    peer.SendAll(reply, sizeof reply);
}
