// Messages through RpcTransport over a socketpair (framed, buffered,
// received and parsed on the other end by a second RpcTransport) against
// a raw write and read of the same frames. Counters: messages and bytes
// per second of ours, and "ratio", our throughput over the raw one (the
// goal is 0.8 or more).
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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
double ThroughRpc(const std::string& data, bool& ok)
{
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    RpcTransport sender(new NetTcpTransport(fds[0], false));
    RpcTransport receiver(new NetTcpTransport(fds[1], true));
    RpcSendBuffer out;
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
        sender.SendMessage(out, re, se);
    sender.Flush(re, se);
    reader.join();
    double t = Seconds(start);
    ok = ok && !re.Test() && !se.Test();
    sender.Close(); // first, so that the receiver's close need not wait for it
    return t;
}

// The same frames with write and read alone.
double Raw(const std::string& frame)
{
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    const size_t total = frame.size() * kMessages;
    auto start = std::chrono::steady_clock::now();
    std::thread reader(
        [&]
        {
            std::vector<char> buf(32768);
            size_t got = 0;
            while (got < total)
            {
                ssize_t n = read(fds[1], buf.data(), buf.size());
                if (n <= 0) return;
                got += size_t(n);
            }
        });
    for (int i = 0; i < kMessages; ++i)
    {
        size_t done = 0;
        while (done < frame.size())
        {
            ssize_t n = write(fds[0], frame.data() + done, frame.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
    }
    reader.join();
    double t = Seconds(start);
    close(fds[0]);
    close(fds[1]);
    return t;
}

void RpcAgainstRaw(benchmark::State& state)
{
    std::string data(size_t(state.range(0)), 'd');
    RpcSendBuffer out;
    Fill(out, data);
    unsigned char header[RpcTransport::kHeaderSize];
    RpcTransport::MakeHeader(unsigned(out.Length()), header);
    std::string frame(reinterpret_cast<char*>(header), sizeof header);
    frame.append(out.Bytes().Text(), size_t(out.Length()));

    double ours = 0, theirs = 0;
    for (auto _ : state)
    {
        bool ok = true;
        ours += ThroughRpc(data, ok);
        theirs += Raw(frame);
        if (!ok)
        {
            state.SkipWithError("a message was lost");
            break;
        }
    }
    double n = double(state.iterations()) * kMessages;
    state.counters["msgs/s"] = n / ours;
    state.counters["bytes/s"] = n * double(frame.size()) / ours;
    state.counters["raw msgs/s"] = n / theirs;
    state.counters["ratio"] = theirs / ours;
}
} // namespace

BENCHMARK(RpcAgainstRaw)
    ->Arg(16)
    ->Arg(1000)
    ->Arg(16000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
