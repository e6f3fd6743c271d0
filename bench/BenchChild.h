// Runs a peer program for a benchmark without a shell in between: the
// argv goes to execvp as it stands, so the time measured is the peer's
// own. Time, CPU and peak memory come from wait4 of that one child.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

struct ChildUsage
{
    double seconds = 0;    // wall time from fork to the end of the wait
    double cpuSeconds = 0; // user and system time of the child
    long peakKb = 0;
    int status = -1; // the exit status; -1 when it did not exit
    bool ok = false; // exited with status 0
};

// argv[0] is looked up on PATH; standard output goes to out.
inline ChildUsage RunChild(const std::vector<std::string>& args,
                           const std::string& out = "/dev/null")
{
    ChildUsage u;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0)
    {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return u;
    int status = 0;
    struct rusage ru = {};
    if (wait4(pid, &status, 0, &ru) != pid) return u;
    u.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    u.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    u.peakKb = ru.ru_maxrss;
    u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    u.ok = u.status == 0;
    return u;
}
