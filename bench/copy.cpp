// FileSys::CopyTo of a large file against cp over the same file (in the
// page cache), at the default chunk and at a 1 MiB chunk. The counter
// "ratio" is cp's median time over ours (cp started without a shell):
// above 1 we are faster. The file class
// is the plain descriptor class of the tests, so that the copy loop of
// the base is what is measured.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "../tests/support/PlainTestFile.h"
#include "BenchChild.h"
#include "BenchRatio.h"
#include "Tunables.h"

namespace
{
constexpr size_t kBytes = 256 << 20;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void CopyAgainstCp(benchmark::State& state)
{
    Tunables::Set(T_FILESYS_BUFSIZE, state.range(0));
    ScratchDir dir;
    std::string from = dir / "source", to = dir / "target", cpTarget = dir / "cp-target";
    {
        std::string block(1 << 20, 0);
        uint32_t x = 1;
        for (char& c : block)
        {
            x = x * 1664525 + 1013904223;
            c = char(x >> 24);
        }
        std::string all;
        for (size_t i = 0; i < kBytes / block.size(); ++i)
            all += block;
        WriteBytes(from, all);
    }
    std::vector<double> ours, theirs;
    for (auto _ : state)
    {
        PlainTestFile source, target;
        source.SetPath(StrPtr(from.c_str()));
        target.SetPath(StrPtr(to.c_str()));
        Error e;
        auto start = std::chrono::steady_clock::now();
        source.CopyTo(&target, FPM_RW, &e);
        double t = Seconds(start);
        if (e.Test())
        {
            state.SkipWithError("CopyTo failed");
            break;
        }
        ours.push_back(t);
        state.SetIterationTime(t);

        ChildUsage peer = RunChild({"cp", from, cpTarget});
        if (!peer.ok)
        {
            state.SkipWithError("cp failed");
            break;
        }
        theirs.push_back(peer.seconds);
    }
    Tunables::UnsetAll();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    state.counters["ratio"] = Median(ours) > 0 ? Median(theirs) / Median(ours) : 0;
}
} // namespace

BENCHMARK(CopyAgainstCp)
    ->Arg(4096)
    ->Arg(1 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK_MAIN();
