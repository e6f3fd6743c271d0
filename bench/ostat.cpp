// The pending pane's sort and marks: 20 000 opened files (nine in ten of
// this client over 40 changelists, the rest of other clients) and 2 000
// of them unresolved, in shuffled order, sorted and marked as the
// opened-state composite does (quorl), against std::sort of the same
// records by depot path alone (std), side by side. Only the sort and the
// marks are timed; the copy of the records into place is not. The last
// line gives quorl/std of the CPU time (above 1: ours is slower).
//
//   bench_ostat [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "CCmd_Ostat.h"

namespace
{
constexpr size_t kOpened = 20000;
constexpr size_t kUnresolved = 2000;

struct Input
{
    Input()
    {
        std::mt19937 random(7);
        for (size_t i = 0; i < kOpened; ++i)
        {
            CQxFileStats f;
            f.m_DepotPath = L"//depot/src/module" + std::to_wstring(i % 97) + L"/file" +
                            std::to_wstring(i) + L".cpp";
            bool mine = i % 10 != 0;
            f.m_MyOpenAction = mine ? CQxFileStats::kActionEdit : CQxFileStats::kActionNone;
            f.m_OpenChangeNum = int32_t(i % 40 == 0 ? 0 : 1000 + i % 40);
            if (!mine) f.m_OtherUsers = L"ann@other" + std::to_wstring(i % 7);
            records.push_back(f);
        }
        std::shuffle(records.begin(), records.end(), random);
        for (size_t i = 0; i < kUnresolved; ++i)
            unresolved.push_back(records[i * 7 % kOpened].m_DepotPath);
    }
    std::vector<CQxFileStats> records;
    std::vector<std::wstring> unresolved;
};

Input& TheInput()
{
    static Input input;
    return input;
}

void Quorl(benchmark::State& state)
{
    Input& in = TheInput();
    CCmd_Ostat ostat;
    for (auto _ : state)
    {
        state.PauseTiming();
        ostat.m_Opened.clear();
        for (const CQxFileStats& f : in.records)
            ostat.m_Opened.push_back(std::make_unique<CQxFileStats>(f));
        ostat.m_Unresolved = in.unresolved;
        state.ResumeTiming();
        ostat.SortAndMark();
        benchmark::DoNotOptimize(ostat.m_Opened.data());
    }
}

void Std(benchmark::State& state)
{
    Input& in = TheInput();
    CQxFileStatsList list;
    for (auto _ : state)
    {
        state.PauseTiming();
        list.clear();
        for (const CQxFileStats& f : in.records)
            list.push_back(std::make_unique<CQxFileStats>(f));
        state.ResumeTiming();
        std::sort(list.begin(), list.end(),
                  [](const auto& a, const auto& b) { return a->m_DepotPath < b->m_DepotPath; });
        benchmark::DoNotOptimize(list.data());
    }
}

BENCHMARK(Quorl)->Name("ostat_sort_marks/quorl")->Unit(benchmark::kMillisecond);
BENCHMARK(Std)->Name("ostat_sort_marks/std")->Unit(benchmark::kMillisecond);
} // namespace

QUORL_BENCH_RATIO_MAIN()
