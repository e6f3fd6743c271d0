// A connect to an address that never answers (a loopback listener with a
// full backlog drops further handshakes) ends on cancel or at
// net.maxwait, not when the kernel gives up minutes later.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Error.h"
#include "KeepAlive.h"
#include "NetEndPoint.h"
#include "Tunables.h"

namespace
{
using Clock = std::chrono::steady_clock;

// A listener that never accepts, its queue filled by connects of its own.
struct Blackhole
{
    // The port stays zero, so bind takes a free one and getsockname writes it back into a. That
    // has to come before the loop, because the fillers connect to the same a.
    Blackhole()
    {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // Zero asks for the shortest queue, so a handful of connects is enough to fill it.
        listen(listener, 0);
        socklen_t len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        for (int i = 0; i < 4; ++i)
        {
            // Non-blocking, because the connects that find the queue full would otherwise hang the
            // constructor.
            int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(s);
        }
    }
    ~Blackhole()
    {
        for (int s : fillers)
            close(s);
        close(listener);
    }
    int listener, port;
    std::vector<int> fillers;
};

struct CancelAfter : KeepAlive
{
    // The time runs from construction, so the object is made right before the connect it is to
    // end.
    explicit CancelAfter(int ms) : until(Clock::now() + std::chrono::milliseconds(ms)) {}
    int IsAlive() override { return Clock::now() < until; }
    Clock::time_point until;
};

double Connect(const Blackhole& hole, KeepAlive* keepAlive, Error& e)
{
    std::unique_ptr<NetEndPoint> ep(
        NetEndPoint::Create(("127.0.0.1:" + std::to_string(hole.port)).c_str(), e));
    ep->SetKeepAlive(keepAlive);
    auto start = Clock::now();
    std::unique_ptr<NetTransport> t(ep->Connect(e));
    EXPECT_EQ(t, nullptr);
    return std::chrono::duration<double>(Clock::now() - start).count();
}
} // namespace

TEST(TcpConnectTest, BlackholedConnectEndsOnCancelAndAtMaxWait)
{
    Blackhole hole;
    {
        CancelAfter cancel(300);
        Error e;
        double took = Connect(hole, &cancel, e);
        EXPECT_LT(took, 1.0);
        // The lower bound shows that the connect really hung until the cancel at 0.3 seconds and
        // did not fail at once.
        EXPECT_GE(took, 0.25);
        EXPECT_TRUE(e.Test());
    }
    {
        Tunables::Set(T_NET_MAXWAIT, 1);
        Error e;
        double took = Connect(hole, nullptr, e);
        // Unset before the checks, so the one-second limit does not reach later tests.
        Tunables::UnsetAll();
        EXPECT_LT(took, 1.6);
        EXPECT_GE(took, 0.9);
        StrBuf text;
        e.Format(text);
        EXPECT_NE(std::string(text.Text()).find("timed out"), std::string::npos) << text.Text();
    }
}
