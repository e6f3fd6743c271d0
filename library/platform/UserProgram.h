// UserProgram: the one way the program starts a program for the user and
// leaves it running (a viewer, an editor, the file manager, a terminal),
// and asks the desktop a short question (the program associated with a
// file type). Tests replace both through SetUserProgramHooks, so that no
// real program ever starts there.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform
{
struct UserProgram
{
    std::vector<std::string> argv;        // program first; never run through a shell
    std::vector<std::string> environment; // "NAME=value" entries added for the child
    std::string directory;                // empty: the caller's
};

// Starts it in a session of its own, for the child reaper to reap: 0, or
// the errno value of the failure.
int StartUserProgram(const UserProgram& program);

// Hands a document, folder or address to the desktop's opener
// (xdg-open), through StartUserProgram: 0, or the errno value.
int OpenWithDesktop(const std::string& target);

// Runs argv, waits for it and returns its standard output with trailing
// white space removed; empty when it cannot run or exits non-zero.
std::string QueryDesktop(const std::vector<std::string>& argv);

struct UserProgramHooks
{
    std::function<int(const UserProgram&)> start;
    std::function<std::string(const std::vector<std::string>&)> query;
};
// Replaces the two (an empty member keeps the real one); a default
// argument restores both.
void SetUserProgramHooks(UserProgramHooks hooks = {});
} // namespace platform
