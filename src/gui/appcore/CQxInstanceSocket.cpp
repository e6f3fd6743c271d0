/*
 * Wraps one stream socket descriptor for a short exchange between two processes of one user.
 * Connect builds the address, opens the descriptor and returns it only after the peer's user has
 * been checked; an accepted descriptor comes in through the constructor, and its owner makes that
 * check. Time limits are set at construction, and Transfer does the work of SendAll and
 * ReceiveAll.
 */
#include "CQxInstanceSocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CQxInstanceSocket::CQxInstanceSocket(int fd, int timeoutMs) : m_Fd(fd)
{
    SetTimeouts(timeoutMs);
}

CQxInstanceSocket::CQxInstanceSocket(CQxInstanceSocket&& other) noexcept : m_Fd(other.m_Fd)
{
    // Otherwise both objects would close the same descriptor number.
    other.m_Fd = -1;
}

CQxInstanceSocket& CQxInstanceSocket::operator=(CQxInstanceSocket&& other) noexcept
{
    if (this != &other)
    {
        Close();
        m_Fd = other.m_Fd;
        other.m_Fd = -1;
    }
    return *this;
}

CQxInstanceSocket::~CQxInstanceSocket()
{
    Close();
}

void CQxInstanceSocket::Close()
{
    if (m_Fd >= 0) close(m_Fd);
    m_Fd = -1;
}

void CQxInstanceSocket::SetTimeouts(int timeoutMs)
{
    if (m_Fd < 0) return;
    struct timeval tv;
    tv.tv_sec = timeoutMs / 1000;
    // 1500 ms becomes 1 second and 500000 microseconds.
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    setsockopt(m_Fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Also bounds connect() on a UNIX socket whose backlog is full.
    setsockopt(m_Fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool CQxInstanceSocket::MakeAddress(const std::string& path, void* addr)
{
    auto* un = static_cast<struct sockaddr_un*>(addr);
    std::memset(un, 0, sizeof *un);
    un->sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, since a zero left by memset must still end it.
    if (path.empty() || path.size() >= sizeof un->sun_path) return false;
    std::memcpy(un->sun_path, path.data(), path.size());
    return true;
}

CQxInstanceSocket CQxInstanceSocket::Connect(const std::string& path, int timeoutMs)
{
    struct sockaddr_un addr;
    if (!MakeAddress(path, &addr)) return {};
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    // From here s owns fd, so the failing return below closes it.
    CQxInstanceSocket s(fd, timeoutMs);
    int rc;
    do
        rc = connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr);
    while (rc != 0 && errno == EINTR);
    if (rc != 0 || !s.PeerIsSameUser()) return {};
    return s;
}

bool CQxInstanceSocket::PeerIsSameUser() const
{
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (m_Fd < 0 || getsockopt(m_Fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        len != sizeof cred)
        return false;
    return cred.uid == geteuid();
}

bool CQxInstanceSocket::Transfer(void* data, size_t size, bool sending)
{
    char* p = static_cast<char*>(data);
    while (size > 0)
    {
        // No SIGPIPE when the peer has gone.
        ssize_t n = sending ? send(m_Fd, p, size, MSG_NOSIGNAL) : recv(m_Fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // recv gives 0 when the peer has closed its end, and a timeout arrives as a negative
        // value. Part of the buffer may have been transferred by then.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CQxInstanceSocket::SendAll(const void* data, size_t size)
{
    return Transfer(const_cast<void*>(data), size, true);
}

bool CQxInstanceSocket::ReceiveAll(void* data, size_t size)
{
    return Transfer(data, size, false);
}
