/*
 * Moves bytes over a connected TCP socket that stays non-blocking: SendOrReceive tries send and
 * recv first and falls back on poll, through Wait, when neither makes progress. Send and Receive
 * hand it a window with one side left empty. Failures and timeouts land in the caller's Error
 * objects, while end of stream returns 0 with no error. The direction of the last transfer is kept
 * in lastRead, which decides whether Close lingers for the peer. Once the descriptor is -1, the
 * address, size and transfer methods return fixed fallbacks.
 */
#include "NetTcpTransport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "DebugTrace.h"
#include "MsecTimer.h"
#include "MsgRpc.h"
#include "NetAddress.h"
#include "NetErrors.h"
#include "Tunables.h"

namespace
{
constexpr int kPollMs = 500; // how often a waiting transport asks its keep-alive object

// Interrupted, would block, try again: wait and go on.
bool Retryable(int code)
{
    // Expects the codes that NetErrors::LastCode gives after SetFromErrno, not raw errno values.
    return code == 10004 || code == 10035 || code == 11002;
}

void SetNonBlocking(int s, bool on)
{
    // The flags are read first so that only O_NONBLOCK changes. If they cannot be read, the mode
    // stays as it was and no error is reported.
    int flags = fcntl(s, F_GETFL);
    if (flags >= 0) fcntl(s, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}
} // namespace

NetTcpTransport::NetTcpTransport(int socket, bool accepted) : sock(socket), accepted(accepted)
{
    // Must come before any transfer: SendOrReceive makes its first attempt without waiting, and on
    // a blocking socket that attempt could hang.
    SetNonBlocking(sock, true);
    ApplyKeepAlive();
    if (Tunables::Get(DT_NET) >= 1)
    {
        StrBuf local(LocalAddress(NAF_PORT));
        DebugTrace::Printf("%s NetTcpTransport %s connected to %s\n", Side(), local.Text(),
                           PeerAddress(NAF_PORT).Text());
    }
}

NetTcpTransport::~NetTcpTransport()
{
    // After an earlier Close, sock is -1 and this call returns at once.
    Close();
}

void NetTcpTransport::ApplyKeepAlive()
{
    const int trace = Tunables::Get(DT_NET);
    int on;
    if (Tunables::Get(T_NET_KEEPALIVE_DISABLE))
    {
        if (trace >= 1)
            DebugTrace::Printf("%s NetTcpTransport: disabling TCP keepalives\n", Side());
        on = 0;
        NetSetSocketOption("NetTcpTransport", sock, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on,
                           "SO_KEEPALIVE");
        return;
    }
    if (trace >= 1) DebugTrace::Printf("%s NetTcpTransport: enabling TCP keepalives\n", Side());
    on = 1;
    NetSetSocketOption("NetTcpTransport", sock, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on,
                       "SO_KEEPALIVE");

    int idle = Tunables::Get(T_NET_KEEPALIVE_IDLE);
    int interval = Tunables::Get(T_NET_KEEPALIVE_INTERVAL);
    // Both zero leaves the system's own timings in force, with keepalives already on. One positive
    // value alone, such as idle 60 with interval 0, is not applied either; only a trace line
    // tells.
    if (!idle && !interval) return;
    if (idle > 0 && interval > 0)
    {
        if (trace >= 1)
            DebugTrace::Printf(
                "%s NetTcpTransport: setting TCP keepalive idle = %d secs, interval = %d secs\n",
                Side(), idle, interval);
        // Both tunables are whole seconds, as TCP_KEEPIDLE and
        // TCP_KEEPINTVL take them.
        if (setsockopt(sock, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) ||
            setsockopt(sock, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval))
        {
            // A refusal is traced and the connection goes on. If TCP_KEEPIDLE fails, TCP_KEEPINTVL
            // is not tried.
            NetErrors::SetFromErrno(errno);
            StrBuf why;
            Error::LastNetErrorText(why);
            DebugTrace::Printf(
                "NetTcpTransport WSAIoctl(idle=%d, interval=%d) failed, error = %s\n", idle * 1000,
                interval * 1000, why.Text());
        }
        return;
    }
    if (trace >= 1)
        DebugTrace::Printf("%s NetTcpTransport: not setting TCP keepalive idle = %d secs, "
                           "interval = %d secs because both must be positive\n",
                           Side(), idle, interval);
}

// The flags go in as what the caller wants and come back as what is ready, so a caller that loops
// must set them again before each call.
int NetTcpTransport::Wait(bool& readable, bool& writable, int timeoutMs)
{
    waitRecord.fd = sock;
    waitRecord.events = short((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
    waitRecord.revents = 0;
    int r;
    // A signal restarts the poll with the full timeout, so an interrupted wait can last longer
    // than timeoutMs.
    do
        r = poll(&waitRecord, 1, timeoutMs < 0 ? -1 : timeoutMs);
    while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if (r == 0)
    {
        readable = writable = false;
        return 0;
    }
    // A hang-up or an error shows in the call that follows.
    short bad = POLLERR | POLLHUP | POLLNVAL;
    // A direction that was not asked for stays false even on an error: with only readable wanted
    // and POLLHUP reported, readable is true and writable false.
    readable = readable && (waitRecord.revents & (POLLIN | bad));
    writable = writable && (waitRecord.revents & (POLLOUT | bad));
    return 1;
}

bool NetTcpTransport::DataWaiting()
{
    char c;
    // MSG_PEEK leaves the byte for the next recv. End of stream gives 0 and an error -1, so both
    // count as no data.
    return recv(sock, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

int NetTcpTransport::SendOrReceive(NetIoWindow& io, Error& sendError, Error& receiveError)
{
    if (sock < 0) return 0;
    // A receive error already on record does not stop reading while bytes are still queued, so
    // what the peer sent before the failure can be drained. A send error does stop sending.
    bool wantRead =
        io.recvLimit > io.recvEnd && !(receiveError.GetSeverity() >= E_WARN && !DataWaiting());
    bool wantWrite = io.sendEnd > io.sendStart && sendError.GetSeverity() < E_WARN;
    if (!wantRead && !wantWrite) return 0;

    const int trace = Tunables::Get(DT_NET);
    const int maxWait = Tunables::Get(T_NET_MAXWAIT);
    MsecTimer timer;
    // Widened before multiplying, since a large number of seconds would overflow an int once
    // turned into milliseconds.
    const int64_t limitMs = int64_t(maxWait) * 1000;

    // The first round tries at once: a socket that is ready needs no
    // wait, and the wait would cost a system call for every transfer.
    bool first = true;
    for (;;)
    {
        bool readable = wantRead, writable = wantWrite;
        if (!first)
        {
            // Short polls are needed only when something must be checked between them: the
            // keep-alive object during a read, or the maxWait limit. Otherwise poll sleeps until
            // the socket is ready.
            int timeout = (wantRead && keepAlive) || maxWait ? kPollMs : -1;
            int r = Wait(readable, writable, timeout);
            if (r < 0)
            {
                receiveError.AddSysError("select", StrPtr("socket"));
                return 0;
            }
            // The limit is tested only when a poll expires: with maxWait 30, the call gives up at
            // the first empty poll that ends at 30000 ms or later. The timer belongs to this call,
            // so a finished transfer starts the count afresh.
            if (!r && maxWait && timer.MsecSince() >= limitMs)
            {
                // Cleared so that Close does not linger for a peer that has just been given up.
                lastRead = 0;
                receiveError.AddId(MsgRpc::TcpDuration)
                    << (wantRead ? "receive" : "send") << maxWait;
                return 0;
            }
            // Asked even when the wait found the socket ready, so a cancel takes effect before
            // more data is taken.
            if (wantRead && keepAlive && !keepAlive->IsAlive())
            {
                lastRead = 0;
                receiveError.AddId(MsgRpc::TcpRecvInterrupted);
                return 0;
            }
        }
        // In the first round both flags are guesses, so a send that would block still lets recv
        // have its try. After a real wait the same result goes back to poll.
        bool tried = first;
        first = false;

        if (writable)
        {
            ssize_t n = send(sock, io.sendStart, size_t(io.sendEnd - io.sendStart), MSG_NOSIGNAL);
            if (n > 0)
            {
                if (trace >= 4)
                    DebugTrace::Printf("%s NetTcpTransport send %d bytes\n", Side(), int(n));
                lastRead = 0;
                // One successful send ends the call, even a partial one; the caller comes back for
                // the rest.
                io.sendStart += n;
                return 1;
            }
            if (n < 0)
            {
                NetErrors::SetFromErrno(errno);
                if (Retryable(NetErrors::LastCode()))
                {
                    if (!tried) continue;
                }
                else
                {
                    sendError.AddSocketError("write", StrPtr("socket"));
                    sendError.AddId(MsgRpc::TcpSend);
                    // A broken send still falls through to the read, because the peer may have
                    // sent something before the connection failed.
                    if (!readable) return 0;
                }
            }
            else if (!readable)
                return 0;
        }
        if (!readable) continue;

        ssize_t n = recv(sock, io.recvEnd, size_t(io.recvLimit - io.recvEnd), 0);
        if (n < 0)
        {
            NetErrors::SetFromErrno(errno);
            if (Retryable(NetErrors::LastCode())) continue;
            receiveError.AddSocketError("read", StrPtr("socket"));
            receiveError.AddId(MsgRpc::TcpRecv);
            return 0;
        }
        if (n == 0) return 0;
        if (trace >= 4) DebugTrace::Printf("%s NetTcpTransport recv %d bytes\n", Side(), int(n));
        // After an earlier receive error, this read counts for Close only if more bytes are still
        // queued.
        lastRead = receiveError.GetSeverity() >= E_WARN ? DataWaiting() : 1;
        io.recvEnd += n;
        return 1;
    }
}

void NetTcpTransport::Send(const char* bytes, int count, Error& e)
{
    NetIoWindow io;
    io.sendStart = const_cast<char*>(bytes);
    io.sendEnd = io.sendStart + count;
    // If 4 of 10 bytes go out, sendStart moves by 4 and the next round sends the other 6. Both
    // directions share e, so a timeout, which is filed as a receive error, ends the loop too.
    while (io.sendStart < io.sendEnd && e.GetSeverity() < E_WARN)
    {
        // Nothing to read: the receive side of the window stays empty.
        if (!SendOrReceive(io, e, e)) break;
    }
}

int NetTcpTransport::Receive(char* buffer, int size, Error& e)
{
    NetIoWindow io;
    io.recvEnd = buffer;
    io.recvLimit = buffer + size;
    // One successful recv is enough, so the count may be below size; a caller that needs all of it
    // must loop.
    SendOrReceive(io, e, e);
    if (e.GetSeverity() >= E_WARN) return -1;
    return int(io.recvEnd - buffer);
}

int NetTcpTransport::IsAlive()
{
    if (sock < 0) return 0;
    bool readable = true, writable = false;
    // The zero timeout keeps this from blocking. A socket that is readable but yields no byte to a
    // peek has closed or failed; a quiet one counts as alive.
    int r = Wait(readable, writable, 0);
    if (r < 0) return 0;
    if (readable && !DataWaiting()) return 0;
    return 1;
}

int NetTcpTransport::Peek(int descriptor, char* buffer, int size)
{
    // In blocking mode recv waits for the peer's first bytes instead of failing at once, though it
    // may return fewer than size. The descriptor ends up non-blocking, whatever it was before.
    SetNonBlocking(descriptor, false);
    ssize_t n;
    do
        n = recv(descriptor, buffer, size_t(size), MSG_PEEK);
    while (n < 0 && errno == EINTR);
    // Taken before SetNonBlocking, whose fcntl calls can change errno.
    if (n < 0) NetErrors::SetFromErrno(errno);
    SetNonBlocking(descriptor, true);
    if (n < 0 && Tunables::Get(DT_SSL) >= 1)
        DebugTrace::Printf("%s Peek error is: %d\n", Side(), NetErrors::LastCode());
    return int(n);
}

void NetTcpTransport::CheckPeerProtocol(Error& e)
{
    // The sniff waits until the peer sends something or closes. Only a TLS greeting is refused;
    // too few bytes or another beginning passes.
    if (sock < 0 || SniffTls(sock) != 1) return;
    e.AddSocketError("accept", StrPtr("socket"));
    e.AddId(MsgRpc::SslServerNotSsl);
    close(sock);
    // Keeps a later Close from closing the same number again, which could by then belong to
    // another open file.
    sock = -1;
}

const StrPtr& NetTcpTransport::LocalAddress(int flags)
{
    sockaddr_storage a;
    socklen_t len = sizeof a;
    if (sock < 0 || getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len))
        localText.Set("unknown");
    else
        NetAddressText(a.ss_family, reinterpret_cast<sockaddr*>(&a), flags, localText);
    return localText;
}

const StrPtr& NetTcpTransport::PeerAddress(int flags)
{
    sockaddr_storage a;
    socklen_t len = sizeof a;
    if (sock < 0 || getpeername(sock, reinterpret_cast<sockaddr*>(&a), &len))
    {
        if (sock >= 0 && Tunables::Get(DT_NET) >= 1)
        {
            StrBuf why;
            Error::LastSysErrorText(why);
            DebugTrace::Printf("Unable to get peer address: %s\n", why.Text());
        }
        peerText.Set("unknown");
    }
    else if (len > socklen_t(sizeof a))
    {
        // getpeername reports the full length even when it had to cut the address to fit, so a
        // larger length means the address is incomplete.
        if (Tunables::Get(DT_NET) >= 1)
            DebugTrace::Printf("Unable to get peer address since addrlen > sizeof addr.\n");
        peerText.Set("unknown");
    }
    else
        NetAddressText(a.ss_family, reinterpret_cast<sockaddr*>(&a), flags, peerText);
    return peerText;
}

int NetTcpTransport::LocalPort()
{
    sockaddr_storage a;
    socklen_t len = sizeof a;
    if (sock < 0 || getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len))
    {
        if (Tunables::Get(DT_NET) >= 1)
        {
            StrBuf why;
            Error::LastSysErrorText(why);
            DebugTrace::Printf("Unable to get sockname: %s\n", why.Text());
        }
        return -1;
    }
    return NetAddressPort(reinterpret_cast<sockaddr*>(&a));
}

bool NetTcpTransport::IsIPv6()
{
    sockaddr_storage a;
    socklen_t len = sizeof a;
    if (sock < 0 || getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len))
    {
        if (Tunables::Get(DT_NET) >= 1)
        {
            StrBuf why;
            Error::LastSysErrorText(why);
            DebugTrace::Printf("Unable to get sockname: %s\n", why.Text());
        }
        return false;
    }
    // The local end decides, so an IPv4 peer on a dual-stack IPv6 socket also gives true.
    return a.ss_family == AF_INET6;
}

int NetTcpTransport::SendBufferSize()
{
    int size = 0, low = 0;
    socklen_t len = sizeof size;
    if (sock < 0 || getsockopt(sock, SOL_SOCKET, SO_SNDBUF, &size, &len)) size = 4096;
    len = sizeof low;
    // The low-water mark comes off the size: 87040 with a mark of 1 gives 87039.
    if (sock >= 0 && !getsockopt(sock, SOL_SOCKET, SO_SNDLOWAT, &low, &len)) size -= low;
    return size;
}

int NetTcpTransport::ReceiveBufferSize()
{
    int size = 0;
    socklen_t len = sizeof size;
    if (sock < 0 || getsockopt(sock, SOL_SOCKET, SO_RCVBUF, &size, &len)) size = 4096;
    return size;
}

void NetTcpTransport::Close()
{
    if (sock < 0) return;
    // Must precede close, as it polls the socket. It may also ask the keep-alive object, which has
    // to exist until then or be reset first.
    AwaitPeerClose();
    close(sock);
    sock = -1;
}

void NetTcpTransport::AwaitPeerClose()
{
    if (Tunables::Get(DT_NET) >= 1)
    {
        StrBuf local(LocalAddress(NAF_PORT));
        DebugTrace::Printf("%s NetTcpTransport %s closing %s\n", Side(), local.Text(),
                           PeerAddress(NAF_PORT).Text());
        DebugTrace::Printf("%s NetTcpTransport lastRead=%d\n", Side(), lastRead);
    }
    // After a send, a timeout or no traffic at all, the close is immediate.
    if (lastRead != 1) return;
    // Let the peer close first, so that our close does not reset a
    // reply still on its way; bounded, so a peer that never closes
    // cannot hold us.
    MsecTimer timer;
    while (timer.MsecSince() < kCloseWaitMs)
    {
        bool readable = true, writable = false;
        // With a silent peer, two polls of 500 ms use up the 1000 ms of kCloseWaitMs.
        if (Wait(readable, writable, kPollMs) < 0) break;
        if (readable)
        {
            // Data or end of stream makes no difference here; either one ends the wait.
            char c;
            (void)recv(sock, &c, 1, 0);
            break;
        }
        if (keepAlive && !keepAlive->IsAlive()) break;
    }
}
