// The command layer's way to start an external program: the window
// program installs the application core's RunApp here; tests install a
// stub that records the argument vector. Mode 1 is the diff program.
// Wait modes: 0 start and forget; 1 wait for it (the clean-up record,
// when there is one, stays the caller's); 2 a watcher waits and then
// removes the record's files; 3 as 2 with the main window hidden until
// the program ends. In modes 2 and 3 RunApp takes the record (moves it
// out) once the watcher runs; on failure it leaves it to the caller.
// noProgram is set when a diff failed only because no diff program is
// installed: the caller then shows the diff as text (ShowDiffAsText).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CQxDiffCleanup.h"

enum : int
{
    kRunAppDiff = 1,
};

enum : int
{
    kRunAppNoWait = 0,
    kRunAppWait = 1,
    kRunAppWatch = 2,
    kRunAppWatchHidden = 3,
};

using CQxRunAppFn = std::function<bool(
    int mode, int waitMode, int charsetMode, std::unique_ptr<CQxDiffCleanup>& cleanup,
    std::wstring& error, const std::vector<std::wstring>& args, bool& noProgram)>;

void SetRunAppHook(CQxRunAppFn hook);
// False with an error text when no program could be started (also when
// nothing is installed).
bool CommandRunApp(int mode, int waitMode, int charsetMode,
                   std::unique_ptr<CQxDiffCleanup>& cleanup, std::wstring& error,
                   const std::vector<std::wstring>& args, bool* noProgram = nullptr);

// The program's own text window for a text the command layer made (a
// diff without a diff program); the window program installs it. Any
// thread; false when nothing is installed or no window could open.
using CQxShowTextFn = std::function<bool(const std::wstring& title, const std::wstring& text)>;
void SetShowTextHook(CQxShowTextFn hook);
bool CommandShowText(const std::wstring& title, const std::wstring& text);
