// Secrets stay out of the trace, and a stored ticket answers only the
// server it was stored for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Client.h"
#include "QxDebugConfig.h"
#include "RpcRecvBuffer.h"
#include "RpcSendBuffer.h"
#include "Tunables.h"

namespace
{
// Collects the trace in a string for as long as it lives, with the RPC level at 3, and sets the
// level to 0 at the end. The hook keeps a pointer to the text member, so an instance must stay
// where it was built. Since text is declared before config, it is destroyed after it.
struct TraceCapture
{
    TraceCapture()
    {
        Tunables::Set(DT_RPC, 3);
        config.SetHook([](void* d, StrBuf* line)
                       { static_cast<std::string*>(d)->append(line->Text()); },
                       &text);
        config.Install();
    }
    ~TraceCapture() { Tunables::Set(DT_RPC, 0); }

    std::string text;
    QxDebugConfig config;
};
} // namespace

TEST(RpcSecretsTest, TraceMasksDigestsTokensAndTickets)
{
    // The server's frame, built before the trace is on.
    RpcSendBuffer ticket;
    // With the trace on, this put would itself log the ticket in plain and fail the search below.
    ticket.PutVar("data", StrPtr("TICKET42"));
    ticket.PutVar("func", StrPtr("client-SetPassword"));

    TraceCapture trace;
    RpcSendBuffer reply;
    reply.SetMaskSecrets(true); // a reply to a password prompt
    reply.PutVar("data", StrPtr("0123456789ABCDEF0123456789ABCDEF"));
    reply.PutVar("token", StrPtr("FEDCBA"));
    // Put while masking is on, yet expected in plain: the mask picks values by name.
    reply.PutVar("daddr", StrPtr("127.0.0.1:1666"));
    reply.SetMaskSecrets(false);
    reply.PutVar("data", StrPtr("plain output"));

    RpcRecvBuffer in;
    in.Bytes().Set(ticket.Bytes());
    Error e;
    in.Parse(e);
    EXPECT_FALSE(e.Test());
    ASSERT_NE(in.GetVar("data"), nullptr);
    EXPECT_EQ(std::string(in.GetVar("data")->Text()), "TICKET42") << "only the trace is masked";

    // The digest is these 16 characters twice over, so finding one half is enough to catch a
    // partial leak.
    for (const char* secret : {"0123456789ABCDEF", "FEDCBA", "TICKET42"})
        EXPECT_EQ(trace.text.find(secret), std::string::npos) << secret << " in\n" << trace.text;
    EXPECT_NE(trace.text.find("RpcSendBuffer data = <masked>"), std::string::npos) << trace.text;
    EXPECT_NE(trace.text.find("RpcRecvBuffer data = <masked>"), std::string::npos) << trace.text;
    EXPECT_NE(trace.text.find("daddr = 127.0.0.1:1666"), std::string::npos) << trace.text;
    EXPECT_NE(trace.text.find("data = plain output"), std::string::npos) << trace.text;
}

TEST(RpcSecretsTest, TicketsAnswerOnlyTheirOwnServer)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char dir[] = "/tmp/quorl-tickets-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string file = std::string(dir) + "/tickets.txt";
    // Both entries are for bob, so only the address tells the tickets apart.
    std::ofstream(file) << "other.example:1666=bob:OTHERTICKET\n"
                           "server.example:1666=bob:OWNTICKET\n";
    unsetenv("QXPASSWD");

    struct Row
    {
        const char* serverAddress; // what the server claims to be
        const char* password;
    };
    const Row rows[] = {
        {"", "OWNTICKET"},
        {"server.example:1666", "OWNTICKET"},
        // Naming another server must not get its ticket used here.
        {"other.example:1666", "OWNTICKET"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.serverAddress);
        Client c;
        c.IgnorePasswdSetting();
        c.SetTicketFile(file.c_str());
        c.SetPort("server.example:1666");
        c.SetUser("bob");
        // The look-up must go by the port set above, not by this claim: the last row claims
        // other.example:1666, whose entry is OTHERTICKET, and still expects OWNTICKET.
        c.SetServerAddress(StrPtr(r.serverAddress));
        EXPECT_EQ(std::string(c.GetPassword().Text()), r.password);
    }
    // The file goes first, as rmdir removes only an empty directory.
    std::remove(file.c_str());
    rmdir(dir);
}
