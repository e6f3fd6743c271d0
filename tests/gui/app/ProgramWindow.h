// ProgramWindow: finds another process's top-level window on the X
// display and asks it to close as a window manager would
// (WM_DELETE_WINDOW), so that a test drives the real program's close.
#pragma once

#include <sys/types.h>

#include <string>

class ProgramWindow
{
public:
    ProgramWindow() = default;
    ~ProgramWindow();
    bool Open();
    // The mapped top-level window of pid whose title begins with title,
    // other than except; 0 when none shows within timeoutMs.
    unsigned long WaitForWindow(pid_t pid, const std::string& title, int timeoutMs,
                                unsigned long except = 0);
    bool RequestClose(unsigned long window);

private:
    void* display = nullptr;
};
