// A sync from the test server's depot into a workspace: 10 000 small
// files, then one large file (256 MB; QUORL_BENCH_SYNC_MB=1024 for
// 1 GB), against cp followed by md5sum of the same files: the least work
// a transfer that is verified needs. Time is CPU time of the copying
// side (the client here, the cp and md5sum processes for the other), so
// the server's own cost is left out; each run prints CPU per file and
// bytes per second, and the end the ratio of the medians over all runs,
// quorl/(cp+md5sum) (above 1: ours costs more), with each side's median
// and range: the spread of a loaded machine shows. Both sides write into an
// empty place, emptied outside the timing: cp into a fresh folder, the
// sync into a workspace whose copies were removed, so that neither pays
// for replacing what the run before left.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "BenchChild.h"
#include "BenchRatio.h"
#include "ClientApi.h"
#include "ClientUser.h"
#include "ProcessSpawn.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kSmallFiles = 10000;

size_t LargeBytes()
{
    const char* mb = getenv("QUORL_BENCH_SYNC_MB");
    return size_t(mb && atoi(mb) > 0 ? atoi(mb) : 256) << 20;
}

double CpuSeconds(int who)
{
    rusage u;
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct QuietUser : ClientUser
{
    void OutputInfo(char, const char*) override {}
    void OutputError(const char* text) override { fputs(text, stderr); }
};

// The depot server on a fixture of the files, for the whole run.
struct Depot
{
    Depot()
    {
        char pattern[] = "/tmp/quorl-bench-sync-XXXXXX";
        dir = mkdtemp(pattern);
        ws = dir + "/ws";
        std::ofstream f(dir + "/depot.json");
        f << "{\"clients\": [{\"name\": \"ws\", \"owner\": \"alice\", \"root\": \"" << ws
          << "\", \"view\": [\"//depot/... //ws/...\"], \"have\": {}}], \"changes\": [{\"change\": "
             "1, "
             "\"user\": \"alice\", \"client\": \"ws\", \"desc\": \"files\", \"files\": [";
        for (int i = 0; i < kSmallFiles; ++i)
        {
            f << (i ? ", " : "") << "{\"path\": \"//depot/small/d" << i % 100 << "/f" << i
              << ".txt\", \"type\": \"text\", \"content\": \"small file " << i << "\\n"
              << std::string(size_t(40 + i % 200), 'x') << "\\n\"}";
            smallBytes += 12 + std::to_string(i).size() + 40 + size_t(i % 200) + 1;
        }
        f << ", {\"path\": \"//depot/large.bin\", \"type\": \"binary\", \"content\": \"";
        std::string line(1023, 'y');
        for (size_t n = 0; n < LargeBytes(); n += 1024)
            f << line << "\\n";
        f << "\"}]}]}";
        f.close();
        std::string server = std::string(QUORL_SOURCE_DIR) + "/tests/server/tessaryn_server";
        platform::SpawnIo io;
        io.out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        platform::SpawnProcess({"python3", server, "--depot", dir + "/depot.json", "--port-file",
                                dir + "/port", "--idle-timeout", "0"},
                               io, pid);
        close(io.out);
        for (int i = 0; i < 6000 && !port; ++i)
        {
            std::ifstream p(dir + "/port");
            if (!(p >> port)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Depot()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // One forced sync of the files into an empty place (what is there
    // goes first); the client's CPU seconds.
    double Sync(const char* files, const std::string& local)
    {
        std::error_code gone;
        fs::remove_all(local, gone);
        QuietUser ui;
        ClientApi api(&ui);
        api.SetPort(("127.0.0.1:" + std::to_string(port)).c_str());
        api.SetUser("alice");
        api.SetClient("ws");
        api.SetCharset("none");
        api.SetWorkspaceRoot(ws.c_str());
        api.IgnorePasswdSetting();
        double start = CpuSeconds(RUSAGE_SELF);
        Error e;
        api.Init(e);
        const char* argv[] = {"-f", files};
        api.GetClientObject()->SetArgv(2, argv);
        api.Run("sync");
        Error closing;
        failed = api.Close(closing) || e.Test();
        return CpuSeconds(RUSAGE_SELF) - start;
    }

    // cp of the same files, then md5sum of the copies; the CPU seconds
    // of both.
    double Copy(const std::string& from, const std::string& to)
    {
        fs::remove_all(to);
        ChildUsage cp = RunChild({"cp", "-rp", from, to});
        std::vector<std::string> md5sum = {"md5sum"};
        if (fs::is_directory(to))
        {
            for (const auto& entry : fs::recursive_directory_iterator(to))
                if (entry.is_regular_file()) md5sum.push_back(entry.path().string());
        }
        else
            md5sum.push_back(to);
        ChildUsage sum = RunChild(md5sum);
        peerFailed = !cp.ok || !sum.ok;
        return cp.cpuSeconds + sum.cpuSeconds;
    }

    std::string dir, ws;
    pid_t pid = -1;
    int port = 0;
    size_t smallBytes = 0;
    bool failed = false;
    bool peerFailed = false;
};

Depot* depot;
std::map<std::string, std::vector<double>> cpu; // every run

void Record(benchmark::State& state, const std::string& name, double seconds, double files,
            double bytes)
{
    state.SetIterationTime(seconds);
    cpu[name].push_back(seconds);
    state.counters["cpu_us_per_file"] = benchmark::Counter(seconds * 1e6 / files);
    state.counters["bytes_per_cpu_s"] = benchmark::Counter(bytes / seconds);
}

void SmallQuorl(benchmark::State& state)
{
    for (auto _ : state)
        Record(state, "small/quorl", depot->Sync("//depot/small/...", depot->ws + "/small"),
               kSmallFiles, double(depot->smallBytes));
    if (depot->failed) state.SkipWithError("the sync failed");
}

void SmallCp(benchmark::State& state)
{
    for (auto _ : state)
        Record(state, "small/cp", depot->Copy(depot->ws + "/small", depot->dir + "/cp-small"),
               kSmallFiles, double(depot->smallBytes));
    if (depot->peerFailed) state.SkipWithError("cp or md5sum failed");
}

void LargeQuorl(benchmark::State& state)
{
    for (auto _ : state)
        Record(state, "large/quorl", depot->Sync("//depot/large.bin", depot->ws + "/large.bin"), 1,
               double(LargeBytes()));
    if (depot->failed) state.SkipWithError("the sync failed");
}

void LargeCp(benchmark::State& state)
{
    for (auto _ : state)
        Record(state, "large/cp",
               depot->Copy(depot->ws + "/large.bin", depot->dir + "/cp-large.bin"), 1,
               double(LargeBytes()));
    if (depot->peerFailed) state.SkipWithError("cp or md5sum failed");
}

BENCHMARK(SmallQuorl)
    ->Name("sync_small/quorl")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(SmallCp)
    ->Name("sync_small/cp")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(LargeQuorl)
    ->Name("sync_large/quorl")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(LargeCp)
    ->Name("sync_large/cp")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Depot d;
    if (!d.port)
    {
        fprintf(stderr, "the test server did not start\n");
        return 1;
    }
    depot = &d;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* theme : {"small", "large"})
    {
        auto q = cpu.find(std::string(theme) + "/quorl"), c = cpu.find(std::string(theme) + "/cp");
        if (q != cpu.end() && c != cpu.end() && Median(c->second) > 0)
        {
            auto [qLow, qHigh] = std::minmax_element(q->second.begin(), q->second.end());
            auto [cLow, cHigh] = std::minmax_element(c->second.begin(), c->second.end());
            printf("sync_%-10s CPU quorl/(cp+md5sum) = %.2f (medians of %zu and %zu runs; quorl "
                   "%.0f ms [%.0f-%.0f], cp+md5sum %.0f ms [%.0f-%.0f])\n",
                   theme, Median(q->second) / Median(c->second), q->second.size(), c->second.size(),
                   Median(q->second) * 1e3, *qLow * 1e3, *qHigh * 1e3, Median(c->second) * 1e3,
                   *cLow * 1e3, *cHigh * 1e3);
        }
    }
    return 0;
}
