// The wire format: framed messages against the test server, and the
// parser and the send buffer on bytes made here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientConnection.h"
#include "MemoryTransport.h"
#include "QxDebugConfig.h"
#include "RpcTransport.h"
#include "ServerFixture.h"
#include "Tunables.h"

namespace
{
// The test's own encoding of one variable.
std::string Var(const std::string& name, const std::string& value)
{
    std::string out = name;
    out += '\0';
    uint32_t n = uint32_t(value.size());
    for (int i = 0; i < 4; ++i)
        out += char((n >> (8 * i)) & 0xFF);
    return out + value + '\0';
}

std::string Framed(const std::string& body)
{
    std::string h(5, '\0');
    uint32_t n = uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        h[1 + i] = char((n >> (8 * i)) & 0xFF);
    h[0] = char(h[1] ^ h[2] ^ h[3] ^ h[4]);
    return h + body;
}

std::string S(const StrPtr* p)
{
    return p ? std::string(p->Text(), size_t(p->Length())) : "<none>";
}
} // namespace

using RpcWireServerTest = ServerFixture;

TEST_F(RpcWireServerTest, FramesReachTheServerByteForByte)
{
    StartServer({});
    ClientConnection c(Address());
    ASSERT_TRUE(c.rpc) << c.connectError.Text();

    c.Send({{"func", "release"}});
    const std::string binary("\0\x01\xff\x7f", 4);
    c.Send({{"", "a"}, {"empty", ""}, {"bin", binary}, {"", "b"}, {"func", "user-test"}});
    ASSERT_EQ(c.Receive(), 1) << ClientConnection::Text(c.receiveError);
    EXPECT_EQ(c.Var("func"), "release");
    c.Send({{"func", "release2"}});
    EXPECT_EQ(c.Receive(), 0) << "the server's close is a clean end";
    EXPECT_FALSE(c.receiveError.Test()) << ClientConnection::Text(c.receiveError);
    c.rpc.reset();

    ASSERT_EQ(Finish(), 0);
    ASSERT_GE(frames.size(), 2u);
    // The "release" example: header 11 11 00 00 00, 17-byte body.
    EXPECT_EQ(frames[0].rawHex, "1111000000"
                                "66756e6300070000007265"
                                "6c6561736500");
    EXPECT_EQ(frames[1].rawHex,
              ServerFixture::Hex(Framed(Var("", "a") + Var("empty", "") + Var("bin", binary) +
                                        Var("", "b") + Var("func", "user-test"))));
    std::vector<std::pair<std::string, std::string>> expected = {
        {"", "a"}, {"empty", ""}, {"bin", binary}, {"", "b"}, {"func", "user-test"}};
    EXPECT_EQ(frames[1].vars, expected);
}

TEST_F(RpcWireServerTest, ReceivesPositionalEmptyBinaryAndTheSmallestBody)
{
    // The 11-byte body: "func", NUL, length 1, one byte, NUL.
    std::string smallest = Framed(Var("func", "x"));
    ASSERT_EQ(smallest.size(), 16u);
    StartServer({"--scenario", WriteScenario(R"({"steps": [{"expect": "user-test", "reply": [
        {"send": [["", "a"], ["n", "1"], ["empty", ""], ["bin", {"hex": "00017a00"}], ["", "b"],
                  ["func", "client-Echo"]]},
        {"raw": ")" + ServerFixture::Hex(smallest) +
                                             R"("},
        "release"]}]})")});
    ClientConnection c(Address());
    ASSERT_TRUE(c.rpc) << c.connectError.Text();
    c.Send({{"func", "user-test"}});

    ASSERT_EQ(c.Receive(), 1) << ClientConnection::Text(c.receiveError);
    EXPECT_FALSE(c.receiveError.Test());
    ASSERT_EQ(c.in.ArgCount(), 2);
    EXPECT_EQ(S(c.in.GetArg(0)), "a");
    EXPECT_EQ(S(c.in.GetArg(1)), "b");
    EXPECT_EQ(c.Var("n"), "1");
    ASSERT_NE(c.in.GetVar("empty"), nullptr);
    EXPECT_EQ(c.in.GetVar("empty")->Length(), 0);
    EXPECT_EQ(c.Var("bin"), std::string("\0\x01z\0", 4));
    EXPECT_EQ(c.Var("func"), "client-Echo");

    ASSERT_EQ(c.Receive(), 1) << ClientConnection::Text(c.receiveError);
    EXPECT_EQ(c.Var("func"), "x");
    ASSERT_EQ(c.Receive(), 1);
    EXPECT_EQ(c.Var("func"), "release");
    c.rpc.reset();
    EXPECT_EQ(Finish(), 0);
}

