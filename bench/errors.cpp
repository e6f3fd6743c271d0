// The two hot paths of errors and dictionaries: a dictionary cleared
// and refilled for every message (it should stop allocating once it has
// grown), and an error raised with arguments then formatted.
#include <benchmark/benchmark.h>

#include "Error.h"
#include "MsgSupp.h"
#include "StrBufDict.h"

namespace
{
void BM_StrBufDictRefill(benchmark::State& state)
{
    StrBufDict d;
    const StrPtr value("//depot/main/src/library/support/StrBufDict.cpp");
    for (auto _ : state)
    {
        d.Clear();
        for (int i = 0; i < 16; ++i)
            d.PutAt("depotFile", i, value);
        benchmark::DoNotOptimize(d.FindAt("depotFile", 15));
    }
}
BENCHMARK(BM_StrBufDictRefill);

void BM_ErrorRaiseAndFormat(benchmark::State& state)
{
    Error e;
    StrBuf text;
    for (auto _ : state)
    {
        e.Clear();
        e.AddId(MsgSupp::NoParm) << "clientFile";
        e.AddId(MsgSupp::NoTrans) << "depotFile"
                                  << "C3A9";
        e.Format(text, EF_NEWLINE);
        benchmark::DoNotOptimize(text.Text());
    }
}
BENCHMARK(BM_ErrorRaiseAndFormat);
} // namespace

BENCHMARK_MAIN();
