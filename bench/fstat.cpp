// Fstat records into CQxFileStats: a stream of 100 000 tagged records
// shaped like the server's fstat output (depot and client paths,
// revisions, types, times, digests, every tenth file opened, every
// fiftieth by others too), decoded once into the dictionaries the
// client library hands the command, then turned into file state records
// (quorl) or copied variable by variable into one std::unordered_map per
// record (std), side by side. Counters: records per second and the
// record's bytes (names and values); the last lines give quorl/std of
// the CPU time (above 1: ours is slower).
//
//   bench_fstat [benchmark options]
//   QUORL_BENCH_RECORDS=500000 bench_fstat
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchRatio.h"
#include "CQxFileStats.h"
#include "StrBufDict.h"

namespace
{
size_t RecordCount()
{
    const char* n = std::getenv("QUORL_BENCH_RECORDS");
    long count = n ? std::atol(n) : 100000;
    return size_t(count > 0 ? count : 100000);
}

struct Stream
{
    Stream()
    {
        size_t count = RecordCount();
        records.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            auto r = std::make_unique<StrBufDict>();
            std::string dir =
                "/src/module" + std::to_string(i % 97) + "/part" + std::to_string(i % 13);
            std::string file = "/file" + std::to_string(i) + (i % 3 ? ".cpp" : ".h");
            auto put = [&](const char* name, const std::string& value)
            {
                r->Put(name, value.c_str());
                bytes += std::strlen(name) + value.size();
            };
            put("func", "client-FstatInfo");
            put("depotFile", "//depot" + dir + file);
            put("clientFile", "/home/bob/ws" + dir + file);
            put("isMapped", "");
            put("headAction", i % 17 ? "edit" : "add");
            put("headType", i % 11 ? "text" : "binary+l");
            put("headTime", std::to_string(1700000000 + i));
            put("headRev", std::to_string(1 + i % 9));
            put("headChange", std::to_string(1000 + i / 7));
            put("headModTime", std::to_string(1699999000 + i));
            put("haveRev", std::to_string(1 + i % 9 - (i % 5 == 0)));
            put("fileSize", std::to_string(100 + i % 5000));
            put("digest", "0123456789ABCDEF0123456789ABCDEF");
            if (i % 10 == 0)
            {
                put("action", "edit");
                put("change", i % 20 ? "default" : "1234");
                put("type", "text");
                put("actionOwner", "bob");
            }
            if (i % 50 == 0)
            {
                put("otherOpen0", "ann@other");
                put("otherAction0", "edit");
                put("otherOpen", "1");
            }
            records.push_back(std::move(r));
        }
    }
    std::vector<std::unique_ptr<StrBufDict>> records;
    size_t bytes = 0;
};

Stream& TheStream()
{
    static Stream stream;
    return stream;
}

void Counters(benchmark::State& state)
{
    Stream& s = TheStream();
    state.counters["records_per_s"] =
        benchmark::Counter(double(s.records.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_record"] = double(s.bytes) / double(s.records.size());
}

void Quorl(benchmark::State& state)
{
    Stream& s = TheStream();
    for (auto _ : state)
    {
        CQxFileStatsList list;
        list.reserve(s.records.size());
        for (auto& record : s.records)
        {
            auto stats = std::make_unique<CQxFileStats>();
            if (stats->SetFromFstat(record.get())) list.push_back(std::move(stats));
        }
        benchmark::DoNotOptimize(list.data());
    }
    Counters(state);
}

void Std(benchmark::State& state)
{
    Stream& s = TheStream();
    for (auto _ : state)
    {
        std::vector<std::unordered_map<std::string, std::string>> list;
        list.reserve(s.records.size());
        for (auto& record : s.records)
        {
            std::unordered_map<std::string, std::string> map;
            StrPtr name, value;
            for (int i = 0; record->EntryAt(i, name, value); ++i)
                map.emplace(std::string(name.Text(), size_t(name.Length())),
                            std::string(value.Text(), size_t(value.Length())));
            list.push_back(std::move(map));
        }
        benchmark::DoNotOptimize(list.data());
    }
    Counters(state);
}

BENCHMARK(Quorl)->Name("fstat_records/quorl")->Unit(benchmark::kMillisecond);
BENCHMARK(Std)->Name("fstat_records/std")->Unit(benchmark::kMillisecond);
} // namespace

QUORL_BENCH_RATIO_MAIN()