// Every broken frame the server can send, and what the receiver makes
// of it: the result of ReceiveMessage, then Parse when a body came whole.
TEST_F(RpcWireServerTest, BrokenFramesAreRefusedWithTheirMessages)
{
    const std::string partner = "RpcTransport: partner is not a Tessaryn client/server.";
    const std::string partial = "RpcTransport: partial message read";
    struct Row
    {
        const char* fault;
        int result;
        std::string text;
        const char* varLeft; // a variable parsed before the fault, or null
    } rows[] = {
        {"bad-check", -1, partner, nullptr},
        {"length-short", -1, partner, nullptr}, // 10: below the smallest body
        {"length-long", -1, partner, nullptr},  // 0x1FFFFFFF
        {"huge-length", -1, partial, nullptr},  // 0x1FFFFFFE passes, the bytes never come
        {"short-body", -1, partial, nullptr},
        {"bad-terminator", 1, partner, nullptr},
        {"bit31-length", 1, partner, nullptr},
        {"name-without-nul", 1, partner, "func"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.fault);
        StartServer({"--fault", row.fault});
        {
            ClientConnection c(Address());
            ASSERT_TRUE(c.rpc) << c.connectError.Text();
            c.Send({{"func", "user-x"}});
            EXPECT_EQ(c.Receive(), row.result);
            EXPECT_EQ(ClientConnection::Text(c.receiveError), row.text);
            if (row.varLeft)
            {
                EXPECT_EQ(c.Var(row.varLeft), "release");
            }
            // A lying length costs only what arrived.
            EXPECT_LT(c.in.Bytes().Size(), 4 << 20);
        }
        Finish();
        frames.clear();
        record.clear();
    }
}

TEST(RpcRecvBufferTest, ParseTable)
{
    const std::string ok = Var("func", "x") + Var("", "p");
    std::string lengthPast = Var("a", "1") + std::string("b\0\x09\0\0\0xy\0", 9);
    std::string bit31 = Var("a", "1") + std::string("b\0\x01\0\0\x80x\0", 8);
    std::string badEnd = Var("a", "1") + Var("c", "yz");
    badEnd.back() = '!';
    std::string noNul = Var("a", "1") + "name";
    std::string shortLength = Var("a", "1") + std::string("b\0\x01\0", 4);
    struct Row
    {
        const char* what;
        std::string body;
        bool good;
        int vars; // named variables parsed
        int args; // positional ones
    } rows[] = {
        {"empty body", "", true, 0, 0},
        {"named and positional", ok, true, 1, 1},
        {"value past the end", lengthPast, false, 1, 0},
        {"bit 31 in the length", bit31, false, 1, 0},
        {"closing byte not NUL", badEnd, false, 1, 0},
        {"name without NUL", noNul, false, 1, 0},
        {"length cut off", shortLength, false, 1, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        RpcRecvBuffer in;
        in.Bytes().Set(row.body.data(), int(row.body.size()));
        Error e;
        in.Parse(e);
        EXPECT_EQ(ClientConnection::Text(e),
                  row.good ? "" : "RpcTransport: partner is not a Tessaryn client/server.");
        EXPECT_EQ(in.Vars().Count(), row.vars);
        EXPECT_EQ(in.ArgCount(), row.args);
        if (row.vars && !row.good)
        {
            EXPECT_EQ(S(in.GetVar("a")), "1") << "what came before the fault stays";
        }
    }
}

TEST(RpcSendBufferTest, EncodingStreamingAndCopies)
{
    RpcSendBuffer b;
    b.PutVar("e", StrPtr("", 0));
    EXPECT_EQ(std::string(b.Bytes().Text(), size_t(b.Length())), std::string("e\0\0\0\0\0\0", 7));

    // Names and values of every length around the short copies' edges
    // (3/4, 7/8, 16/17) come out byte for byte, each after the other.
    std::string expected;
    b.Clear();
    for (size_t n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33})
    {
        std::string name, value;
        for (size_t i = 0; i < n; ++i)
        {
            name += char('a' + i % 26);
            value += char(0xF0 - i);
        }
        b.PutVar(StrPtr(name.data(), int(n)), StrPtr(value.data(), int(n)));
        expected += Var(name, value);
    }
    EXPECT_EQ(std::string(b.Bytes().Text(), size_t(b.Length())), expected);

    // A streamed value encodes as the same bytes as one put at once.
    b.Clear();
    StrBuf& raw = b.BeginVar("data");
    raw.Append("con", 3);
    b.AppendRaw("tent", 4);
    b.PutVar("func", StrPtr("client-WriteFile"));
    EXPECT_EQ(std::string(b.Bytes().Text(), size_t(b.Length())),
              Var("data", "content") + Var("func", "client-WriteFile"));

    // The reply to a flush1 echoes everything but func and data.
    RpcRecvBuffer in;
    std::string body = Var("fseq", "3") + Var("data", "d") + Var("himark", "9") + Var("func", "f");
    in.Bytes().Set(body.data(), int(body.size()));
    Error e;
    in.Parse(e);
    b.Clear();
    b.CopyVars(in);
    EXPECT_EQ(std::string(b.Bytes().Text(), size_t(b.Length())),
              Var("fseq", "3") + Var("himark", "9"));
}

