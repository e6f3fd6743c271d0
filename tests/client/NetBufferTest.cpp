// The buffered stream: when bytes are copied and when they go straight
// through, and compression in memory and against the test server.
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <string>

#include "ClientConnection.h"
#include "MemoryTransport.h"
#include "NetBuffer.h"
#include "QxDebugConfig.h"
#include "RpcTransport.h"
#include "ServerFixture.h"
#include "Tunables.h"

namespace
{
// Builds n predictable bytes whose letters change at each step, so a lost, doubled or swapped
// piece shows in a comparison. Position 0 gives 'a', position 1 gives 'h' and position 13 gives
// (91 + 1) % 26 = 14, an 'o'. The text repeats after 338 bytes, so a long one also deflates to far
// less than its size.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + (i * 7 + i / 13) % 26);
    return s;
}

// The four bytes are the length fields of the empty stored block zlib writes at a flush. The size
// test comes first because s.size() - 4 would wrap on a shorter string and compare would throw.
// The explicit length 4 is needed since the literal starts with a NUL and would otherwise make an
// empty string.
bool EndsWithFullFlush(const std::string& s)
{
    return s.size() >= 4 && s.compare(s.size() - 4, 4, std::string("\0\0\xff\xff", 4)) == 0;
}

// A raw deflate stream inflated (what a peer reads of it).
std::string Inflated(const std::string& deflated)
{
    z_stream z = {};
    // Negative window bits select raw deflate with a 32 KB window: no zlib header is expected and
    // no checksum at the end. The zeroed z gives zlib its default allocators.
    inflateInit2(&z, -15);
    std::string out;
    char chunk[4096];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = unsigned(deflated.size());
    // A full chunk means more output may be waiting, so the loop runs until one is left partly
    // empty. When the output is an exact multiple of 4096, the next round makes no progress,
    // inflate returns the negative Z_BUF_ERROR, and the break keeps what was already appended.
    do
    {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        if (inflate(&z, Z_SYNC_FLUSH) < 0) break;
        out.append(chunk, sizeof chunk - z.avail_out);
    } while (z.avail_out == 0);
    inflateEnd(&z);
    return out;
}

// A message's body built apart, and its frame.
std::string BodyOf(const std::vector<std::pair<std::string, std::string>>& vars)
{
    // This buffer is attached to no transport, so the result can serve as the reference for
    // messages built in a send queue. The value is passed with its length and may hold NUL bytes;
    // the name ends at its first NUL.
    RpcSendBuffer b;
    for (const auto& [name, value] : vars)
        b.PutVar(StrPtr(name.c_str()), StrPtr(value.data(), int(value.size())));
    b.EndVar();
    return std::string(b.Bytes().Text(), size_t(b.Length()));
}

// Gives the bytes a peer should read for one message: the header made from the body's size, then
// the body unchanged.
std::string Framed(const std::string& body)
{
    unsigned char header[RpcTransport::kHeaderSize];
    RpcTransport::MakeHeader(unsigned(body.size()), header);
    return std::string(reinterpret_cast<char*>(header), sizeof header) + body;
}
} // namespace

// The two sizes sit on either side of the limit: 4095 bytes wait for a flush, 4096 go out at once.
// The raw pointer is kept only to look into the transport after the buffer has been given it.
TEST(NetBufferTest, SmallSendsWaitLargeOnesGoStraight)
{
    auto* mem = new MemoryTransport;
    NetBuffer buf(mem);
    Error re, se;
    std::string small = Pattern(4095);
    buf.Send(small.data(), int(small.size()), re, se);
    EXPECT_TRUE(mem->output.empty()) << "4095 bytes stay queued";
    buf.Flush(re, se);
    EXPECT_EQ(mem->output, small);

    // Emptied so that the next comparison sees the large send alone.
    mem->output.clear();
    std::string large = Pattern(4096);
    buf.Send(large.data(), int(large.size()), re, se);
    EXPECT_EQ(mem->output, large);
    // Equal content would not prove a direct send. The transport notes the window's start before
    // moving it, so the same address means that no copy was made.
    EXPECT_EQ(mem->lastSendStart, large.data()) << "sent from the caller's memory";
    EXPECT_FALSE(re.Test() || se.Test());
}

