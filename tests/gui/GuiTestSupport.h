#pragma once

#include <functional>

// Runs the user-interface thread's events until pred holds; false after
// timeoutMs.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

#include <stdlib.h>
#include <string>

// A fresh folder /tmp/<prefix>-XXXXXX made the user's and (below it,
// "machine") the machine's configuration home; empty when none can be
// made.
inline std::string MakeConfigHome(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return std::string();
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (pattern + "/machine").c_str(), 1);
    return pattern;
}

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

// Starts the test server (python3 with args, which name portFile with
// --port-file) and waits for its port; 0 when it does not come up. pid
// is the server's process, for the caller to end.
inline int StartTestServer(std::vector<std::string> args, const std::string& portFile, pid_t& pid)
{
    args.insert(args.begin(), "python3");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return 0;
    int port = 0;
    for (int i = 0; i < 400 && !port; ++i)
    {
        std::ifstream f(portFile);
        if (!(f >> port)) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return port;
}
