// What the depot pane's benchmarks share: the command layer's host, the
// test server over a depot of the benchmark's own, and the event loop
// run with its longest single step measured.
#pragma once

#include "CDepotTreeCtrl.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxViewImageList.h"
#include "ResourceModule.h"
#include "WxBench.h"
#include "WxMessageBus.h"

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace depotbench
{
using Clock = std::chrono::steady_clock;

// The test server over the depot text (JSON); its port, 0 on failure.
inline int StartServer(const std::string& home, const std::string& depot, pid_t& pid)
{
    const std::string fixture = home + "/depot.json", portFile = home + "/port";
    std::ofstream(fixture) << depot;
    std::vector<std::string> args = {
        "python3",        QUORL_SOURCE_DIR "/tests/server/tessaryn_server",
        "--depot",        fixture,
        "--port-file",    portFile,
        "--idle-timeout", "0"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return 0;
    int port = 0;
    for (int i = 0; i < 800 && !port; ++i)
    {
        std::ifstream f(portFile);
        if (!(f >> port)) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return port;
}

// The test server over one folder //depot/big of files f00000.c ...,
// synced to the client ws rooted at home/ws; its port, 0 on failure.
inline int StartBigFolderServer(const std::string& home, int files, pid_t& pid)
{
    const std::string depot = "{\"clients\": [{\"name\": \"ws\", \"root\": \"" + home +
                              "/ws\", \"have\": \"head\"}], \"bulk\": [{\"prefix\": "
                              "\"//depot/big/f\", \"count\": " +
                              std::to_string(files) + ", \"suffix\": \".c\"}]}";
    return StartServer(home, depot, pid);
}

// The big-folder server started and the program pointed at it as alice on
// ws; false (told on stderr under bench's name) when it did not start.
inline bool ConnectToBigFolderServer(const char* bench, const std::string& home, int files,
                                     pid_t& pid)
{
    const int port = StartBigFolderServer(home, files, pid);
    if (!port)
    {
        std::fprintf(stderr, "%s: the test server did not start\n", bench);
        return false;
    }
    setenv("QXPORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    setenv("QXUSER", "alice", 1);
    setenv("QXCLIENT", "ws", 1);
    return true;
}

// Runs the event loop until done holds; the longest single step in ms.
inline double RunLoop(const std::function<bool()>& done)
{
    double longest = 0;
    while (!done())
    {
        const auto start = Clock::now();
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        longest = std::max(longest,
                           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return longest;
}

inline double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
// The program's pieces a depot tree needs, and a window holding the
// depot tree beside a bare wxTreeCtrl with the same images.
struct Environment
{
    Environment(const char* title)
    {
        ok = module.LoadFile(QUORL_BIN_DIR "/quorl409.so");
        if (!ok) return;
        guiplatform::SetCurrentLanguageModule(&module);
        guiplatform::MessageBus::SetCurrent(&bus);
        app.SetHost(&host);
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        app.m_Settings.LoadSettings();
        SetAppState(&app);
        delete wxLog::SetActiveTarget(new wxLogStderr);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        images.Create();
        frame = new wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0), wxSize(900, 600));
        tree = new CDepotTreeCtrl(frame, 1);
        tree->SetImageList(&images);
        bare = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT);
        bare->SetImageList(&images);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(tree, 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        for (int i = 0; i < 50; ++i)
        {
            wxTheApp->ProcessPendingEvents();
            while (wxTheApp->Pending())
                wxTheApp->Dispatch();
            usleep(2000);
        }
        // The server's level comes with the first reply.
        app.m_ServerState.m_ServerLevel = 40;
    }
    ~Environment()
    {
        if (!ok) return;
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        SetAppState(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
        guiplatform::SetCurrentLanguageModule(nullptr);
    }
    guiplatform::LanguageModule module;
    guiplatform::WxMessageBus bus;
    CQxAppState app;
    StringHost host;
    CQxViewImageList images;
    bool ok = false;
    wxFrame* frame = nullptr;
    CDepotTreeCtrl* tree = nullptr;
    wxTreeCtrl* bare = nullptr;
};
} // namespace depotbench
