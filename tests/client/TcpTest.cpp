// The TCP endpoint and transport over real loopback sockets: connecting,
// listening, addresses, the texts of a refusal and a time-out, cancel,
// keep-alive options and the refusal of a TLS client.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "ClientConnection.h"
#include "NetAddress.h"
#include "NetTcpEndPoint.h"
#include "NetTcpTransport.h"
#include "QxDebugConfig.h"
#include "ServerFixture.h"
#include "Tunables.h"

namespace
{
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The result of getsockopt is not checked: if it fails, v keeps its -1 and the caller's comparison
// shows it.
int GetIntOption(int s, int level, int option)
{
    int v = -1;
    socklen_t len = sizeof v;
    getsockopt(s, level, option, &v, &len);
    return v;
}

// Gathers debug lines in text. The hook is a plain function without captures, so the object
// travels as its d argument and must stay at one address while the hook is in use.
struct Capture : QxDebugConfig
{
    Capture()
    {
        SetHook([](void* d, StrBuf* line) { static_cast<Capture*>(d)->text += line->Text(); },
                this);
        Install();
    }
    std::string text;
};

// The flag is atomic because one thread clears it while another, blocked in a read, asks for it.
// Relaxed order is enough, since no other data is handed over with the flag.
class FlagKeepAlive : public KeepAlive
{
public:
    int IsAlive() override { return alive.load(std::memory_order_relaxed); }
    std::atomic<int> alive{1};
};

// A listening endpoint on a free loopback port and a client connected to it.
struct LoopbackPair
{
    // Runs connect and accept one after the other on a single thread. This works because the
    // kernel completes the handshake for a listening socket before anyone accepts. If listening
    // fails, only listenError is set and the client and both transports stay null, so a caller
    // looks at those before using them.
    explicit LoopbackPair(const char* listenPort)
    {
        Error e;
        server.reset(static_cast<NetTcpEndPoint*>(NetEndPoint::Create(listenPort, e)));
        server->Listen(e);
        if (e.Test())
        {
            listenError = ClientConnection::Text(e);
            return;
        }
        // Read after Listen, when the port 0 of the request has become a real one.
        address = server->Address(NAF_PORT).Text();
        // The address text carries no protocol prefix, so an endpoint bound to IPv6 gets it back
        // here: [::1]:5000 is connected to as tcp6:[::1]:5000.
        std::string connectTo = (server->GetPortParser().MustIPv6() ? "tcp6:" : "") + address;
        client.reset(NetEndPoint::Create(connectTo.c_str(), e));
        connected.reset(client->Connect(e));
        accepted.reset(server->Accept(e));
        error = ClientConnection::Text(e);
    }

    std::unique_ptr<NetTcpEndPoint> server;
    std::unique_ptr<NetEndPoint> client;
    std::unique_ptr<NetTransport> connected, accepted;
    std::string address, listenError, error;
};
} // namespace

TEST(NetTcpTest, ListenConnectAcceptAndAddresses)
{
    for (const char* listenPort : {"127.0.0.1:0", "tcp6:[::1]:0"})
    {
        SCOPED_TRACE(listenPort);
        LoopbackPair p(listenPort);
        if (!p.listenError.empty() && std::string(listenPort).find("::1") != std::string::npos)
            continue; // no IPv6 loopback here
        ASSERT_EQ(p.listenError, "");
        ASSERT_TRUE(p.connected && p.accepted) << p.error;
        bool v6 = p.address[0] == '[';
        // The port is not known beforehand, so only the host part is compared; rfind with position
        // 0 matches at the start alone.
        EXPECT_EQ(p.address.rfind(v6 ? "[::1]:" : "127.0.0.1:", 0), 0u) << p.address;
        EXPECT_TRUE(p.server->IsListening());
        // The two ends are checked crosswise: the client's peer is the listener's address, and
        // each side's local address is what the other side sees as its peer.
        EXPECT_EQ(p.connected->PeerAddress(NAF_PORT).Text(), p.address);
        EXPECT_EQ(p.accepted->LocalAddress(NAF_PORT).Text(), p.address);
        EXPECT_EQ(std::string(p.accepted->PeerAddress(NAF_PORT).Text()),
                  p.connected->LocalAddress(NAF_PORT).Text());
        EXPECT_TRUE(p.accepted->IsAccepted());
        EXPECT_FALSE(p.connected->IsAccepted());
        EXPECT_EQ(p.connected->IsIPv6(), v6);
        std::string port = p.address.substr(p.address.rfind(':') + 1);
        EXPECT_EQ(p.accepted->LocalPort(), std::stoi(port));

        // What the kernel reports, not what was asked for.
        int fd = p.connected->Descriptor();
        // The send size is SO_SNDBUF less SO_SNDLOWAT, while the receive size is SO_RCVBUF
        // unreduced. Both are read while p still owns the transport, before it is released below.
        EXPECT_EQ(p.connected->SendBufferSize(), GetIntOption(fd, SOL_SOCKET, SO_SNDBUF) -
                                                     GetIntOption(fd, SOL_SOCKET, SO_SNDLOWAT));
        EXPECT_EQ(p.connected->ReceiveBufferSize(), GetIntOption(fd, SOL_SOCKET, SO_RCVBUF));

        // Both ends send before either reads.
        RpcTransport a(p.connected.release()), b(p.accepted.release());
        RpcSendBuffer out;
        // Large enough that a send may fill the socket buffers while the other side is still
        // sending. Two ends that only wrote could then wait for each other forever.
        std::string bulk(200000, 'q');
        out.PutVar("data", StrPtr(bulk.data(), int(bulk.size())));
        out.PutVar("func", StrPtr("client-WriteFile"));
        Error are, ase, bre, bse;
        // The second send needs a thread of its own, or the two could not overlap.
        std::thread other([&] { b.SendMessage(out, bre, bse); });
        a.SendMessage(out, are, ase);
        RpcRecvBuffer inA, inB;
        EXPECT_EQ(a.ReceiveMessage(inA, are, ase), 1);
        // The thread uses b, bre and bse until it is joined, so b receives only afterwards. The
        // receive on a comes before the join, so that b's message is being read while b may still
        // be sending.
        other.join();
        EXPECT_EQ(b.ReceiveMessage(inB, bre, bse), 1);
        for (RpcRecvBuffer* in : {&inA, &inB})
        {
            Error e;
            in->Parse(e);
            EXPECT_EQ(in->GetVar("data")->Length(), int(bulk.size()));
        }
        EXPECT_FALSE(are.Test() || ase.Test() || bre.Test() || bse.Test());

        // The bind test asks whether the host is one of ours.
        Error e;
        EXPECT_GE(p.server->ListenCheck(e), 0) << ClientConnection::Text(e);
    }
}

