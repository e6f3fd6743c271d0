// FileSys::CopyTo of a large file against cp over the same file (in the
// page cache), at the default chunk and at a 1 MiB chunk. The counter
// "ratio" is cp's time over ours: above 1 we are faster. The file class
// is the plain descriptor class of the tests, so that the copy loop of
// the base is what is measured.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "../tests/support/PlainTestFile.h"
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
    std::string command = "cp " + from + " " + cpTarget;

    double ours = 0, theirs = 0;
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
        ours += t;
        state.SetIterationTime(t);

        start = std::chrono::steady_clock::now();
        if (system(command.c_str()) != 0)
        {
            state.SkipWithError("cp failed");
            break;
        }
        theirs += Seconds(start);
    }
    Tunables::UnsetAll();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
}
} // namespace

BENCHMARK(CopyAgainstCp)->Arg(4096)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
