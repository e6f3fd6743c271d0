// VVarArray::Sort against std::sort over the same pointers with the
// same comparison function.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "StrBuf.h"
#include "StrVarArray.h"
#include "VVarArray.h"

namespace
{
constexpr int kCount = 100000;

class IntArray : public VVarArray
{
public:
    int Compare(const void* a, const void* b) const override
    {
        int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
        // Yields -1, 0 or 1 without subtracting the values, which could overflow for distant ints:
        // 3 against 5 gives 0 - 1 = -1.
        return (x > y) - (x < y);
    }
    // Does nothing because the elements are ints inside an Input's vector, which keeps ownership.
    void Destroy(void*) const override {}
};

// The elements, and their pointers in the order each run starts from.
struct Input
{
    std::vector<int> ints;
    std::vector<StrBuf> texts;
    // Points into ints or texts, so neither vector may grow or be reordered once this is filled.
    std::vector<void*> order;
};

// Builds each of the two inputs on first use and keeps it for the whole process; the fixed seed
// repeats the same numbers in every run.
const Input& Ints(bool sorted)
{
    static Input inputs[2];
    Input& in = inputs[sorted];
    if (in.order.empty())
    {
        std::mt19937 rng(7);
        in.ints.resize(kCount);
        for (int& v : in.ints)
            v = int(rng() % (kCount * 4));
        // Must come before the addresses are taken, so that order then lists the values ascending.
        if (sorted) std::sort(in.ints.begin(), in.ints.end());
        for (int& v : in.ints)
            in.order.push_back(&v);
    }
    return in;
}

// Depot-like paths with mixed case, where folding matters.
const Input& Paths()
{
    static Input in;
    if (in.order.empty())
    {
        std::mt19937 rng(11);
        const char* dirs[] = {"//depot/Main/", "//depot/main/src/", "//depot/Rel-2/lib/"};
        in.texts.reserve(kCount);
        for (int i = 0; i < kCount; ++i)
        {
            StrBuf s(dirs[rng() % 3]);
            for (int j = 0; j < 8; ++j)
                s.Extend(char((rng() % 2 ? 'a' : 'A') + rng() % 26));
            s << ".cpp";
            in.texts.push_back(std::move(s));
        }
        // The pointer is converted to the StrPtr base before it becomes void*, so whoever reads it
        // back must cast to StrPtr, not StrBuf.
        for (StrBuf& s : in.texts)
            in.order.push_back(static_cast<StrPtr*>(&s));
    }
    return in;
}

// Restores the unsorted starting order; without it every iteration after the first would sort an
// already sorted array.
void Load(VVarArray& a, const Input& in)
{
    a.Clear();
    for (void* p : in.order)
        a.Put(p);
}

// The input is built while the caller evaluates the argument, before the timed loop; loading the
// array is timed.
template <typename Array> void Quorl(benchmark::State& state, const Input& in)
{
    Array a;
    for (auto _ : state)
    {
        Load(a, in);
        a.Sort();
        benchmark::DoNotOptimize(a.Elems());
    }
}

template <typename Array> void Std(benchmark::State& state, const Input& in)
{
    Array a;
    std::vector<void*> v;
    for (auto _ : state)
    {
        Load(a, in); // the same copy the other side pays for
        v.assign(a.Elems(), a.Elems() + a.Count());
        // Opaque, so that this side pays for the virtual call as well.
        const VVarArray* cmp = &a;
        benchmark::DoNotOptimize(cmp);
        // Sorts the copy in v, leaving a in input order and using it only for Compare; a negative
        // result means less, so equal elements compare false both ways, as std::sort requires.
        std::sort(v.begin(), v.end(), [cmp](void* x, void* y) { return cmp->Compare(x, y) < 0; });
        benchmark::DoNotOptimize(v.data());
    }
}

void RandomQuorl(benchmark::State& state)
{
    Quorl<IntArray>(state, Ints(false));
}
void RandomStd(benchmark::State& state)
{
    Std<IntArray>(state, Ints(false));
}
void SortedQuorl(benchmark::State& state)
{
    Quorl<IntArray>(state, Ints(true));
}
void SortedStd(benchmark::State& state)
{
    Std<IntArray>(state, Ints(true));
}
void PathsQuorl(benchmark::State& state)
{
    Quorl<StrVarArray>(state, Paths());
}
void PathsStd(benchmark::State& state)
{
    Std<StrVarArray>(state, Paths());
}

} // namespace

BENCHMARK(RandomQuorl)->Name("random_ints/quorl");
BENCHMARK(RandomStd)->Name("random_ints/std");
BENCHMARK(SortedQuorl)->Name("sorted_ints/quorl");
BENCHMARK(SortedStd)->Name("sorted_ints/std");
BENCHMARK(PathsQuorl)->Name("folded_paths/quorl");
BENCHMARK(PathsStd)->Name("folded_paths/std");

QUORL_BENCH_RATIO_MAIN()
