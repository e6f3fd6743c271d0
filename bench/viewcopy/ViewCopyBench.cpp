// The read-only copy a view makes of a workspace file (1 GiB, in the page
// cache) against cp of the same file, in turns, each into a fresh name.
// The counter "ratio" is cp's median time over ours: above 1 we are
// faster.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../BenchChild.h"
#include "../BenchRatio.h"
#include "CDepotTreeCtrl.h"
#include "QxWideText.h"

namespace
{
constexpr size_t kBytes = size_t(1) << 30;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Writes 1024 blocks of 1 MiB, all with the same contents. A short write counts as a failure and
// is not retried.
bool WriteSource(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    std::string block(1 << 20, 0);
    uint32_t x = 1;
    for (char& c : block)
    {
        // The product wraps at 32 bits, and the top byte is taken because the low bits of such a
        // sequence repeat quickly. From x = 1 the first step gives 1015568748, whose top byte is
        // 60. The fixed start makes the file the same in every run.
        x = x * 1664525 + 1013904223;
        c = char(x >> 24);
    }
    bool ok = true;
    for (size_t done = 0; ok && done < kBytes; done += block.size())
        ok = write(fd, block.data(), block.size()) == ssize_t(block.size());
    // close stands first so that the descriptor is released even when a write has failed.
    return close(fd) == 0 && ok;
}

void ViewCopyAgainstCp(benchmark::State& state)
{
    char pattern[] = "/tmp/qxviewXXXXXX";
    if (!mkdtemp(pattern))
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string dir = pattern, source = dir + "/source.bin", folder = dir + "/copies",
                      cpTarget = dir + "/cp-target";
    if (!WriteSource(source))
    {
        state.SkipWithError("cannot write the source");
        return;
    }
    std::vector<double> ours, theirs;
    for (auto _ : state)
    {
        std::wstring copy;
        const auto start = std::chrono::steady_clock::now();
        // The callback turns a number into a candidate name: 2 gives ReadOnly-2-Rev-1-source.bin.
        // The path of the finished copy comes back in copy, which the unlink below relies on.
        const auto result = CDepotTreeCtrl::MakeReadOnlyCopy(
            WideFromUtf8(source), WideFromUtf8(folder),
            [](int n) { return L"ReadOnly-" + std::to_wstring(n) + L"-Rev-1-source.bin"; }, copy);
        const double t = Seconds(start);
        if (result != CDepotTreeCtrl::kCopyMade)
        {
            state.SkipWithError("the copy failed");
            break;
        }
        ours.push_back(t);
        state.SetIterationTime(t);
        // Removed after the clock has stopped, so that the next round creates a new file again and
        // the disk holds one copy at a time beside the source.
        unlink(Utf8FromWide(copy).c_str());

        ChildUsage peer = RunChild({"cp", source, cpTarget});
        if (!peer.ok)
        {
            state.SkipWithError("cp failed");
            break;
        }
        theirs.push_back(peer.seconds);
        unlink(cpTarget.c_str());
    }
    // A failed round breaks out of the loop and still gets here. rmdir takes only empty folders,
    // so the order is files, inner folder, outer folder.
    unlink(source.c_str());
    rmdir(folder.c_str());
    rmdir(dir.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    state.counters["ratio"] = Median(ours) > 0 ? Median(theirs) / Median(ours) : 0;
}
} // namespace

// Manual time reports only what SetIterationTime was given, which leaves out cp and the unlinks.
// Five fixed iterations give each median five samples.
BENCHMARK(ViewCopyAgainstCp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
