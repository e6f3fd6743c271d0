// The tools menu's output capture: a tool writing 10 MB, read through
// the capture's buffer and line splitting with each line converted as
// the status pane gets it, against a bare loop reading the same output
// from the pipe into memory. Both sides start the same tool each
// iteration. "<theme>/quorl" against "<theme>/std" (above 1: ours is
// slower); the status pane's own drawing is not part of it.
#include "BenchRatio.h"
#include "CQxToolCapture.h"
#include "ProcessSpawn.h"
#include "QxServerText.h"

#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// 10 MB of 79-character lines, or of one character without breaks.
const char* const kLines =
    "yes xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx | head -c "
    "10485760";
const char* const kNoBreaks = "head -c 10485760 /dev/zero | tr '\\0' x";

pid_t StartTool(const char* script, int& readFd)
{
    int fds[2];
    if (platform::MakePipe(fds) != 0) return -1;
    platform::SpawnIo io;
    io.out = fds[1];
    pid_t pid = -1;
    if (platform::SpawnProcess({"/bin/sh", "-c", script}, io, pid) != 0) pid = -1;
    platform::CloseDescriptor(fds[1]);
    readFd = fds[0];
    return pid;
}

void Capture(benchmark::State& state, const char* script)
{
    size_t lines = 0;
    for (auto _ : state)
    {
        int fd = -1;
        const pid_t pid = StartTool(script, fd);
        CQxToolCapture capture;
        std::vector<std::string> out;
        for (;;)
        {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) == 0) continue;
            const ssize_t got = read(fd, capture.WriteArea(), capture.Room());
            if (got <= 0) break;
            capture.Commit(size_t(got), out);
            for (const std::string& line : out)
                benchmark::DoNotOptimize(AnsiToWide(line.data(), line.size()));
            lines += out.size();
            out.clear();
        }
        capture.Finish(out);
        platform::CloseDescriptor(fd);
        platform::WaitProcess(pid);
    }
    state.counters["lines"] = double(lines) / double(state.iterations());
}

void Bare(benchmark::State& state, const char* script)
{
    for (auto _ : state)
    {
        int fd = -1;
        const pid_t pid = StartTool(script, fd);
        std::string all;
        char buffer[4092];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            all.append(buffer, size_t(got));
        benchmark::DoNotOptimize(all.data());
        platform::CloseDescriptor(fd);
        platform::WaitProcess(pid);
    }
}

BENCHMARK_CAPTURE(Capture, "capture_lines/quorl", kLines)
    ->Name("capture_lines/quorl")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Bare, "capture_lines/std", kLines)
    ->Name("capture_lines/std")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Capture, "capture_nobreaks/quorl", kNoBreaks)
    ->Name("capture_nobreaks/quorl")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Bare, "capture_nobreaks/std", kNoBreaks)
    ->Name("capture_nobreaks/std")
    ->Unit(benchmark::kMillisecond);
} // namespace

QUORL_BENCH_RATIO_MAIN()
