// Messages through RpcTransport over a socketpair (framed, buffered,
// received and parsed on the other end by a second RpcTransport) against
// a raw socket pair that writes the same byte stream, made beforehand,
// in 64 KiB writes and reads it in 64 KiB reads. Counters: messages and
// bytes per second of ours, and "ratio", our median throughput over the
// raw one's (the goal is 0.8 or more). The messages are built once and
// sent again; in RpcBuiltAgainstRaw each is built anew into the sender's
// send queue (the buffer attached to it), as a connection builds them.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BenchRatio.h"
#include "NetTcpTransport.h"
#include "RpcTransport.h"

namespace
{
constexpr int kMessages = 20000;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Fill(RpcSendBuffer& out, const std::string& data)
{
    out.Clear();
    out.PutVar("handle", StrPtr("h1"));
    out.PutVar("data", StrPtr(data.data(), int(data.size())));
    out.PutVar("func", StrPtr("client-WriteFile"));
}

// Seconds for kMessages through the RPC layer, both ends.
double ThroughRpc(const std::string& data, bool& ok, bool built)
{
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    RpcTransport sender(new NetTcpTransport(fds[0], false));
    RpcTransport receiver(new NetTcpTransport(fds[1], true));
    RpcSendBuffer out;
    if (built)
        sender.Attach(out);
    else
        Fill(out, data);

    auto start = std::chrono::steady_clock::now();
    std::thread reader(
        [&]
        {
            RpcRecvBuffer in;
            Error re, se;
            for (int i = 0; i < kMessages; ++i)
            {
                in.Clear();
                if (receiver.ReceiveMessage(in, re, se) != 1)
                {
                    ok = false;
                    return;
                }
                in.Parse(re);
            }
        });
    Error re, se;
    for (int i = 0; i < kMessages; ++i)
    {
        if (built) Fill(out, data);
        sender.SendMessage(out, re, se);
    }
    sender.Flush(re, se);
    reader.join();
    double t = Seconds(start);
    ok = ok && !re.Test() && !se.Test();
    sender.Close(); // first, so that the receiver's close need not wait for it
    return t;
}

constexpr size_t kRawBlock = 64 << 10;

// The same byte stream with write and read alone.
double Raw(const std::string& stream)
{
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    const size_t total = stream.size();
    auto start = std::chrono::steady_clock::now();
    std::thread reader(
        [&]
        {
            std::vector<char> buf(kRawBlock);
            size_t got = 0;
            while (got < total)
            {
                ssize_t n = read(fds[1], buf.data(), buf.size());
                if (n <= 0) return;
                got += size_t(n);
            }
        });
    for (size_t done = 0; done < total;)
    {
        ssize_t n = write(fds[0], stream.data() + done, std::min(kRawBlock, total - done));
        if (n <= 0) break;
        done += size_t(n);
    }
    reader.join();
    double t = Seconds(start);
    close(fds[0]);
    close(fds[1]);
    return t;
}

void AgainstRaw(benchmark::State& state, bool built)
{
    std::string data(size_t(state.range(0)), 'd');
    RpcSendBuffer out;
    Fill(out, data);
    unsigned char header[RpcTransport::kHeaderSize];
    RpcTransport::MakeHeader(unsigned(out.Length()), header);
    std::string frame(reinterpret_cast<char*>(header), sizeof header);
    frame.append(out.Bytes().Text(), size_t(out.Length()));
    std::string stream;
    stream.reserve(frame.size() * kMessages);
    for (int i = 0; i < kMessages; ++i)
        stream += frame;

    std::vector<double> ours, theirs;
    for (auto _ : state)
    {
        bool ok = true;
        ours.push_back(ThroughRpc(data, ok, built));
        theirs.push_back(Raw(stream));
        if (!ok)
        {
            state.SkipWithError("a message was lost");
            break;
        }
    }
    double mine = Median(ours), raw = Median(theirs);
    state.counters["msgs/s"] = kMessages / mine;
    state.counters["bytes/s"] = kMessages * double(frame.size()) / mine;
    state.counters["raw msgs/s"] = kMessages / raw;
    state.counters["ratio"] = raw / mine;
}
void RpcAgainstRaw(benchmark::State& state)
{
    AgainstRaw(state, false);
}

void RpcBuiltAgainstRaw(benchmark::State& state)
{
    AgainstRaw(state, true);
}
} // namespace

BENCHMARK(RpcBuiltAgainstRaw)
    ->Arg(16)
    ->Arg(1000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->UseRealTime();
BENCHMARK(RpcAgainstRaw)
    ->Arg(16)
    ->Arg(1000)
    ->Arg(16000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->UseRealTime();

BENCHMARK_MAIN();