// Messages framed in the send queue, or around it when they do not fit,
// make one stream: every header and body in order, whatever the sizes
// next to the queue's capacity.
TEST(NetBufferTest, FramedMessagesKeepTheirOrderAcrossTheQueue)
{
    auto* mem = new MemoryTransport;
    RpcTransport rpc(mem);
    // The sizes below are derived from the real capacity, so the cases stay at the edge of the
    // queue if its default changes.
    const int capacity = rpc.SendCapacity();
    std::string expected;
    Error re, se;
    int i = 0;
    for (int size : {1, 16, capacity - 40, 16, capacity - 5 - 17, 1, capacity, 3 * capacity, 16})
    {
        RpcSendBuffer out;
        // Adding i varies the lengths further: the two capacity-sized cases become capacity + 6
        // and 3 * capacity + 7 bytes of value, and the three 16s become 17, 19 and 24. A message
        // sent in another's place would therefore not match.
        std::string value = Pattern(size_t(size) + size_t(i));
        out.PutVar("data", StrPtr(value.data(), int(value.size())));
        out.PutVar("func", StrPtr("client-WriteFile"));
        out.EndVar();
        unsigned char header[RpcTransport::kHeaderSize];
        RpcTransport::MakeHeader(unsigned(out.Length()), header);
        // The expected bytes are taken before the send, so they do not depend on what SendMessage
        // leaves in the buffer.
        expected.append(reinterpret_cast<char*>(header), sizeof header);
        expected.append(out.Bytes().Text(), size_t(out.Length()));
        rpc.SendMessage(out, re, se);
        ++i;
    }
    rpc.Flush(re, se);
    EXPECT_FALSE(re.Test() || se.Test());
    // Compared with == inside EXPECT_TRUE so that a failure prints two sizes rather than several
    // queues full of text.
    EXPECT_TRUE(mem->output == expected)
        << mem->output.size() << " bytes against " << expected.size();
}

