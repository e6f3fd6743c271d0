// The directory status's own work in a local view mode: listing a
// workspace folder of 20 000 files (every fifth a folder) into the
// subfolder and local-file lists that go to the server (quorl), against
// find listing the same folder one level deep (std), side by side, in
// wall time (find runs as a child). The server calls are not part of
// either side. The last line gives quorl/std (above 1: ours is slower).
//
//   bench_dirstat [benchmark options]
//   QUORL_BENCH_FILES=100000 bench_dirstat
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CCmd_DirStat.h"
#include "QxWideText.h"

namespace
{
struct Workspace
{
    Workspace()
    {
        const char* n = std::getenv("QUORL_BENCH_FILES");
        long count = n ? std::atol(n) : 20000;
        if (count <= 0) count = 20000;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorl-bench-XXXXXX";
        root = mkdtemp(pattern.data()) ? pattern : std::string();
        folder = root + "/src";
        std::filesystem::create_directories(folder);
        for (long i = 0; i < count; ++i)
        {
            std::string name = folder + "/f" + std::to_string(i);
            if (i % 5 == 0)
                std::filesystem::create_directory(name);
            else
                std::ofstream(name + ".c") << "x";
        }
    }
    ~Workspace()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root, folder;
};

Workspace& TheWorkspace()
{
    static Workspace ws;
    return ws;
}

void Quorl(benchmark::State& state)
{
    Workspace& ws = TheWorkspace();
    std::vector<std::wstring> specs = {WideFromUtf8(ws.folder + "/*")};
    std::wstring root = WideFromUtf8(ws.root + "/");
    for (auto _ : state)
    {
        std::vector<std::wstring> subdirs, files;
        bool special = false;
        CCmd_DirStat::ListLocal(specs, root, 3, false, subdirs, files, special);
        benchmark::DoNotOptimize(files.data());
    }
}

void Std(benchmark::State& state)
{
    Workspace& ws = TheWorkspace();
    for (auto _ : state)
    {
        pid_t pid = fork();
        if (pid == 0)
        {
            freopen("/dev/null", "w", stdout);
            execlp("find", "find", ws.folder.c_str(), "-mindepth", "1", "-maxdepth", "1", "-printf",
                   "%y %p\n", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("find failed");
    }
}
} // namespace

BENCHMARK(Quorl)->Name("dirstat_local/quorl")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Std)->Name("dirstat_local/std")->UseRealTime()->Unit(benchmark::kMillisecond);

namespace
{
// The ratio in wall time: find's work happens in a child process, which
// the CPU time of this one does not see.
class WallRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                (r.benchmark_name().find("/quorl") != std::string::npos ? ours : theirs) =
                    r.GetAdjustedRealTime();
    }
    double ours = 0, theirs = 0;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    WallRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.theirs > 0)
        std::printf("%-28s quorl/std = %.2f\n", "dirstat_local", reporter.ours / reporter.theirs);
    benchmark::Shutdown();
    return 0;
}
