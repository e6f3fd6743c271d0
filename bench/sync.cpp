// A sync from the test server's depot into a workspace against rsync
// doing the same local copy (`rsync -a --whole-file`, which also checks
// each file's digest on arrival): 10 000 small files, then one large file
// (256 MB; QUORL_BENCH_SYNC_MB=1024 for 1 GB). Two cases each:
//   empty   both sides write into an empty place, emptied outside the
//           timing (the workspace's copies removed; rsync into a removed
//           folder);
//   forced  both sides replace every file that is there (`sync -f` over
//           the workspace's copies; `rsync -I` over a copy of them), as
//           the usual sync of changed files does.
// Time is CPU time of the copying side (the client process here, rsync's
// processes for the other), so the server's own cost is left out. The
// two sides run interleaved, one of each per round, so that a change of
// the machine's load falls on both; QUORL_BENCH_SYNC_RUNS rounds (5 by
// default). The end prints, per case, the ratio of the medians
// quorl/rsync (above 1: ours costs more) with each side's median and
// range, and the load average. QUORL_BENCH_SYNC_CASE=small/forced runs
// that case alone (for a system call count of it; "none" runs none).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

int Rounds()
{
    const char* runs = getenv("QUORL_BENCH_SYNC_RUNS");
    return runs && atoi(runs) > 0 ? atoi(runs) : 5;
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

    // One forced sync of the files; into an empty place when empty (what
    // is there goes first, outside the timing). The client's CPU seconds.
    double Sync(const char* files, const std::string& local, bool empty)
    {
        std::error_code gone;
        if (empty) fs::remove_all(local, gone);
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
        failed = api.Close(closing) || e.Test() || failed;
        return CpuSeconds(RUSAGE_SELF) - start;
    }

    // rsync of the same files; into an emptied place when empty, else
    // every file of the copy rewritten. The CPU seconds of its processes.
    double Rsync(const std::string& from, const std::string& to, bool empty)
    {
        std::error_code gone;
        if (empty) fs::remove_all(to, gone);
        std::vector<std::string> args = {"rsync", "-a", "--whole-file"};
        if (!empty) args.push_back("-I");
        bool folder = fs::is_directory(from);
        args.push_back(folder ? from + "/" : from);
        args.push_back(folder ? to + "/" : to);
        ChildUsage u = RunChild(args);
        peerFailed = !u.ok || peerFailed;
        return u.cpuSeconds;
    }

    std::string dir, ws;
    pid_t pid = -1;
    int port = 0;
    size_t smallBytes = 0;
    bool failed = false;
    bool peerFailed = false;
};

struct Case
{
    const char* name;
    const char* files; // the depot's
    std::string local; // beneath the workspace
    std::string copy;  // rsync's destination
    bool empty;
    double count, bytes;
};

void Report(const Case& c, const std::vector<double>& quorl, const std::vector<double>& rsync)
{
    auto [qLow, qHigh] = std::minmax_element(quorl.begin(), quorl.end());
    auto [rLow, rHigh] = std::minmax_element(rsync.begin(), rsync.end());
    double q = Median(quorl), r = Median(rsync);
    printf("sync_%-13s CPU quorl/rsync = %.2f (medians of %zu rounds; quorl %.0f ms [%.0f-%.0f], "
           "rsync %.0f ms [%.0f-%.0f]; quorl %.1f us per file, %.0f MB per CPU s)\n",
           c.name, r > 0 ? q / r : 0.0, quorl.size(), q * 1e3, *qLow * 1e3, *qHigh * 1e3, r * 1e3,
           *rLow * 1e3, *rHigh * 1e3, q * 1e6 / c.count, c.bytes / q / 1e6);
}
} // namespace

int main()
{
    Depot d;
    if (!d.port)
    {
        fprintf(stderr, "the test server did not start\n");
        return 1;
    }
    // The workspace's copies are rsync's source; the first sync makes them.
    d.Sync("//depot/...", d.ws, true);
    std::vector<Case> cases = {
        {"small/empty", "//depot/small/...", d.ws + "/small", d.dir + "/rs-small", true,
         kSmallFiles, double(d.smallBytes)},
        {"small/forced", "//depot/small/...", d.ws + "/small", d.dir + "/rs-small", false,
         kSmallFiles, double(d.smallBytes)},
        {"large/empty", "//depot/large.bin", d.ws + "/large.bin", d.dir + "/rs-large.bin", true, 1,
         double(LargeBytes())},
        {"large/forced", "//depot/large.bin", d.ws + "/large.bin", d.dir + "/rs-large.bin", false,
         1, double(LargeBytes())},
    };
    const char* only = getenv("QUORL_BENCH_SYNC_CASE");
    for (const Case& c : cases)
    {
        if (only && strcmp(only, c.name)) continue;
        std::vector<double> quorl, rsync;
        // rsync's source is read from the workspace's copies: both sides
        // leave them in place at the end of a round.
        for (int round = 0; round < Rounds(); ++round)
        {
            // Alternate who goes first, so that neither always follows
            // the other's page cache warm-up.
            if (round % 2)
            {
                rsync.push_back(d.Rsync(c.local, c.copy, c.empty));
                quorl.push_back(d.Sync(c.files, c.local, c.empty));
            }
            else
            {
                quorl.push_back(d.Sync(c.files, c.local, c.empty));
                rsync.push_back(d.Rsync(c.local, c.copy, c.empty));
            }
        }
        Report(c, quorl, rsync);
        fflush(stdout);
    }
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        printf("load average %.1f %.1f %.1f on %u cores\n", load[0], load[1], load[2],
               std::thread::hardware_concurrency());
    if (d.failed || d.peerFailed)
    {
        fprintf(stderr, "%s failed\n", d.failed ? "the sync" : "rsync");
        return 1;
    }
    return 0;
}
