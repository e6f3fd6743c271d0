// Time from starting a diff program through the launcher (wait mode 2,
// the watcher's pause left out) to the program's first act, against a
// bare posix_spawn of the same program, side by side in one loop. The
// counter "ratio" is launcher / posix_spawn (above 1: ours is slower).
#include "CQxAppState.h"
#include "CQxLauncher.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace
{
// No windows: continuations run when the benchmark says.
struct BenchHost : CQxLaunchHost
{
    Facts GetFacts() override { return {}; }
    void AddToStatus(const std::wstring&, int) override {}
    void BeginModalWait(LaunchOwner*, const std::wstring&, bool) override {}
    void PumpModalWait() override {}
    void EndModalWait() override {}
    void RunAfter(int, std::function<void()> step) override { steps.push_back(std::move(step)); }
    void HideMainWindow() override {}
    std::vector<std::function<void()>> steps;
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool ReadByte(int fd)
{
    char byte;
    return read(fd, &byte, 1) == 1;
}

void LauncherAgainstPosixSpawn(benchmark::State& state)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        state.SkipWithError("no pipe");
        return;
    }
    // The write end is left open across exec for the tool.
    setenv("QUORL_BENCH_FD", std::to_string(fds[1]).c_str(), 1);
    const std::string tool = QUORL_BENCH_TOOL;
    CQxAppState app;
    app.m_Settings.m_DiffAppInternal = 0;
    app.m_Settings.m_DiffApp.Set(std::wstring(tool.begin(), tool.end()));
    BenchHost host;
    CQxLauncher launcher(app, host);

    double ours = 0, theirs = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        std::wstring error;
        if (!launcher.RunApp(1, 2, nullptr, 0, nullptr, &error, {L"left", L"right"}) ||
            !ReadByte(fds[0]))
        {
            state.SkipWithError("the launcher did not start the tool");
            break;
        }
        const double t = Seconds(start);
        ours += t;
        state.SetIterationTime(t);
        for (auto& step : host.steps)
            step();
        host.steps.clear();

        start = std::chrono::steady_clock::now();
        pid_t pid;
        char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>("left"),
                        const_cast<char*>("right"), nullptr};
        if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0 ||
            !ReadByte(fds[0]))
        {
            state.SkipWithError("posix_spawn failed");
            break;
        }
        theirs += Seconds(start);
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    close(fds[1]);
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
} // namespace

BENCHMARK(LauncherAgainstPosixSpawn)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

BENCHMARK_MAIN();
