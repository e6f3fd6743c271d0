// The list step of a folder load in the directory status: the records
// the server gave for one folder of 100 000 files (QUORL_BENCH_FILES)
// put in the reply's order, newest first (quorl), against the same
// records moved into a vector in the order given (std). Making the
// records is outside both. The last line gives quorl/std (above 1: ours
// is slower; a list built in quadratic time shows in the thousands).
//
//   bench_dirstatload [benchmark options]
#include "../BenchRatio.h"
#include "CCmd_DirStat.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
size_t FileCount()
{
    const char* n = std::getenv("QUORL_BENCH_FILES");
    const long count = n ? std::atol(n) : 100000;
    return count > 0 ? size_t(count) : 100000;
}

CQxFileStatsList FolderRecords(size_t count)
{
    CQxFileStatsList records;
    records.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        auto record = std::make_unique<CQxFileStats>();
        record->m_DepotPath = L"//depot/src/f" + std::to_wstring(i) + L".c";
        records.push_back(std::move(record));
    }
    return records;
}

void Quorl(benchmark::State& state)
{
    const size_t count = FileCount();
    for (auto _ : state)
    {
        state.PauseTiming();
        CQxFileStatsList records = FolderRecords(count), list;
        state.ResumeTiming();
        CCmd_DirStat::PrependNewestFirst(list, records);
        benchmark::DoNotOptimize(list.data());
        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
    }
}

void Std(benchmark::State& state)
{
    const size_t count = FileCount();
    for (auto _ : state)
    {
        state.PauseTiming();
        CQxFileStatsList records = FolderRecords(count), list;
        state.ResumeTiming();
        for (auto& record : records)
            list.push_back(std::move(record));
        benchmark::DoNotOptimize(list.data());
        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK(Quorl)->Name("dirstat_load/quorl")->Unit(benchmark::kMillisecond);
BENCHMARK(Std)->Name("dirstat_load/std")->Unit(benchmark::kMillisecond);

QUORL_BENCH_RATIO_MAIN()