TEST(NetTcpTest, BindTestAndPortComparison)
{
    Error e;
    // This address belongs to a block reserved for documentation, so no local interface is
    // expected to hold it and the bind fails.
    std::unique_ptr<NetEndPoint> foreign(NetEndPoint::Create("192.0.2.1:1666", e));
    EXPECT_LT(foreign->ListenCheck(e), 0);
    // The text names port 0 although 1666 was given: the test binds the host alone, so a port
    // already in use does not decide the result.
    EXPECT_EQ(ClientConnection::Text(e), "bind: 192.0.2.1:0: Cannot assign requested address");

    std::unique_ptr<NetEndPoint> ep(NetEndPoint::Create("127.0.0.1:1666", e));
    struct Row
    {
        const char* other;
        bool differs;
    } rows[] = {{"1666", false}, {"localhost:1666", false}, {"1667", true}, {"[::1]", true}};
    for (const Row& r : rows)
        EXPECT_EQ(ep->PortDiffers(StrPtr(r.other)), r.differs) << r.other;
}

TEST(NetTcpTest, RefusedAndOutOfRangeConnectsSayWhy)
{
    std::string address = "127.0.0.1:" + std::to_string(FreePort());
    // Each text has two parts, first the connect that failed and then its cause. 65536 is one more
    // than a 16-bit port can hold, so its cause is a range error and not an answer from the
    // kernel.
    struct Row
    {
        std::string port;
        std::string text;
    } rows[] = {
        {address,
         "TCP connect to " + address + " failed.\nconnect: " + address + ": Connection refused"},
        {"127.0.0.1:65536",
         "TCP connect to 127.0.0.1:65536 failed.\nTCP port number 65536 is out of range."},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.port);
        Error e;
        std::unique_ptr<NetEndPoint> ep(NetEndPoint::Create(r.port.c_str(), e));
        std::unique_ptr<NetTransport> t(ep->Connect(e));
        EXPECT_EQ(t, nullptr);
        EXPECT_EQ(ClientConnection::Text(e), r.text);
    }
}

using NetTcpServerTest = ServerFixture;

TEST_F(NetTcpServerTest, MaximumWaitEndsASilentRead)
{
    StartServer({"--fault", "no-release"});
    // Set before the connection is made and removed again before the checks, so other tests keep
    // their own limit.
    Tunables::Set(T_NET_MAXWAIT, 1);
    ClientConnection c(Address());
    ASSERT_TRUE(c.rpc) << c.connectError.Text();
    c.Send({{"func", "user-x"}});
    auto start = Clock::now();
    EXPECT_EQ(c.Receive(), 0);
    double took = SecondsSince(start);
    Tunables::Unset("net.maxwait");
    EXPECT_EQ(ClientConnection::Text(c.receiveError),
              "TCP receive exceeded maximum configured duration of 1 seconds.");
    // At least 0.9 shows that the read waited for the one-second limit. The upper bound is wide,
    // to allow for a busy machine.
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 10.0);
}

