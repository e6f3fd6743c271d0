// The diff engine and its unified output against GNU diff -u on large
// generated files. Each side runs in a child process of its own (ours is
// this program started again with --child), so that its peak memory is
// its own; time and memory come from wait4. The counters "time" and
// "memory" are GNU diff's over ours: above 1 we are faster or smaller.
// The files are read at the default buffer size (filesys.bufsize) unless
// the second argument of a case says otherwise.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "../tests/support/DiffTestFile.h"
#include "Tunables.h"

namespace
{
std::string self;

struct Usage
{
    double seconds = 0;
    long peakKb = 0;
};

// Runs argv in a child with standard output on /dev/null.
Usage RunChild(const std::vector<std::string>& args)
{
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0)
    {
        FILE* null = freopen("/dev/null", "w", stdout);
        (void)null;
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    Usage u;
    u.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    u.peakKb = ru.ru_maxrss;
    return u;
}

// lines lines of 20 to 80 bytes; every edit in `per` lines deleted,
// replaced or followed by an insertion in the second file.
void Generate(const std::string& a, const std::string& b, int lines, int per)
{
    std::mt19937 rng(lines);
    FILE* fa = fopen(a.c_str(), "w");
    FILE* fb = fopen(b.c_str(), "w");
    char line[128];
    for (int i = 0; i < lines; ++i)
    {
        int n = snprintf(line, sizeof line, "%08x line %d", unsigned(rng()), i);
        for (int len = 20 + int(rng() % 60); n < len;)
            line[n++] = char('a' + rng() % 26);
        line[n++] = '\n';
        fwrite(line, 1, size_t(n), fa);
        int roll = int(rng() % unsigned(per));
        if (roll == 0)
            continue; // deleted
        if (roll == 1)
            fprintf(fb, "changed %d\n", i);
        else
            fwrite(line, 1, size_t(n), fb);
        if (roll == 2)
            fprintf(fb, "inserted %d\n", i);
    }
    fclose(fa);
    fclose(fb);
}

void DiffAgainstGnu(benchmark::State& state)
{
    ScratchDir dir;
    std::string a = dir / "a", b = dir / "b";
    Generate(a, b, int(state.range(0)), int(state.range(1)));
    std::string bufsize = std::to_string(state.range(2));
    double ours = 0, theirs = 0;
    long oursKb = 0, theirsKb = 0;
    for (auto _ : state)
    {
        Usage u = RunChild({self, "--child", a, b, bufsize});
        Usage g = RunChild({"/usr/bin/diff", "-u", a, b});
        state.SetIterationTime(u.seconds);
        ours += u.seconds;
        theirs += g.seconds;
        oursKb = u.peakKb > oursKb ? u.peakKb : oursKb;
        theirsKb = g.peakKb > theirsKb ? g.peakKb : theirsKb;
    }
    state.counters["time"] = ours > 0 ? theirs / ours : 0;
    state.counters["memory"] = oursKb > 0 ? double(theirsKb) / double(oursKb) : 0;
    state.counters["ours_MB"] = double(oursKb) / 1024;
    state.counters["gnu_MB"] = double(theirsKb) / 1024;
}

// The comparison itself, in the child.
int Child(const char* a, const char* b, const char* bufsize)
{
    Tunables::Set(T_FILESYS_BUFSIZE, atoi(bufsize));
    DiffOptions opts;
    opts.Parse("u");
    DiffTestFile fa(a), fb(b);
    FileDiff diff;
    Error e;
    diff.Compare(&fa, &fb, opts, &e);
    diff.UseStream(stdout);
    diff.Write(opts);
    diff.FinishOutput(&e);
    fflush(stdout);
    return e.Test() ? 2 : 0;
}
} // namespace

// Lines, one edit in how many lines, buffer size.
BENCHMARK(DiffAgainstGnu)
    ->Args({200000, 100, 4096})
    ->Args({1000000, 1000, 4096})
    ->Args({1000000, 1000, 65536})
    ->Args({1000000, 20, 65536})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv)
{
    if (argc == 5 && strcmp(argv[1], "--child") == 0)
        return Child(argv[2], argv[3], argv[4]);
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    self = n > 0 ? std::string(path, size_t(n)) : argv[0];
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
