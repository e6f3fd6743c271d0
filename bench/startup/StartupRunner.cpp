// bench_startup [runs]: starts startup-bench/quorl and bench_startup_bare
// (beside this program) in turn, times each from just before exec to
// the "idle" line, and prints the medians and their ratio. Without a
// display it runs itself under xvfb-run.
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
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

// Milliseconds from spawn to the child's "idle" line; -1 on failure.
double TimeOnce(const std::string& program)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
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
        return -1;
    }
    std::string got;
    char buf[256];
    double ms = -1;
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
    {
        got.append(buf, static_cast<size_t>(n));
        if (ms < 0 && got.find("idle\n") != std::string::npos)
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    if (!getenv("DISPLAY") || !*getenv("DISPLAY"))
    {
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
        std::string self = SelfFolder() + "/bench_startup";
        args.push_back(self.data());
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("bench_startup: xvfb-run");
        return 2;
    }
    int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    // The program writes its stored version: keep it off the user's store.
    char home[] = "/tmp/quorl-bench-XXXXXX";
    if (mkdtemp(home))
        setenv("XDG_CONFIG_HOME", home, 1);
    const std::string dir = SelfFolder();
    std::vector<double> quorl, bare;
    for (int i = 0; i < runs; ++i)
    {
        // Alternate, so that both see the same machine load.
        double q = TimeOnce(dir + "/startup-bench/quorl");
        double b = TimeOnce(dir + "/bench_startup_bare");
        if (q < 0 || b < 0)
        {
            std::fprintf(stderr, "bench_startup: a run failed\n");
            return 1;
        }
        quorl.push_back(q);
        bare.push_back(b);
    }
    std::string rm = std::string("rm -rf '") + home + "'";
    if (system(rm.c_str()) != 0)
        std::fprintf(stderr, "bench_startup: %s left behind\n", home);
    double mq = Median(quorl), mb = Median(bare);
    std::printf("start-up to first idle, median of %d: quorl %.1f ms, bare wxFrame %.1f ms\n", runs, mq, mb);
    std::printf("%-28s quorl/bare = %.2f\n", "startup", mb > 0 ? mq / mb : 0.0);
    return 0;
}
