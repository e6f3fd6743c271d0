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
