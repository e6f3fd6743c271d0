// Runs the benchmarks of one program and ends with a line per pair:
// benchmarks named "<theme>/quorl" and "<theme>/std" print the ratio of
// their CPU times per iteration (above 1: ours is slower).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
        {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            std::string name = r.benchmark_name();
            size_t slash = name.rfind('/');
            if (slash == std::string::npos)
                continue;
            times[name.substr(0, slash)][name.substr(slash + 1)] = r.GetAdjustedCPUTime();
        }
    }

    void PrintRatios() const
    {
        for (const auto& [theme, sides] : times)
        {
            auto ours = sides.find("quorl"), theirs = sides.find("std");
            if (ours != sides.end() && theirs != sides.end() && theirs->second > 0)
                std::printf("%-28s quorl/std = %.2f\n", theme.c_str(),
                            ours->second / theirs->second);
        }
    }

  private:
    std::map<std::string, std::map<std::string, double>> times;
};

#define QUORL_BENCH_RATIO_MAIN()                                                                   \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                    \
            return 1;                                                                              \
        RatioReporter reporter;                                                                    \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                              \
        reporter.PrintRatios();                                                                    \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
