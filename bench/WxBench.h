// Helpers of the wx benchmark programs: a run under a virtual display
// when there is none, a configuration home of their own, the program's
// language module, templates and state, the event steps between
// measurements, the time to a painted window and the median of the rounds.
#pragma once

#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "ResourceModule.h"

#include <stdlib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// Without a display the program starts itself again under xvfb-run (the
// self path replaces argv[0] when given). Returns only when there is a
// display, or when xvfb-run cannot start (after a note on stderr, with
// false).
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

// A fresh /tmp/<prefix>-XXXXXX as the user's and the machine's
// configuration home; empty when none can be made.
inline std::string MakeBenchHome(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return std::string();
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (pattern + "/machine").c_str(), 1);
    return pattern;
}

// The program's language module with its dialog templates, and an
// application state whose settings come from the configuration home, for
// as long as it lives: made after wxEntryStart, gone before
// wxEntryCleanup. ok is false, and nothing left set, when the module or
// its templates do not load.
struct BenchProgram
{
    BenchProgram()
    {
        if (!module.LoadFile(QUORL_BIN_DIR "/quorl409.so")) return;
        guiplatform::SetCurrentLanguageModule(&module);
        std::string error;
        if (!guiplatform::LoadXrcResources(module, error))
        {
            guiplatform::SetCurrentLanguageModule(nullptr);
            return;
        }
        state.m_Settings.Profile().SetRegistryKey("Tessaryn");
        state.m_Settings.LoadSettings();
        SetAppState(&state);
        ok = true;
    }
    ~BenchProgram()
    {
        if (!ok) return;
        SetAppState(nullptr);
        guiplatform::UnloadXrcResources();
        guiplatform::SetCurrentLanguageModule(nullptr);
    }
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    guiplatform::LanguageModule module;
    CQxAppState state;
    bool ok = false;
};

// An application host that gives the program's texts from the language
// module and asks nothing.
struct StringHost : CQxAppHost
{
    std::wstring LoadStringResource(int id) override
    {
        return guiplatform::LoadStringResource(uint32_t(id)).ToStdWstring();
    }
    bool AskPassword(std::wstring&, bool&) override { return false; }
    void ShowMessage(const std::wstring&, Icon) override {}
    void UpdateCaption(bool) override {}
    void RefreshCursor() override {}
};

inline void Settle()
{
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

// The time of work until window has painted what it did and the event
// loop has settled, in milliseconds.
template <class Work> double PaintedMillis(wxWindow* window, Work work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    window->Update();
    Settle();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};
