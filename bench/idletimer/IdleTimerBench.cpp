// bench_idletimer [seconds]: starts two copies of itself at once, one
// with the main window (CMainFrame, timer 99 every 200 ms, the poll on
// its default settings, no server) and one with a bare wxFrame running
// a 200 ms timer that does nothing; both idle for the given time
// (default 60 s) and end. It prints the CPU time (user + system) of each
// and their ratio (above 1: the main window costs more). Without a
// display it runs itself under xvfb-run.
#include "../WxBench.h"
#include "CMainFrame.h"
#include "CQuorlToolBarImageList.h"
#include "CQxSettings.h"
#include "CQxViewImageList.h"
#include "ResourceModule.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
// Runs the event loop for the time given, as the program's own loop
// runs while the user does nothing.
void Idle(int seconds)
{
    wxEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(seconds * 1000);
    loop.Run();
}

int RunChild(const char* kind, int seconds, int argc, char** argv)
{
    char pattern[] = "/tmp/quorl-bench-idle-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string home = pattern;
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home + "/machine").c_str(), 1);
    wxEntryStart(argc, argv);
    // Toolkit notes go to stderr, never into a message box.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    {
        guiplatform::LanguageModule module;
        CQxSettings settings;
        CQuorlToolBarImageList tools;
        CQxViewImageList views;
        if (std::strcmp(kind, "quorl") == 0)
        {
            if (!module.LoadFile(QUORL_BIN_DIR "/quorl409.so")) return 1;
            guiplatform::SetCurrentLanguageModule(&module);
            std::string error;
            guiplatform::LoadXrcResources(module, error);
            settings.Profile().SetRegistryKey("Tessaryn");
            settings.LoadSettings();
            views.Create();
            tools.Create();
            auto* frame = new CMainFrame({settings, tools, views});
            if (!frame->Create("Quorl")) return 1;
            frame->ActivateFrame();
            Idle(seconds);
            frame->Destroy();
        }
        else
        {
            auto* frame =
                new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(900, 600));
            wxTimer timer(frame, CMainFrame::kTimerId);
            frame->Bind(
                wxEVT_TIMER, [](wxTimerEvent&) {}, CMainFrame::kTimerId);
            frame->Show();
            timer.Start(CMainFrame::kTimerPeriodMs);
            Idle(seconds);
            timer.Stop();
            frame->Destroy();
        }
        wxTheApp->ProcessIdle();
        guiplatform::UnloadXrcResources();
        guiplatform::SetCurrentLanguageModule(nullptr);
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    return 0;
}

pid_t Start(const char* self, const char* kind, const std::string& seconds)
{
    std::vector<std::string> args = {self, "--child", kind, seconds};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

double CpuSeconds(pid_t pid, bool& ok)
{
    int status = 0;
    struct rusage usage = {};
    ok = wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argv[2], std::max(1, atoi(argv[3])), 1, argv);
    if (!EnsureDisplay(argc, argv, "bench_idletimer")) return 1;
    const std::string seconds = std::to_string(argc > 1 ? std::max(1, atoi(argv[1])) : 60);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    // Side by side: both idle at the same time on the same machine.
    pid_t ours = Start(self.c_str(), "quorl", seconds);
    pid_t bare = Start(self.c_str(), "bare", seconds);
    if (!ours || !bare) return 1;
    bool okOurs = false, okBare = false;
    const double a = CpuSeconds(ours, okOurs);
    const double b = CpuSeconds(bare, okBare);
    if (!okOurs || !okBare)
    {
        std::fprintf(stderr, "bench_idletimer: a child failed\n");
        return 1;
    }
    std::printf("main window, timer 99  %8.3f s CPU over %s s idle\n", a, seconds.c_str());
    std::printf("bare wxFrame, timer    %8.3f s CPU\n", b);
    std::printf("%-28s quorl/std = %.2f\n", "idletimer", b > 0 ? a / b : 0.0);
    return 0;
}