TEST_F(NetTcpServerTest, CancelEndsABlockedRead)
{
    StartServer({"--fault", "no-release"});
    ClientConnection c(Address());
    ASSERT_TRUE(c.rpc) << c.connectError.Text();
    FlagKeepAlive keepAlive;
    c.rpc->SetKeepAlive(&keepAlive);
    c.Send({{"func", "user-x"}});
    std::thread cancel(
        [&]
        {
            // The delay gives the main thread time to block in Receive, so the flag changes during
            // the wait and not before it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            keepAlive.alive.store(0, std::memory_order_relaxed);
        });
    auto start = Clock::now();
    EXPECT_EQ(c.Receive(), 0);
    double took = SecondsSince(start);
    cancel.join();
    EXPECT_EQ(ClientConnection::Text(c.receiveError), "TCP receive interrupted by client.");
    // The flag drops at 0.3 seconds and is asked for every 0.5, so the read should end within
    // about 0.8.
    EXPECT_LT(took, 5.0) << "the wait asks its keep-alive object every half second";
}

TEST(NetTcpTest, KeepAliveSettings)
{
    // The rows cover nothing set, an idle time without an interval, both set, and disable winning
    // over values that would otherwise be valid.
    struct Row
    {
        int disable, idle, interval;
        int soKeepAlive;
        const char* line; // printed at "net" level 1
        int keepIdle;     // what the socket holds afterwards, 0 for unchanged
    } rows[] = {
        {0, 0, 0, 1, "-> NetTcpTransport: enabling TCP keepalives\n", 0},
        {0, 60, 0, 1,
         "-> NetTcpTransport: not setting TCP keepalive idle = 60 secs, interval = 0 secs because "
         "both must be positive\n",
         0},
        {0, 7, 3, 1, "-> NetTcpTransport: setting TCP keepalive idle = 7 secs, interval = 3 secs\n",
         7},
        {1, 7, 3, 0, "-> NetTcpTransport: disabling TCP keepalives\n", 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.line);
        LoopbackPair p("127.0.0.1:0");
        ASSERT_TRUE(p.accepted) << p.error;
        // A duplicate shares the socket and its options, so the connection survives the reset of
        // the accepted transport below and can be given to a new one.
        int fd = dup(p.accepted->Descriptor());
        // Read before the tunables change, as the reference for rows that must leave the idle time
        // alone.
        int before = GetIntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE);
        p.accepted.reset();
        // Set only now, when the pair exists, so that the settings meet just the transport built
        // below.
        Tunables::Set(T_NET_KEEPALIVE_DISABLE, r.disable);
        Tunables::Set(T_NET_KEEPALIVE_IDLE, r.idle);
        Tunables::Set(T_NET_KEEPALIVE_INTERVAL, r.interval);
        Tunables::Set(DT_NET, 1);
        std::string text;
        {
            // Installed before the transport, whose constructor prints the lines looked for.
            Capture capture;
            // The transport gets its own duplicate, and fd is closed separately at the end.
            NetTcpTransport t(dup(fd), true);
            text = capture.text;
            EXPECT_EQ(GetIntOption(t.Descriptor(), SOL_SOCKET, SO_KEEPALIVE), r.soKeepAlive);
            EXPECT_EQ(GetIntOption(t.Descriptor(), IPPROTO_TCP, TCP_KEEPIDLE),
                      r.keepIdle ? r.keepIdle : before);
            if (r.keepIdle)
            {
                EXPECT_EQ(GetIntOption(t.Descriptor(), IPPROTO_TCP, TCP_KEEPINTVL), r.interval);
            }
        }
        Tunables::Unset("net");
        Tunables::Unset("net.keepalive.disable");
        Tunables::Unset("net.keepalive.idle");
        Tunables::Unset("net.keepalive.interval");
        close(fd);
        EXPECT_NE(text.find(r.line), std::string::npos) << text;
        // True for the first row alone: with neither value set, not even the notice about values
        // being ignored may appear.
        if (!r.idle && !r.interval)
        {
            EXPECT_EQ(text.find("keepalive idle"), std::string::npos) << text;
        }
    }
}

TEST(NetTcpTest, PlainListenerRefusesATlsClient)
{
    // The rows differ in the third byte only, and just the first is refused. The explicit length
    // of 5 keeps the final zero byte, which a plain C string would lose.
    struct Row
    {
        std::string first;
        bool refused;
    } rows[] = {{std::string("\x16\x03\x01\x02\x00", 5), true},
                {std::string("\x16\x03\x03\x02\x00", 5), false}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.refused);
        LoopbackPair p("127.0.0.1:0");
        ASSERT_TRUE(p.accepted) << p.error;
        // Written straight to the descriptor, past the transport, so that the raw bytes are
        // waiting when the accepted side checks them.
        ASSERT_EQ(write(p.connected->Descriptor(), r.first.data(), r.first.size()),
                  ssize_t(r.first.size()));
        Error e;
        p.accepted->CheckPeerProtocol(e);
        EXPECT_EQ(e.Test(), r.refused);
        EXPECT_EQ(ClientConnection::Text(e).rfind(
                      "Failed client SSL connection setup, server not using SSL.", 0) == 0,
                  r.refused);
        // A refusal also closes the connection, which shows as a negative descriptor; otherwise it
        // stays open.
        EXPECT_EQ(p.accepted->Descriptor() < 0, r.refused);
    }
}