// A message built in the send queue's room goes out as the same bytes as
// one built apart, and reads back the same while it is built, whatever
// the queue does meanwhile: a flush moves it, other bytes are queued, a
// second message is sent, the queue grows into new memory, compression or
// the byte dump (which masks secrets) starts, or the message outgrows the
// room or streams a value.
TEST(NetBufferTest, MessagesBuiltInTheQueueGoOutAsBuiltApart)
{
    // One way of disturbing a message that is half built. A row without a function builds its
    // message undisturbed, and the size or the streaming of the value is then what is tested.
    struct Row
    {
        const char* label;
        size_t value; // bytes of "data"
        bool streamed;
        // Runs half way through the build; may add to what the peer reads.
        std::function<void(RpcTransport&, std::string& peer)> meanwhile;
    } rows[] = {
        {"nothing", 16, false, nullptr},
        {"a flush and a read", 300, false,
         [](RpcTransport& t, std::string&)
         {
             Error re, se;
             t.Flush(re, se);
             char c;
             // The transport was created with the single input byte "x", so exactly this one read
             // can succeed.
             EXPECT_EQ(t.ReceiveExact(&c, 1, re, se), 1);
         }},
        {"bytes queued", 16, false,
         [](RpcTransport& t, std::string& peer)
         {
             Error re, se;
             t.Send("raw", 3, re, se);
             // The raw bytes are queued while the message is still open, so the peer must read
             // them ahead of its frame. Appending here, before the message's own frame is added,
             // records that order.
             peer += "raw";
         }},
        {"another message", 40, false,
         [](RpcTransport& t, std::string& peer)
         {
             // This second buffer is not attached, and its message overtakes the one being built
             // in the queue. Its last variable is not ended here, yet the frame must equal the one
             // from BodyOf, which does end it.
             RpcSendBuffer other;
             other.PutVar("func", StrPtr("protocol"));
             Error re, se;
             t.SendMessage(other, re, se);
             peer += Framed(BodyOf({{"func", "protocol"}}));
         }},
        {"the queue grows", 16, false,
         [](RpcTransport& t, std::string&) { t.SetBufferSizes(0, 4 * t.SendCapacity()); }},
        {"compression", 500, false,
         [](RpcTransport& t, std::string&)
         {
             Error e;
             t.StartSendCompression(e);
         }},
        {"the byte dump", 16, false, [](RpcTransport&, std::string&) { Tunables::Set(DT_NET, 5); }},
        {"outgrows the room", 100000, false, nullptr},
        {"a streamed value", 5000, true, nullptr},
    };
    std::string trace;
    QxDebugConfig config;
    // The hook receives its context as a plain pointer, so the lambda captures nothing and gets
    // the trace string through d. One string collects the lines of all rows and is examined after
    // the loop.
    config.SetHook(
        [](void* d, StrBuf* line) { static_cast<std::string*>(d)->append(line->Text()); }, &trace);
    config.Install();
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.label);
        auto* mem = new MemoryTransport("x");
        RpcTransport rpc(mem);
        RpcSendBuffer out;
        // From here on, out builds its messages in the transport's queue instead of apart.
        rpc.Attach(out);
        Error re, se;
        std::string peer, value = Pattern(r.value);
        // Each is built after one already queued, and another follows.
        std::vector<std::pair<std::string, std::string>> first = {{"func", "dm-Ping"}},
                                                         vars = {{"password", "hunter2"},
                                                                 {"data", value},
                                                                 {"func", "client-WriteFile"}};
        // The queue is not empty when the tested message starts, so its body does not begin at the
        // front of the queue.
        out.PutVar("func", StrPtr("dm-Ping"));
        rpc.SendMessage(out, re, se);
        peer += Framed(BodyOf(first));
        // The message is now open with one variable written. It is also the secret that the byte
        // dump must mask.
        out.PutVar("password", StrPtr("hunter2"));
        size_t plain = 0; // what went out before compression started
        if (r.meanwhile)
        {
            // The flush puts the first message on the wire uncompressed, so the output's size
            // marks where deflated bytes would begin. It has to be measured before the row's
            // function runs. If that function did not start compression, npos says that there is
            // nothing to inflate.
            rpc.Flush(re, se);
            plain = mem->output.size();
            r.meanwhile(rpc, peer);
            if (!rpc.IsSendCompressed()) plain = std::string::npos;
        }
        if (r.streamed)
        {
            // The value is appended to the open variable, so its length is not known when the
            // variable begins. The next PutVar follows without an explicit end, and the body must
            // still match.
            StrBuf& data = out.BeginVar("data");
            data.Append(value.data(), int(value.size()));
        }
        else
            out.PutVar("data", StrPtr(value.data(), int(value.size())));
        out.PutVar("func", StrPtr("client-WriteFile"));
        out.EndVar();
        std::string body = BodyOf(vars);
        // Checked before the send: the message must read back whole and in one piece even if the
        // queue moved or grew under it.
        EXPECT_TRUE(std::string(out.Bytes().Text(), size_t(out.Length())) == body);
        rpc.SendMessage(out, re, se);
        peer += Framed(body);
        // The same buffer is used again after a send. Anything left over from the previous message
        // would show up in this last frame.
        out.PutVar("func", StrPtr("dm-Ping"));
        rpc.SendMessage(out, re, se);
        peer += Framed(BodyOf(first));
        rpc.Flush(re, se);
        // Only one row switches the dump on, and it must not stay on for the rows after it.
        Tunables::Set(DT_NET, 0);
        EXPECT_FALSE(re.Test() || se.Test());
        std::string got = mem->output;
        // Rows without a function leave plain at 0, which would look like output compressed from
        // the first byte, hence the second condition. For the compression row, the plain start is
        // kept and the rest is inflated before comparing.
        if (plain != std::string::npos && r.meanwhile)
            got = got.substr(0, plain) + Inflated(got.substr(plain));
        EXPECT_TRUE(got == peer) << got.size() << " bytes against " << peer.size();
    }
    // Shows that a dump was really written; without it, the search for the secret would pass on an
    // empty trace.
    EXPECT_NE(trace.find("NetBuffer snd"), std::string::npos);
    EXPECT_EQ(trace.find("hunter2"), std::string::npos) << "the dump masks the secret";
}

TEST(NetBufferTest, LargeReadsLandInTheCallersMemory)
{
    std::string input = Pattern(40000);
    auto* mem = new MemoryTransport(input);
    NetBuffer buf(mem);
    Error re, se;
    std::string got(32768, '\0');
    ASSERT_EQ(buf.ReceiveExact(got.data(), 32768, re, se), 32768);
    EXPECT_EQ(got, input.substr(0, 32768));
    // The transport notes the window of its latest round. Its pieces may be up to 1 MB, so one
    // round can fill the 32768 bytes, and the address matches only if that round began at the
    // caller's own buffer.
    EXPECT_EQ(mem->lastRecvEnd, got.data() + 0) << "the first round read straight in";

    std::string rest(100, '\0');
    ASSERT_EQ(buf.ReceiveExact(rest.data(), 100, re, se), 100);
    EXPECT_EQ(rest, input.substr(32768, 100));
    EXPECT_NE(mem->lastRecvEnd, rest.data()) << "a small read goes through the buffer";

    // The connection goes: what is buffered is dropped.
    mem->alive = 0;
    // Asking is what makes the buffer notice the loss. Of the 7232 bytes left after the large read
    // only 100 were asked for, so there can be unread bytes to drop.
    EXPECT_EQ(buf.IsAlive(), 0);
    // With the input gone as well, a byte could come only from the buffer, so the 0 below proves
    // that it was emptied.
    mem->input.clear();
    char c;
    EXPECT_EQ(buf.ReceiveExact(&c, 1, re, se), 0);
}

