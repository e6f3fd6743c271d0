// Runs the benchmarks of one program and ends with a line per pair:
// benchmarks named "<theme>/quorl" and "<theme>/std" print the ratio of
// their median CPU times per iteration (above 1: ours is slower). The
// median is taken over the repetitions (--benchmark_repetitions), from
// the runs themselves or, under --benchmark_report_aggregates_only,
// from the median the library reports.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The middle value; the mean of the two middle ones for an even count.
inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
        {
            if (r.error_occurred) continue;
            // The registered name, without the "/repeats:N" the library
            // appends for repetitions.
            const std::string& name = r.run_name.function_name;
            size_t slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            Side& side = themes[name.substr(0, slash)][name.substr(slash + 1)];
            if (r.run_type == Run::RT_Iteration)
                side.runs.push_back(r.GetAdjustedCPUTime());
            else if (r.aggregate_name == "median")
                side.median = r.GetAdjustedCPUTime();
        }
    }

    void PrintRatios() const
    {
        for (const auto& [theme, sides] : themes)
        {
            auto ours = sides.find("quorl"), theirs = sides.find("std");
            if (ours == sides.end() || theirs == sides.end()) continue;
            double q = ours->second.Value(), s = theirs->second.Value();
            if (s > 0) std::printf("%-28s quorl/std = %.2f\n", theme.c_str(), q / s);
        }
    }

private:
    struct Side
    {
        std::vector<double> runs;
        double median = -1;
        double Value() const { return median >= 0 ? median : Median(runs); }
    };
    std::map<std::string, std::map<std::string, Side>> themes;
};

#define QUORL_BENCH_RATIO_MAIN()                                                                   \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;                          \
        RatioReporter reporter;                                                                    \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                              \
        reporter.PrintRatios();                                                                    \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
