#include "NetStdioTransport.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "ChildProcessIo.h"
#include "DebugTrace.h"
#include "HostErrors.h"
#include "MsgRpc.h"
#include "NetErrors.h"
#include "Tunables.h"

namespace
{
constexpr int kPollMs = 500; // how often a waiting receive asks its keep-alive object

// The pipe's state without taking anything: 1 input waits, 0 nothing
// yet, -1 the writer has gone (the read that follows sees the end), -2
// the pipe cannot be asked (errno says why).
int PipeState(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    int r;
    do
        r = poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    if (r < 0) return -2;
    if (r == 0) return 0;
    if (p.revents & POLLIN) return 1;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return -1;
    return 0;
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end
// the whole program: it is held back for this thread while writing, and
// one that the write raised is taken away before it is let through.
class SigPipeHold
{
public:
    SigPipeHold()
    {
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending = sigismember(&pending, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeOnly, &saved);
    }
    ~SigPipeHold() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }

    void Raised()
    {
        if (wasPending) return;
        timespec zero{};
        while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR)
        {
        }
    }

private:
    sigset_t pipeOnly;
    sigset_t saved;
    bool wasPending = false;
};
} // namespace

NetStdioTransport::NetStdioTransport(std::shared_ptr<ChildProcessIo> child, int read, int write)
    : child(std::move(child)), readFd(read), writeFd(write), accepted(false), unknown("unknown")
{
}

NetStdioTransport::NetStdioTransport(int read, int write)
    : readFd(read), writeFd(write), accepted(true), unknown("unknown")
{
}

NetStdioTransport::~NetStdioTransport()
{
    Close();
}

int NetStdioTransport::IsAlive()
{
    if (readFd < 0) return 0;
    int state = PipeState(readFd, 0);
    if (state == -2) return 0;
    if (state == -1)
    {
        // Gone, unless what it wrote before going is still to be read.
        int waiting = 0;
        return ioctl(readFd, FIONREAD, &waiting) == 0 && waiting > 0;
    }
    return 1;
}

void NetStdioTransport::Send(const char* bytes, int count, Error& e)
{
    if (Tunables::Get(DT_NET) >= 4) DebugTrace::Printf("NetStdioTransport send %d bytes\n", count);
    SigPipeHold hold;
    int done = 0;
    while (done < count)
    {
        ssize_t n =
            writeFd < 0 ? (errno = EBADF, -1) : write(writeFd, bytes + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
        {
            int err = n < 0 ? errno : EIO;
            if (err == EPIPE) hold.Raised();
            errno = err;
            e.AddSysError("write", StrPtr("socket stdio"));
            e.AddId(MsgRpc::TcpSend);
            return;
        }
        done += int(n);
    }
}

bool NetStdioTransport::AwaitInput(Error& e)
{
    for (;;)
    {
        int state = PipeState(readFd, kPollMs);
        // A command that has ended is no failure (state -1): the read
        // that follows shows the end.
        if (state == -2)
        {
            e.AddSysError("PeekNamedPipe", StrPtr("stdio"));
            return false;
        }
        if (!keepAlive->IsAlive())
        {
            e.AddId(MsgRpc::TcpRecvInterrupted);
            return false;
        }
        if (state != 0) return true;
    }
}

int NetStdioTransport::Receive(char* buffer, int size, Error& e)
{
    if (keepAlive && readFd >= 0 && !AwaitInput(e)) return -1;
    ssize_t n;
    do
        n = readFd < 0 ? (errno = EBADF, -1) : read(readFd, buffer, size_t(size));
    while (n < 0 && errno == EINTR);
    if (n < 0)
    {
        e.AddSysError("read", StrPtr("socket stdio"));
        e.AddId(MsgRpc::TcpRecv);
        return -1;
    }
    if (Tunables::Get(DT_NET) >= 4) DebugTrace::Printf("NetStdioTransport recv %d bytes\n", int(n));
    return int(n);
}

void NetStdioTransport::Close()
{
    if (child)
    {
        // Closing its input tells the command to finish; the command
        // object waits for it when the last holder lets it go.
        child->CloseOutput();
        child->CloseInput();
    }
    else
    {
        if (readFd >= 0) close(readFd);
        if (writeFd >= 0 && writeFd != readFd) close(writeFd);
    }
    readFd = writeFd = -1;
}