TEST(NetBufferTest, CompressedRoundTripEndsEachFlushWithAFullFlush)
{
    auto* out = new MemoryTransport;
    NetBuffer sender(out);
    Error re, se;
    sender.StartSendCompression(se);
    sender.StartSendCompression(se); // a second start changes nothing
    std::string first = Pattern(100000), second = "a short second message";
    sender.Send(first.data(), int(first.size()), re, se);
    sender.Flush(re, se);
    EXPECT_TRUE(EndsWithFullFlush(out->output));
    // Remembers where the first flush ended, so the stream can be cut there later.
    size_t firstPart = out->output.size();
    EXPECT_LT(firstPart, first.size());
    sender.Send(second.data(), int(second.size()), re, se);
    sender.Flush(re, se);
    EXPECT_TRUE(EndsWithFullFlush(out->output));
    ASSERT_FALSE(se.Test());

    // Fed in small pieces, the receiver inflates the same bytes again.
    auto* in = new MemoryTransport(out->output, 333);
    NetBuffer receiver(in);
    receiver.StartReceiveCompression(re);
    std::string got(first.size() + second.size(), '\0');
    ASSERT_EQ(receiver.ReceiveExact(got.data(), int(got.size()), re, se), int(got.size()))
        << ClientConnection::Text(re);
    EXPECT_EQ(got, first + second);

    // The flushed first part alone is enough to inflate everything before it.
    auto* cut = new MemoryTransport(out->output.substr(0, firstPart));
    NetBuffer partial(cut);
    partial.StartReceiveCompression(re);
    std::string firstAgain(first.size(), '\0');
    EXPECT_EQ(partial.ReceiveExact(firstAgain.data(), int(first.size()), re, se),
              int(first.size()));
    EXPECT_EQ(firstAgain, first);
}