TEST(RpcTransportTest, TooBigIsNeverSent)
{
    auto* mem = new MemoryTransport;
    RpcTransport rpc(mem);
    RpcSendBuffer b;
    // Untouched pages: the block is reserved, not written.
    StrBuf& raw = b.BeginVar("data");
    ASSERT_NE(raw.Alloc(0x1FFFFFFF - 10), nullptr); // "data", NUL, length, value, NUL
    b.EndVar();
    ASSERT_EQ(unsigned(b.Length()), 0x1FFFFFFFu);
    Error re, se;
    rpc.SendMessage(b, re, se);
    rpc.Flush(re, se);
    EXPECT_EQ(ClientConnection::Text(se), "Rpc buffer too big to send!");
    EXPECT_TRUE(se.IsFatal());
    EXPECT_TRUE(mem->output.empty());
}

TEST(RpcTransportTest, DebugOutputShowsBigValuesAsBig)
{
    struct Capture : QxDebugConfig
    {
        std::string text;
    } capture;
    capture.SetHook([](void* data, StrBuf* line)
                    { static_cast<Capture*>(data)->text += line->Text(); },
                    &capture);
    capture.Install();
    Tunables::Set(DT_RPC, 3);
    RpcSendBuffer b;
    b.PutVar("small", StrPtr(std::string(109, 's').c_str()));
    b.PutVar("large", StrPtr(std::string(110, 'l').c_str()));
    RpcRecvBuffer in;
    in.Bytes().Set(b.Bytes());
    Error e;
    in.Parse(e);
    Tunables::Unset("rpc");

    EXPECT_NE(capture.text.find("RpcSendBuffer small = " + std::string(109, 's') + "\n"),
              std::string::npos);
    EXPECT_NE(capture.text.find("RpcSendBuffer large = <big>\n"), std::string::npos);
    EXPECT_NE(capture.text.find("RpcRecvBuffer small = " + std::string(109, 's') + "\n"),
              std::string::npos);
    EXPECT_NE(capture.text.find("RpcRecvBuffer large = <big>\n"), std::string::npos);
}

// Small messages share large writes; the bytes are the frames one after
// the other, and nothing leaves before a flush while the batch has room.
TEST(RpcTransportTest, SmallMessagesLeaveInLargeWrites)
{
    auto* mem = new MemoryTransport;
    RpcTransport rpc(mem);
    RpcSendBuffer b;
    b.PutVar("data", StrPtr("0123456789abcdef"));
    b.PutVar("func", StrPtr("client-WriteFile"));
    const std::string frame =
        Framed(Var("data", "0123456789abcdef") + Var("func", "client-WriteFile"));
    Error re, se;
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        rpc.SendMessage(b, re, se);
    rpc.Flush(re, se);
    ASSERT_FALSE(re.Test() || se.Test());
    std::string all;
    for (int i = 0; i < count; ++i)
        all += frame;
    EXPECT_EQ(mem->output, all);
    EXPECT_LE(mem->rounds, int(all.size()) / RpcTransport::kBatchSize + 1);

    mem->output.clear();
    rpc.SendMessage(b, re, se);
    EXPECT_TRUE(mem->output.empty()) << "a small message waits for a read or a flush";
}

