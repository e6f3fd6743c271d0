// MD5 of a large buffer in process, against md5sum over the same bytes
// (from a file in the page cache), md5sum started without a shell, and
// against OpenSSL's EVP MD5 (linked for TLS) in process, fed in the
// transfer's 256 KiB blocks. The counter "ratio" is the other's median
// time over ours: above 1 we are faster.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchChild.h"
#include "BenchRatio.h"
#include "Md5Hash.h"

namespace
{
// 64 << 20 is 67,108,864 bytes, a whole number of 256 KiB blocks, so the block loops below make
// exactly 256 updates.
constexpr size_t kBytes = 64 << 20;

std::vector<char> MakeBuffer()
{
    std::vector<char> bytes(kBytes);
    // The fixed seed gives both benchmarks the same bytes in every run.
    uint32_t x = 1;
    for (char& c : bytes)
    {
        x = x * 1664525 + 1013904223;
        // The top byte is taken because the low bits of such a generator repeat quickly: with an
        // odd factor and an odd increment, the lowest bit merely alternates.
        c = char(x >> 24);
    }
    return bytes;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Md5AgainstMd5sum(benchmark::State& state)
{
    std::vector<char> bytes = MakeBuffer();
    char name[] = "/tmp/md5benchXXXXXX";
    int fd = mkstemp(name);
    // A short write counts as a failure too, since md5sum would then digest fewer bytes than we
    // do.
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
    {
        state.SkipWithError("cannot write the sample file");
        return;
    }
    close(fd);
    std::vector<double> ours, theirs;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        Md5Hash md5;
        md5.Update(bytes.data(), bytes.size());
        StrBuf hex;
        // The hex text is part of our time, as md5sum has to produce it as well.
        md5.FinalHex(hex);
        benchmark::DoNotOptimize(hex.Text());
        double t = Seconds(start);
        ours.push_back(t);
        // Under UseManualTime only this value is reported, so the child's run below does not count
        // as ours.
        state.SetIterationTime(t);

        ChildUsage peer = RunChild({"md5sum", name});
        if (!peer.ok)
        {
            state.SkipWithError("md5sum failed");
            // Leaving the loop here still reaches the unlink below.
            break;
        }
        theirs.push_back(peer.seconds);
    }
    unlink(name);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    // With medians of 120 ms for md5sum and 100 ms for ours this gives 1.2; a median of 0 gives 0
    // instead of a division by zero.
    state.counters["ratio"] = Median(ours) > 0 ? Median(theirs) / Median(ours) : 0;
}
void Md5AgainstOpenSsl(benchmark::State& state)
{
    constexpr size_t kBlock = 256 << 10;
    std::vector<char> bytes = MakeBuffer();
    std::vector<double> ours, theirs;
    bool same = true;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        Md5Hash md5;
        for (size_t at = 0; at < bytes.size(); at += kBlock)
            md5.Update(bytes.data() + at, std::min(kBlock, bytes.size() - at));
        unsigned char mine[16];
        md5.Final(mine);
        double t = Seconds(start);
        ours.push_back(t);
        state.SetIterationTime(t);

        start = std::chrono::steady_clock::now();
        // Creating and freeing the context falls inside OpenSSL's time, as constructing Md5Hash
        // falls inside ours.
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
        for (size_t at = 0; at < bytes.size(); at += kBlock)
            EVP_DigestUpdate(ctx, bytes.data() + at, std::min(kBlock, bytes.size() - at));
        unsigned char other[16];
        unsigned n = 0;
        EVP_DigestFinal_ex(ctx, other, &n);
        EVP_MD_CTX_free(ctx);
        theirs.push_back(Seconds(start));
        // Compared after both times are taken. One mismatch keeps the flag false for the remaining
        // iterations.
        same = same && n == 16 && std::equal(mine, mine + 16, other);
    }
    if (!same) state.SkipWithError("the digests differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    state.counters["ratio"] = Median(ours) > 0 ? Median(theirs) / Median(ours) : 0;
}
} // namespace

// The fixed count gives nine pairs of samples for the medians.
BENCHMARK(Md5AgainstOpenSsl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(Md5AgainstMd5sum)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