TEST(NetBufferTest, AnEndedOrBrokenStreamIsAnError)
{
    // A peer never ends its stream: bytes asked for past an end never come.
    z_stream z{};
    // Raw deflate at the default level, without header or checksum, as the receiver expects it.
    // Z_FINISH then writes a final block, which a flush does not do.
    ASSERT_EQ(deflateInit2(&z, -1, 8, -15, 8, 0), Z_OK);
    std::string text = "ten bytes!", packed(64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(text.data());
    z.avail_in = unsigned(text.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = unsigned(packed.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts off the unused tail of the 64 bytes, so no zeros follow the end of the stream.
    packed.resize(packed.size() - z.avail_out);
    deflateEnd(&z);

    // The second row's first byte has all bits set, which announces a block of the reserved type
    // 3, so inflate rejects it at once. Its length is given explicitly.
    struct Row
    {
        const char* what;
        std::string input;
    } rows[] = {{"ended stream", packed},
                {"not deflate at all", std::string("\xff\xff\xff\xff", 4)}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        NetBuffer buf(new MemoryTransport(row.input));
        Error re, se;
        buf.StartReceiveCompression(re);
        std::string got(20, '\0');
        // The ended stream holds ten of the 20 bytes asked for, but the result is 0, not 10: an
        // exact read does not report a partial success.
        EXPECT_EQ(buf.ReceiveExact(got.data(), 20, re, se), 0);
        EXPECT_EQ(ClientConnection::Text(re), "Inflate failed!");
        EXPECT_TRUE(re.IsFatal());
    }
}

// The transport beneath the RpcTransport, so a test can see the
// compressed bytes that went on the wire.
class SpyTransport : public NetTransport
{
public:
    // Takes ownership: the destructor deletes the wrapped transport.
    explicit SpyTransport(NetTransport* real) : real(real) {}
    ~SpyTransport() override { delete real; }
    int SendOrReceive(NetIoWindow& io, Error& se, Error& re) override
    {
        // The real transport moves sendStart past the bytes it accepted, so the old start has to
        // be saved first. The difference is what was really sent, which also holds for a partial
        // send and for a round that only reads.
        char* from = io.sendStart;
        int r = real->SendOrReceive(io, se, re);
        wire.append(from, size_t(io.sendStart - from));
        return r;
    }
    int IsAlive() override { return real->IsAlive(); }
    bool IsNetwork() override { return true; }
    const StrPtr& LocalAddress(int f) override { return real->LocalAddress(f); }
    const StrPtr& PeerAddress(int f) override { return real->PeerAddress(f); }
    bool IsAccepted() override { return false; }
    void Send(const char* b, int n, Error& e) override { real->Send(b, n, e); }
    int Receive(char* b, int n, Error& e) override { return real->Receive(b, n, e); }
    void Close() override { real->Close(); }
    void SetKeepAlive(KeepAlive* k) override { real->SetKeepAlive(k); }
    int SendBufferSize() override { return real->SendBufferSize(); }
    int ReceiveBufferSize() override { return real->ReceiveBufferSize(); }

    NetTransport* real;
    std::string wire;
};

using CompressionServerTest = ServerFixture;

TEST_F(CompressionServerTest, ServerTurnsCompressionOnMidStream)
{
    // The server sends one plain message, then compress1, and deflates everything after it.
    StartServer({"--fault", "compress-mid"});
    ClientConnection c(Address());
    ASSERT_TRUE(c.rpc) << c.connectError.Text();
    c.Send({{"func", "user-info"}});
    ASSERT_EQ(c.Receive(), 1);
    EXPECT_EQ(c.Var("data"), "before compression");
    ASSERT_EQ(c.Receive(), 1);
    ASSERT_EQ(c.Var("func"), "compress1");
    // What follows may already sit in the buffer, compressed.
    c.rpc->StartReceiveCompression(c.receiveError);
    ASSERT_EQ(c.Receive(), 1) << ClientConnection::Text(c.receiveError);
    EXPECT_EQ(c.Var("data"), "after compression");
    ASSERT_EQ(c.Receive(), 1);
    EXPECT_EQ(c.Var("func"), "release");
    // The server's release is answered and flushed before the connection is dropped, since a
    // queued message would not reach it.
    c.Send({{"func", "release2"}});
    c.rpc->Flush(c.receiveError, c.sendError);
    EXPECT_FALSE(c.sendError.Test() || c.receiveError.Test());
    c.rpc.reset();
    EXPECT_EQ(Finish(), 0);
}

TEST_F(CompressionServerTest, ClientTurnsCompressionOnMidStream)
{
    StartServer({});
    Error e;
    // The connection is opened by hand here, because the spy has to sit between the socket and the
    // RpcTransport.
    std::unique_ptr<NetEndPoint> ep(NetEndPoint::Create(Address().c_str(), e));
    auto* spy = new SpyTransport(ep->Connect(e));
    ASSERT_NE(spy->real, nullptr) << ClientConnection::Text(e);
    ClientConnection c;
    c.rpc = std::make_unique<RpcTransport>(spy);

    // The announcement must be sent before compression starts so that the server can read it;
    // frames[0] is checked below for having arrived plain.
    c.Send({{"func", "compress1"}});
    c.rpc->StartSendCompression(c.sendError);
    std::string big = Pattern(50000);
    c.Send({{"data", big}, {"func", "user-test"}});
    // There is no flush before this read. The queued messages must go out by themselves, or the
    // server would have nothing to answer.
    ASSERT_EQ(c.Receive(), 1) << ClientConnection::Text(c.receiveError);
    EXPECT_EQ(c.Var("func"), "compress2");
    EXPECT_TRUE(EndsWithFullFlush(spy->wire)) << "a read flushes the deflate stream in full";
    // compress2 is the last plain message from the server, so inflating has to start after it is
    // read and before the next receive.
    c.rpc->StartReceiveCompression(c.receiveError);
    ASSERT_EQ(c.Receive(), 1) << ClientConnection::Text(c.receiveError);
    EXPECT_EQ(c.Var("func"), "release");
    c.Send({{"func", "release2"}});
    c.rpc->Flush(c.receiveError, c.sendError);
    EXPECT_TRUE(EndsWithFullFlush(spy->wire));
    EXPECT_LT(spy->wire.size(), big.size()) << "the bulk went compressed";
    c.rpc.reset();

    ASSERT_EQ(Finish(), 0);
    // The server saw compress1, user-test and release2, and the 50000 bytes came out of its
    // inflater unchanged.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_FALSE(frames[0].compressed);
    EXPECT_EQ(frames[1].func, "user-test");
    EXPECT_TRUE(frames[1].compressed);
    ASSERT_EQ(frames[1].vars.size(), 2u);
    EXPECT_EQ(frames[1].vars[0].second, big);
    EXPECT_EQ(frames[2].func, "release2");
}
