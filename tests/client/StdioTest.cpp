// The command-pipe transport: the test server started as an "rsh:"
// command runs the TCP scenarios unchanged; a command that ends, a
// cancelled read, a command that cannot start, and a port text that
// would mean something to a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "ClientConnection.h"
#include "NetStdioEndPoint.h"
#include "NetStdioTransport.h"
#include "ProcessSpawn.h"
#include "ServerFixture.h"

namespace
{
using Clock = std::chrono::steady_clock;

class StopKeepAlive : public KeepAlive
{
public:
    int IsAlive() override { return alive.load(std::memory_order_relaxed); }
    std::atomic<int> alive{1};
};

class NetStdioTest : public ServerFixture
{
protected:
    // The port that starts the test server on pipes, recording into file.
    std::string StdioPort(const std::string& record, const std::vector<std::string>& switches = {})
    {
        std::vector<std::string> argv = {
            "python3", std::string(QUORL_TEST_DATA) + "/../../server/tessaryn_server",
            "--stdio", "--record",
            record,    "--idle-timeout",
            "8"};
        argv.insert(argv.end(), switches.begin(), switches.end());
        std::string port = "rsh:";
        for (size_t i = 0; i < argv.size(); ++i)
            port += (i ? " " : "") + platform::QuoteArgument(argv[i]);
        return port;
    }

    // The byte-for-byte exchange of the wire tests; what the server got.
    std::vector<Frame> Exchange(const std::string& port)
    {
        {
            ClientConnection c(port);
            EXPECT_TRUE(c.rpc) << c.connectError.Text();
            if (!c.rpc) return {};
            c.Send({{"func", "release"}});
            c.Send({{"", "a"},
                    {"empty", ""},
                    {"bin", std::string("\0\x01\xff\x7f", 4)},
                    {"func", "user-test"}});
            EXPECT_EQ(c.Receive(), 1) << ClientConnection::Text(c.receiveError);
            EXPECT_EQ(c.Var("func"), "release");
            c.Send({{"func", "release2"}});
            EXPECT_EQ(c.Receive(), 0) << "the server's close is a clean end";
            EXPECT_FALSE(c.receiveError.Test()) << ClientConnection::Text(c.receiveError);
            EXPECT_FALSE(c.sendError.Test()) << ClientConnection::Text(c.sendError);
            // The transport goes first, then the endpoint, which waits for
            // the command: its record is whole afterwards.
        }
        Finish();
        std::vector<Frame> got = frames;
        frames.clear();
        record.clear();
        return got;
    }
};
} // namespace

TEST_F(NetStdioTest, TcpScenarioRunsUnchangedOverACommand)
{
    StartServer({});
    std::vector<Frame> overTcp = Exchange(Address());

    std::vector<Frame> overPipes = Exchange(StdioPort(dir + "/record"));
    ASSERT_EQ(overPipes.size(), overTcp.size());
    ASSERT_GE(overPipes.size(), 3u);
    for (size_t i = 0; i < overTcp.size(); ++i)
    {
        EXPECT_EQ(overPipes[i].func, overTcp[i].func);
        EXPECT_EQ(overPipes[i].rawHex, overTcp[i].rawHex);
    }
}

TEST_F(NetStdioTest, EachConnectionStartsTheCommandAgain)
{
    std::unique_ptr<NetEndPoint> ep;
    for (int i = 0; i < 2; ++i)
    {
        std::string rec = dir + "/record" + std::to_string(i);
        Error e;
        ep.reset(NetEndPoint::Create(StdioPort(rec, {"--fault", "no-release"}).c_str(), e));
        ASSERT_TRUE(ep);
        EXPECT_TRUE(ep->IsPipe());
        EXPECT_STREQ(ep->Address(0).Text(), "unknown");
        std::unique_ptr<NetTransport> t(ep->Connect(e));
        ASSERT_TRUE(t) << ClientConnection::Text(e);
        EXPECT_FALSE(t->IsNetwork());
        EXPECT_FALSE(t->IsAccepted());
        EXPECT_EQ(t->SendBufferSize(), 2048);
        EXPECT_EQ(t->ReceiveBufferSize(), 2048);
        EXPECT_STREQ(t->PeerAddress(0).Text(), "unknown");
        EXPECT_EQ(t->IsAlive(), 1);
        t.reset();
        ep.reset(); // waits for this command
        struct stat s;
        EXPECT_EQ(stat(rec.c_str(), &s), 0) << "the command ran for connection " << i;
    }
}

TEST_F(NetStdioTest, AnEndedCommandIsTheEndOfTheStreamAndNoSignal)
{
    ClientConnection c("rsh:true");
    ASSERT_TRUE(c.rpc) << c.connectError.Text();
    EXPECT_EQ(c.Receive(), 0);
    EXPECT_FALSE(c.receiveError.Test()) << ClientConnection::Text(c.receiveError);
    EXPECT_EQ(c.rpc->IsAlive(), 0);

    // Writing to it fails with a message; the broken pipe's signal never
    // reaches the program.
    Error e;
    NetTransport* t = c.endPoint->Connect(e);
    ASSERT_TRUE(t);
    std::unique_ptr<NetTransport> owned(t);
    char b;
    ASSERT_EQ(t->Receive(&b, 1, e), 0);
    std::string big(1 << 17, 'x');
    t->Send(big.data(), int(big.size()), e);
    EXPECT_EQ(ClientConnection::Text(e), "TCP send failed.\nwrite: socket stdio: Broken pipe");
}

TEST_F(NetStdioTest, ACancelEndsASilentRead)
{
    ClientConnection c("rsh:cat");
    ASSERT_TRUE(c.rpc) << c.connectError.Text();
    StopKeepAlive keepAlive;
    keepAlive.alive = 0;
    c.rpc->SetKeepAlive(&keepAlive);
    auto start = Clock::now();
    EXPECT_EQ(c.Receive(), 0);
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(ClientConnection::Text(c.receiveError), "TCP receive interrupted by client.");
    EXPECT_LT(took, 1.5);
}

TEST_F(NetStdioTest, CommandsStartWithoutAShell)
{
    // Quoting groups an argument; nothing else in the text means more.
    std::string mark = dir + "/started by a shell";
    for (std::string port :
         {"rsh:true ; touch \"" + mark + "\"", "rsh:true \"$(touch '" + mark + "')\"",
          "jsh:true | touch \"" + mark + "\"", "rsh:true && touch \"" + mark + "\""})
    {
        SCOPED_TRACE(port);
        ClientConnection c(port);
        ASSERT_TRUE(c.rpc) << c.connectError.Text();
        EXPECT_EQ(c.Receive(), 0);
    }
    struct stat s;
    EXPECT_NE(stat(mark.c_str(), &s), 0);

    ClientConnection missing("rsh:\"" + dir + "/no such program\" -x");
    EXPECT_FALSE(missing.rpc);
    EXPECT_EQ(std::string(missing.connectError.Text()),
              "Execution Failed: \"" + dir + "/no such program\" -x: No such file or directory");
}
