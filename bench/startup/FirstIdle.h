// Both sides of the start-up benchmark write "idle" to stdout at their
// first idle event and then close their frame.
#pragma once

#include <wx/frame.h>

#include <cstdio>

inline void ReportFirstIdleAndClose(wxFrame* frame, bool& reported)
{
    if (reported) return;
    reported = true;
    std::fputs("idle\n", stdout);
    std::fflush(stdout);
    if (frame) frame->Close();
}
