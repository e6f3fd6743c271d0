// Translation of one path through views of 10, 1 000 and 10 000 lines,
// by the search tree (ViewMap::MapPath) and by a linear scan of the same
// lines, newest first. The tree's cost should follow the depth of the
// path, not the number of lines; the scan's follows the lines.
//
// VIEWMAP_PATHS sets the number of paths the tree translates per case
// (default 1 000 000); the scan translates fewer on the big views.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ViewMap.h"

namespace
{
int64_t PathCount()
{
    const char* v = std::getenv("VIEWMAP_PATHS");
    return v && std::atoll(v) > 0 ? std::atoll(v) : 1000000;
}

// Lines under 100 project folders, one folder of a project each, a few
// excluded and a few remapped by name.
std::string LineLeft(int i)
{
    return "//depot/p" + std::to_string(i % 100) + "/d" + std::to_string(i) + "/...";
}

ViewMap* View(int lines)
{
    static std::map<int, std::unique_ptr<ViewMap>> views;
    auto& v = views[lines];
    if (v) return v.get();
    v = std::make_unique<ViewMap>();
    for (int i = 0; i < lines; ++i)
    {
        std::string left = LineLeft(i);
        if (i % 50 == 49)
            v->AddLine(left.c_str(), ("//ws/" + std::to_string(i) + "/...").c_str(), MfUnmap);
        else if (i % 7 == 3)
            v->AddLine(
                ("//depot/p" + std::to_string(i % 100) + "/d" + std::to_string(i) + "/.../*.c")
                    .c_str(),
                ("//ws/c/" + std::to_string(i) + "/.../*.c").c_str(), MfMap);
        else
            v->AddLine(left.c_str(), ("//ws/" + std::to_string(i) + "/...").c_str(), MfMap);
    }
    v->Disambiguate();
    return v.get();
}

// Paths below the lines' folders with `depth` components in all after
// //depot; one in eight lies outside every line.
std::vector<std::string> Paths(int lines, int depth)
{
    std::vector<std::string> out;
    uint32_t x = 12345;
    for (int k = 0; k < 4096; ++k)
    {
        x = x * 1664525 + 1013904223;
        int i = int(x >> 8) % lines;
        std::string p = (x & 7) ? "//depot/p" + std::to_string(i % 100) + "/d" + std::to_string(i)
                                : "//depot/q" + std::to_string(i % 100) + "/d" + std::to_string(i);
        for (int d = 2; d < depth; ++d)
            p += "/dir" + std::to_string(d);
        p += (x & 16) ? ".c" : ".h";
        out.push_back(p);
    }
    return out;
}

// The same lines walked from the highest precedence down.
int LinearMap(MapItemTable& t, const StrPtr& path, StrBuf& out)
{
    MapParams params;
    for (const MapItem* i = t.Head(); i; i = i->next)
    {
        int pos = 0;
        if (i->left.HeadCompare(path, &pos) || !i->left.Match(path, params)) continue;
        if (i->IsExclude()) return 0;
        i->right.Expand(path, out, params);
        return 1;
    }
    return 0;
}

void Run(benchmark::State& state, bool tree)
{
    const int lines = int(state.range(0));
    const int depth = int(state.range(1));
    ViewMap* view = View(lines);
    std::vector<std::string> paths = Paths(lines, depth);
    std::vector<StrPtr> ptrs(paths.size());
    for (size_t k = 0; k < paths.size(); ++k)
        ptrs[k] = StrPtr(paths[k].c_str(), int(paths[k].size()));

    // Both ways must agree before their times mean anything.
    StrBuf a, b;
    for (const StrPtr& p : ptrs)
    {
        a.Clear();
        b.Clear();
        if (view->MapPath(p, a) != LinearMap(view->Table(), p, b) || !(a == b))
        {
            state.SkipWithError("tree and scan disagree");
            return;
        }
    }

    StrBuf out;
    size_t k = 0;
    int64_t hits = 0;
    for (auto _ : state)
    {
        const StrPtr& p = ptrs[k++ & 4095];
        hits += tree ? view->MapPath(p, out) : LinearMap(view->Table(), p, out);
        benchmark::DoNotOptimize(out.Text());
    }
    state.counters["lines"] = view->Count();
    state.counters["mapped"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_Tree(benchmark::State& state)
{
    Run(state, true);
}
void BM_LinearScan(benchmark::State& state)
{
    Run(state, false);
}

void TreeArgs(benchmark::internal::Benchmark* b)
{
    for (int lines : {10, 1000, 10000})
        for (int depth : {3, 6, 12})
            b->Args({lines, depth});
    b->Iterations(PathCount())->Unit(benchmark::kNanosecond);
}

void ScanArgs(benchmark::internal::Benchmark* b)
{
    for (int lines : {10, 1000, 10000})
        for (int depth : {3, 6, 12})
            b->Args({lines, depth});
    // A scan of 10 000 lines per path: fewer paths keep the run short.
    b->Iterations(std::max<int64_t>(1000, PathCount() / 100))->Unit(benchmark::kNanosecond);
}
} // namespace

BENCHMARK(BM_Tree)->Apply(TreeArgs);
BENCHMARK(BM_LinearScan)->Apply(ScanArgs);

BENCHMARK_MAIN();
