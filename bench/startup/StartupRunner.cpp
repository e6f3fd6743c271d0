// bench_startup [runs]: starts startup-bench/quorl and bench_startup_bare
// (beside this program) in turn, the same way (same display, same D-Bus
// session, same environment), times each from just before exec to the
// "idle" line, takes its peak resident memory from wait4, and prints the
// medians and their ratios. Without a display it runs itself under
// xvfb-run, and without a session bus under dbus-run-session, so that
// neither program pays alone for a bus that is missing. The program
// starts against the demo test server, as a user starts it against a
// server (without one its start ends in the connection error's box).
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace
{
std::string SelfFolder()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string(".");
    return self.substr(0, self.rfind('/'));
}

struct Run
{
    double ms = -1; // from spawn to the "idle" line; -1 on failure
    double peakMiB = 0;
    double cpuMs = 0; // user and system time of the whole run (to its end)
};

Run RunOnce(const std::string& program)
{
    Run run;
    int out[2];
    if (pipe(out) != 0) return run;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid;
    auto start = std::chrono::steady_clock::now();
    int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    if (rc != 0)
    {
        close(out[0]);
        return run;
    }
    std::string got;
    char buf[256];
    double ms = -1;
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
    {
        got.append(buf, static_cast<size_t>(n));
        if (ms < 0 && got.find("idle\n") != std::string::npos)
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    close(out[0]);
    int status = 0;
    struct rusage ru = {};
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.ms = ms;
    run.peakMiB = double(ru.ru_maxrss) / 1024;
    run.cpuMs = (double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 + ru.ru_utime.tv_usec +
                 ru.ru_stime.tv_usec) /
                1000;
    return run;
}

// Runs this program again under the wrapper with the same arguments.
int ReRunUnder(std::vector<const char*> wrapper, int argc, char** argv)
{
    std::vector<char*> args;
    for (const char* w : wrapper)
        args.push_back(const_cast<char*>(w));
    std::string self = SelfFolder() + "/bench_startup";
    args.push_back(self.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::perror(args[0]);
    return 2;
}

// The demo test server on a free loopback port: its process, and the
// port in *port (0 when it did not start).
pid_t StartDemoServer(const std::string& folder, std::string* port)
{
    std::string root = folder + "/ws", portFile = folder + "/port";
    std::string server = std::string(QUORL_SOURCE_DIR) + "/tests/server/tessaryn_server";
    const char* argv[] = {"python3",    server.c_str(), "--demo",         "--demo-root",
                          root.c_str(), "--port-file",  portFile.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "python3", &fa, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return 0;
    for (int i = 0; i < 100 && port->empty(); ++i)
    {
        usleep(100000);
        if (FILE* f = std::fopen(portFile.c_str(), "r"))
        {
            char buf[32] = {};
            if (std::fgets(buf, sizeof buf, f)) *port = std::string(buf, std::strcspn(buf, "\n"));
            std::fclose(f);
        }
    }
    return pid;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// The spread of the runs: the first and third quartile (nearest rank).
std::pair<double, double> Quartiles(std::vector<double> v)
{
    if (v.empty()) return {0, 0};
    std::sort(v.begin(), v.end());
    return {v[(v.size() - 1) / 4], v[(3 * (v.size() - 1) + 3) / 4]};
}
} // namespace

int main(int argc, char** argv)
{
    if (!getenv("DISPLAY") || !*getenv("DISPLAY"))
        return ReRunUnder({"xvfb-run", "-a"}, argc, argv);
    if (!getenv("DBUS_SESSION_BUS_ADDRESS") || !*getenv("DBUS_SESSION_BUS_ADDRESS"))
        return ReRunUnder({"dbus-run-session", "--"}, argc, argv);
    int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    // The program writes its stored version: keep it off the user's store.
    char home[] = "/tmp/quorl-bench-XXXXXX";
    if (mkdtemp(home)) setenv("XDG_CONFIG_HOME", home, 1);
    const std::string dir = SelfFolder();
    std::string port;
    pid_t server = StartDemoServer(home, &port);
    if (port.empty())
    {
        std::fprintf(stderr, "bench_startup: the demo test server did not start\n");
        if (server) kill(server, SIGTERM);
        return 1;
    }
    // Both programs see it; the bare one ignores it.
    setenv("QXPORT", ("127.0.0.1:" + port).c_str(), 1);
    setenv("QXUSER", "alice", 1);
    setenv("QXCLIENT", "ws", 1);
    std::vector<double> quorl, bare, quorlMiB, bareMiB, quorlCpu, bareCpu;
    for (int i = 0; i < runs; ++i)
    {
        // Alternate, so that both see the same machine load.
        Run q = RunOnce(dir + "/startup-bench/quorl");
        Run b = RunOnce(dir + "/bench_startup_bare");
        if (q.ms < 0 || b.ms < 0)
        {
            std::fprintf(stderr, "bench_startup: a run failed\n");
            kill(server, SIGTERM);
            return 1;
        }
        quorl.push_back(q.ms);
        bare.push_back(b.ms);
        quorlMiB.push_back(q.peakMiB);
        bareMiB.push_back(b.peakMiB);
        quorlCpu.push_back(q.cpuMs);
        bareCpu.push_back(b.cpuMs);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::string rm = std::string("rm -rf '") + home + "'";
    if (system(rm.c_str()) != 0) std::fprintf(stderr, "bench_startup: %s left behind\n", home);
    double mq = Median(quorl), mb = Median(bare);
    double rq = Median(quorlMiB), rb = Median(bareMiB);
    std::printf("start-up to first idle, median of %d: quorl %.1f ms, bare wxFrame %.1f ms\n", runs,
                mq, mb);
    const auto [q1, q3] = Quartiles(quorl);
    const auto [b1, b3] = Quartiles(bare);
    std::printf("quartiles: quorl %.1f-%.1f ms, bare wxFrame %.1f-%.1f ms\n", q1, q3, b1, b3);
    std::printf("peak resident memory, median: quorl %.1f MiB, bare wxFrame %.1f MiB\n", rq, rb);
    // Less moved by other load on the machine than the elapsed time.
    const double cq = Median(quorlCpu), cb = Median(bareCpu);
    std::printf("processor time, median: quorl %.1f ms, bare wxFrame %.1f ms\n", cq, cb);
    std::printf("%-28s quorl/bare = %.2f\n", "startup", mb > 0 ? mq / mb : 0.0);
    std::printf("%-28s quorl/bare = %.2f\n", "startup memory", rb > 0 ? rq / rb : 0.0);
    std::printf("%-28s quorl/bare = %.2f\n", "startup processor time", cb > 0 ? cq / cb : 0.0);
    return 0;
}