// Frames whole in the input buffer and frames cut across reads are
// received alike, in order, however the bytes arrive.
TEST(RpcTransportTest, FramesArriveWholeOrInPieces)
{
    std::string stream;
    for (int i = 0; i < 50; ++i)
        stream += Framed(Var("data", std::string(size_t(i * 37 % 300), 'x')) +
                         Var("func", "f" + std::to_string(i)));
    for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1) << 20})
    {
        RpcTransport rpc(new MemoryTransport(stream, piece));
        Error re, se;
        for (int i = 0; i < 50; ++i)
        {
            RpcRecvBuffer in;
            ASSERT_EQ(rpc.ReceiveMessage(in, re, se), 1) << piece << " " << i;
            in.Parse(re);
            ASSERT_FALSE(re.Test());
            EXPECT_EQ(S(in.GetVar("func")), "f" + std::to_string(i)) << piece;
            EXPECT_EQ(S(in.GetVar("data")).size(), size_t(i * 37 % 300)) << piece;
        }
        RpcRecvBuffer in;
        EXPECT_EQ(rpc.ReceiveMessage(in, re, se), 0) << "the stream ends after the last frame";
    }
}

// A message viewed where it arrived keeps its bytes however the input
// moves on: other buffers receiving the rest of the stream (the input
// buffer wraps and is replaced), its own copy-out, the transport's end.
TEST(RpcTransportTest, ViewedMessagesOutliveTheInputMovingOn)
{
    std::string stream;
    const int frames = 300; // well past one input buffer
    for (int i = 0; i < frames; ++i)
        stream += Framed(Var("data", std::string(size_t(500 + i), char('a' + i % 26))) +
                         Var("func", "f" + std::to_string(i)) + Var("", "p" + std::to_string(i)));
    auto same = [](RpcRecvBuffer& in, int i)
    {
        return S(in.GetVar("func")) == "f" + std::to_string(i) &&
               S(in.GetVar("data")) == std::string(size_t(500 + i), char('a' + i % 26)) &&
               S(in.GetArg(0)) == "p" + std::to_string(i);
    };
    for (size_t piece : {size_t(7), size_t(4096), size_t(1) << 20})
    {
        SCOPED_TRACE(piece);
        auto* rpc = new RpcTransport(new MemoryTransport(stream, piece));
        Error re, se;
        RpcRecvBuffer first, copied, rest;
        // The first frame whole in the input, so viewed; the second too,
        // while the first still views (it is copied then).
        ASSERT_EQ(rpc->ReceiveMessage(first, re, se), 1);
        first.Parse(re);
        const StrPtr* data = first.GetVar("data");
        ASSERT_TRUE(data);
        const char* text = data->Text(); // a handler's own pointer
        ASSERT_EQ(rpc->ReceiveMessage(copied, re, se), 1);
        copied.Parse(re);
        for (int i = 2; i < frames / 2; ++i)
        {
            rest.Clear();
            ASSERT_EQ(rpc->ReceiveMessage(rest, re, se), 1) << i;
            rest.Parse(re);
            ASSERT_TRUE(same(rest, i)) << i;
        }
        EXPECT_TRUE(same(first, 0));
        EXPECT_EQ(first.GetVar("data")->Text(), text) << "the bytes did not move";
        EXPECT_TRUE(same(copied, 1));

        // Bytes of its own: the variables follow the copy.
        first.Bytes();
        EXPECT_TRUE(same(first, 0));

        // A view the transport outlives no longer.
        rest.Clear();
        ASSERT_EQ(rpc->ReceiveMessage(rest, re, se), 1);
        rest.Parse(re);
        delete rpc;
        EXPECT_TRUE(same(rest, frames / 2));
        EXPECT_FALSE(re.Test());
    }
}
