// StrBuf appends against std::string::append, from an empty string each
// time so that growth is part of the cost.
#include <string>

#include "BenchRatio.h"
#include "StrBuf.h"

namespace
{
// Small: many short pieces, as when a message is assembled.
constexpr int kSmallPiece = 12, kSmallCount = 2000;
// Large: few big pieces, as when file contents are buffered.
constexpr int kLargePiece = 64 * 1024, kLargeCount = 64;

const std::string& Piece(int n)
{
    static std::string small(kSmallPiece, 's'), large(kLargePiece, 'L');
    return n == kSmallPiece ? small : large;
}

template <int PieceSize, int Count> void Quorl(benchmark::State& state)
{
    const std::string& piece = Piece(PieceSize);
    int n = PieceSize;
    benchmark::DoNotOptimize(n); // a run-time size, as in real use
    for (auto _ : state)
    {
        StrBuf s;
        for (int i = 0; i < Count; ++i)
            s.Append(piece.data(), n);
        benchmark::DoNotOptimize(s.Text());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(PieceSize) * Count);
}

template <int PieceSize, int Count> void Std(benchmark::State& state)
{
    const std::string& piece = Piece(PieceSize);
    int n = PieceSize;
    benchmark::DoNotOptimize(n);
    for (auto _ : state)
    {
        std::string s;
        for (int i = 0; i < Count; ++i)
            s.append(piece.data(), n);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(PieceSize) * Count);
}
} // namespace

BENCHMARK(Quorl<kSmallPiece, kSmallCount>)->Name("small_append/quorl");
BENCHMARK(Std<kSmallPiece, kSmallCount>)->Name("small_append/std");
BENCHMARK(Quorl<kLargePiece, kLargeCount>)->Name("large_append/quorl");
BENCHMARK(Std<kLargePiece, kLargeCount>)->Name("large_append/std");

QUORL_BENCH_RATIO_MAIN()
