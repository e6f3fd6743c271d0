// CQxInstanceSocket: one connection between two instances over a
// UNIX-domain stream socket, with a time limit on every read and write
// and the peer's user checked from the kernel's credentials. Owns its
// descriptor; one thread at a time.
#pragma once

#include <cstddef>
#include <string>

class CQxInstanceSocket
{
public:
    CQxInstanceSocket() = default;
    // Takes an accepted descriptor; reads and writes give up after
    // timeoutMs.
    CQxInstanceSocket(int fd, int timeoutMs);
    CQxInstanceSocket(CQxInstanceSocket&& other) noexcept;
    CQxInstanceSocket& operator=(CQxInstanceSocket&& other) noexcept;
    CQxInstanceSocket(const CQxInstanceSocket&) = delete;
    CQxInstanceSocket& operator=(const CQxInstanceSocket&) = delete;
    ~CQxInstanceSocket();

    // Connects to the socket file; an empty socket when that fails or the
    // peer is not this user.
    static CQxInstanceSocket Connect(const std::string& path, int timeoutMs);
    // Fills addr (a struct sockaddr_un) for the path; false when the path
    // is too long for a socket address.
    static bool MakeAddress(const std::string& path, void* addr);

    bool IsOpen() const { return m_Fd >= 0; }
    // The peer runs as this process's user.
    bool PeerIsSameUser() const;
    bool SendAll(const void* data, size_t size);
    // False unless exactly size bytes arrived in time.
    bool ReceiveAll(void* data, size_t size);
    void Close();

private:
    void SetTimeouts(int timeoutMs);
    // The whole buffer, or false; data is only read when sending.
    bool Transfer(void* data, size_t size, bool sending);

    int m_Fd = -1;
};
