// The diff engine and its unified output against GNU diff -u on
// generated files, over a table of shapes: 10 000 to 1 000 000 lines,
// with an edit every 1 000 lines, every 20 lines, or no line in common.
// Each side runs in a child process of its own (ours is
// bench_diff_child beside this program, which links the support library
// alone), so that its start and peak memory are its own; time
// and memory come from wait4, and a child that fails (ours not 0, GNU
// diff not 0 or 1) ends the case with an error. The counters are the
// ratios of the medians over the runs: "quorl/gnu" of the times (at most
// 1: we are as fast or faster), "cpu quorl/gnu" of the CPU times (the
// steadier one on a busy machine) and "mem quorl/gnu" of the peak memory.
// The files are read at the default buffer size (filesys.bufsize, which
// the diff engine raises to blocks of at least 64 KiB).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../tests/support/DiffTestFile.h"
#include "BenchChild.h"
#include "BenchRatio.h"

namespace
{
std::string child; // bench_diff_child

// lines lines of 20 to 80 bytes; every edit in `per` lines deleted,
// replaced or followed by an insertion in the second file. per 0: the
// second file has as many lines, none of them in the first.
void Generate(const std::string& a, const std::string& b, int lines, int per)
{
    std::mt19937 rng{unsigned(lines)};
    FILE* fa = fopen(a.c_str(), "w");
    FILE* fb = fopen(b.c_str(), "w");
    char line[128];
    for (int i = 0; i < lines; ++i)
    {
        int n = snprintf(line, sizeof line, "%08x line %d", unsigned(rng()), i);
        for (int len = 20 + int(rng() % 60); n < len;)
            line[n++] = char('a' + rng() % 26);
        line[n++] = '\n';
        fwrite(line, 1, size_t(n), fa);
        if (per == 0)
        {
            fprintf(fb, "other %08x %d\n", unsigned(rng()), i);
            continue;
        }
        int roll = int(rng() % unsigned(per));
        if (roll == 0) continue; // deleted
        if (roll == 1)
            fprintf(fb, "changed %d\n", i);
        else
            fwrite(line, 1, size_t(n), fb);
        if (roll == 2) fprintf(fb, "inserted %d\n", i);
    }
    fclose(fa);
    fclose(fb);
}

void DiffAgainstGnu(benchmark::State& state)
{
    ScratchDir dir;
    std::string a = dir / "a", b = dir / "b";
    Generate(a, b, int(state.range(0)), int(state.range(1)));
    std::vector<double> ours, theirs, oursCpu, theirsCpu, oursKb, theirsKb;
    for (auto _ : state)
    {
        ChildUsage u = RunChild({child, a, b});
        ChildUsage g = RunChild({"diff", "-u", a, b});
        if (u.status != 0 || (g.status != 0 && g.status != 1))
        {
            state.SkipWithError(u.status != 0 ? "our diff failed" : "GNU diff failed");
            return;
        }
        state.SetIterationTime(u.seconds);
        ours.push_back(u.seconds);
        theirs.push_back(g.seconds);
        oursCpu.push_back(u.cpuSeconds);
        theirsCpu.push_back(g.cpuSeconds);
        oursKb.push_back(double(u.peakKb));
        theirsKb.push_back(double(g.peakKb));
    }
    state.counters["quorl/gnu"] = Median(ours) / Median(theirs);
    state.counters["cpu quorl/gnu"] = Median(oursCpu) / Median(theirsCpu);
    state.counters["mem quorl/gnu"] = Median(oursKb) / Median(theirsKb);
    state.counters["gnu_ms"] = Median(theirs) * 1e3;
}

} // namespace

// Lines, one edit in how many lines (0: no line in common).
BENCHMARK(DiffAgainstGnu)
    ->ArgsProduct({{10000, 50000, 200000, 1000000}, {1000, 20, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char** argv)
{
    // The files of one case, to look at or profile: --generate lines per a b.
    if (argc == 6 && strcmp(argv[1], "--generate") == 0)
    {
        Generate(argv[4], argv[5], atoi(argv[2]), atoi(argv[3]));
        return 0;
    }
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = n > 0 ? std::string(path, size_t(n)) : argv[0];
    child = self.substr(0, self.rfind('/') + 1) + "bench_diff_child";
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
