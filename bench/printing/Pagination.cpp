// Paging a 100 000-line text with tabs and long lines: ours with a fixed
// character measure against GNU pr (66-line pages, tabs expanded, lines
// folded at 80 columns) reading the same text from a file.
#include "CQxTextPagination.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

extern char** environ;

namespace
{
// One character is one unit wide and a line one unit high, so the 80 and 66 given to Paginate mean
// columns and lines, as in pr's -W80 and -l66.
struct Columns : CQxTextMeasure
{
    int TextWidth(const std::wstring& text) const override { return static_cast<int>(text.size()); }
    int LineHeight() const override { return 1; }
};

std::wstring MakeText()
{
    std::wstring text;
    for (int i = 0; i < 100000; ++i)
    {
        text += L"line " + std::to_wstring(i) + L"\tcolumn\t";
        // True for 14,286 of the 100,000 lines. The added text alone is 99 characters, so these
        // lines must fold at 80 columns.
        if (i % 7 == 0)
            text += L"a longer line that goes on past the right margin of the page and wraps once "
                    L"or twice "
                    L"before it ends";
        text += L"\r\n";
    }
    return text;
}

const std::wstring& Text()
{
    static const std::wstring text = MakeText();
    return text;
}

// The first call writes the file and later calls return the same path. The process id keeps runs
// side by side apart.
std::string TextFile()
{
    static std::string path;
    if (path.empty())
    {
        path = "/tmp/quorl-bench-pr-" + std::to_string(getpid()) + ".txt";
        std::ofstream out(path, std::ios::binary);
        // The text is plain ASCII, so narrowing each character to one byte loses nothing.
        for (wchar_t c : Text())
            out.put(static_cast<char>(c));
    }
    return path;
}

void BM_Paginate(benchmark::State& state)
{
    Columns measure;
    for (auto _ : state)
    {
        auto pages = CQxTextPagination::Paginate(Text(), measure, 80, 66);
        benchmark::DoNotOptimize(pages.data());
    }
}
BENCHMARK(BM_Paginate)
    ->Name("paginate_100k_lines/quorl")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Pr(benchmark::State& state)
{
    // Fetched ahead of the loop, so writing the file is not timed. argv points into this string,
    // which must therefore live as long as the loop.
    const std::string file = TextFile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Applies to the child alone; this process keeps its own standard output for the report.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("pr"),
                    const_cast<char*>("-l66"),
                    const_cast<char*>("-W80"),
                    const_cast<char*>("-e"),
                    const_cast<char*>("-t"),
                    const_cast<char*>(file.c_str()),
                    nullptr};
    for (auto _ : state)
    {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "pr", &actions, nullptr, argv, environ) != 0)
        {
            state.SkipWithError("pr not found");
            break;
        }
        int status = 0;
        // Waiting makes the iteration last until pr has ended, and leaves no zombie behind.
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}
// The work happens in a child, whose CPU time is not this process's, so real time is needed.
// UseRealTime also adds the "/real_time" that PrintRatio looks for.
BENCHMARK(BM_Pr)->Name("paginate_100k_lines/pr")->UseRealTime()->Unit(benchmark::kMillisecond);

class WallRatio : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Aggregates such as means are passed over; with repetitions the last run of a name stays.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void PrintRatio() const
    {
        const auto ours = times.find("paginate_100k_lines/quorl/real_time");
        const auto pr = times.find("paginate_100k_lines/pr/real_time");
        // If a filter or an error left out either side, no ratio is printed.
        if (ours != times.end() && pr != times.end() && pr->second > 0)
            std::printf("paginate_100k_lines          quorl/pr = %.2f\n",
                        ours->second / pr->second);
    }

private:
    std::map<std::string, double> times;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    WallRatio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    // If pr was filtered out, this call first creates the file and then removes it.
    std::remove(TextFile().c_str());
    return 0;
}
