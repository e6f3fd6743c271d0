// For the window benchmarks: without a display the program starts
// itself again under xvfb-run (the self path replaces argv[0] when
// given). Returns only when there is a display, or when xvfb-run cannot
// start (after a note on stderr, with false).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

inline bool EnsureDisplay(int argc, char** argv, const char* name,
                          const std::string& self = std::string())
{
    if (getenv("DISPLAY") && *getenv("DISPLAY")) return true;
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
    std::string program = self.empty() ? std::string(argv[0]) : self;
    args.push_back(program.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::fprintf(stderr, "%s: xvfb-run: ", name);
    std::perror("");
    return false;
}
