// Both sides of the start-up benchmark write "idle" to stdout at their
// first idle event and then end at once: a close would wait for what the
// program's start still has running on the server (or ask about it).
#pragma once

#include <wx/frame.h>

#include <cstdio>
#include <cstdlib>

inline void ReportFirstIdleAndClose(wxFrame*, bool& reported)
{
    if (reported) return;
    reported = true;
    std::fputs("idle\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}
