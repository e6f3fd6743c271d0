#pragma once

#include <functional>

// Runs the user-interface thread's events until pred holds; false after
// timeoutMs.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// No event is queued for the user-interface thread. Checked after a
// worker is seen done, it says that worker's reply has been handled too
// (a worker posts its reply before it counts as done).
inline bool NoEventsPending()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return (!loop || !loop->Pending()) && !wxTheApp->HasPendingEvents();
}

// Runs the queued events, and those their handlers queue, until none is
// left: what was posted, laid out or asked to paint has been handled.
// False when events keep coming for timeoutMs.
inline bool PumpPending(int timeoutMs = 10000)
{
    return PumpUntil(NoEventsPending, timeoutMs);
}

// As PumpPending, and the idle steps too (a list redraws in its idle
// step): nothing is queued and no idle handler asks for more.
inline bool PumpIdle(int timeoutMs = 10000)
{
    return PumpUntil([] { return !wxTheApp->ProcessIdle() && NoEventsPending(); }, timeoutMs);
}

// Handles what the input simulator sent: asking the display server for
// the pointer is a round trip, after which every event the server made
// so far is queued here; done when a further round trip brings no more.
inline bool PumpInput(int timeoutMs = 10000)
{
    return PumpUntil(
        []
        {
            wxGetMousePosition();
            return NoEventsPending();
        },
        timeoutMs);
}

// Waits until the idle step has deleted a window given to Destroy().
inline bool WaitDestroyed(wxWindow* window, int timeoutMs = 10000)
{
    return PumpUntil(
        [window]
        {
            wxTheApp->ProcessIdle();
            return !wxTheApp->IsScheduledForDestruction(window);
        },
        timeoutMs);
}

// Saves the screen for review, once window (when given) is on the screen
// and has painted; crop keeps only the window's part. file is a .png name
// in the build folder, or a whole path. A picture is for the eye, no
// assertion: one that cannot be taken (no imagemagick) is only reported.
// Without a window nothing is pumped, as the callers then run inside a
// menu's or a dialog's own loop.
inline bool SaveScreenshot(const std::string& file, wxWindow* window = nullptr, bool crop = false)
{
    std::string area;
    if (window)
    {
        window->Raise();
        PumpUntil([window] { return window->IsShownOnScreen(); }, 10000);
        window->Update();
        PumpPending(3000);
        if (crop)
        {
            const wxRect r = window->GetScreenRect();
            area = " -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                   std::to_string(r.x) + "+" + std::to_string(r.y);
        }
    }
    const std::string path =
        !file.empty() && file[0] == '/' ? file : QUORL_SCREENSHOT_DIR "/" + file;
    const std::string cmd = "import -window root" + area + " '" + path + "' 2>/dev/null";
    if (std::system(cmd.c_str()) == 0) return true;
    fprintf(stderr, "screenshot not saved: %s\n", path.c_str());
    return false;
}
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

#include <dlfcn.h>

#include <algorithm>

// The spread between the lightest and the darkest pixel of the window's
// part of the screen: a control's text against its face. -1 when the
// screen cannot be read.
inline int DrawnContrast(wxWindow* window)
{
    using Root = void* (*)();
    using Grab = void* (*)(void* gdkWindow, int x, int y, int width, int height);
    using Number = int (*)(void* pixbuf);
    using Pixels = unsigned char* (*)(void* pixbuf);
    using Unref = void (*)(void* object);
    static const auto root =
        reinterpret_cast<Root>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
    static const auto grab =
        reinterpret_cast<Grab>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
    static const auto stride =
        reinterpret_cast<Number>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_rowstride"));
    static const auto channels =
        reinterpret_cast<Number>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_n_channels"));
    static const auto pixels =
        reinterpret_cast<Pixels>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_pixels"));
    static const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    if (!root || !grab || !stride || !channels || !pixels || !unref) return -1;
    const wxRect r = window->GetScreenRect();
    if (r.IsEmpty()) return -1;
    void* image = grab(root(), r.x, r.y, r.width, r.height);
    if (!image) return -1;
    int darkest = 255, lightest = 0;
    const unsigned char* data = pixels(image);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
        {
            const unsigned char* p = data + y * stride(image) + x * channels(image);
            const int grey = (p[0] + p[1] + p[2]) / 3;
            darkest = std::min(darkest, grey);
            lightest = std::max(lightest, grey);
        }
    unref(image);
    return lightest - darkest;
}

// The control is drawn as enabled, as the enabled reference of the same
// kind beside it is: a disabled one's text is faint on its face in any
// theme. The theme fades a control between the two looks over a few
// frames, so a caller waits on this (PumpUntil) after a change.
inline bool DrawnAsEnabled(wxWindow* control, wxWindow* enabledReference)
{
    // Grey levels the two may differ by (the texts differ).
    constexpr int kTolerance = 16;
    const int drawn = DrawnContrast(control), reference = DrawnContrast(enabledReference);
    return drawn >= 0 && reference >= 0 && std::abs(drawn - reference) <= kTolerance;
}
