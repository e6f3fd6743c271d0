// bench_depottree [files] [rounds]: the test server holds one folder of
// that many files (100 000). Each round opens the folder in the depot
// tree (the folder load: dirs and fstat, then the items) and, side by
// side, a bare wxTreeCtrl is filled with the same labels from the same
// server (one fstat on a worker, then every label appended and the
// folder sorted once). Measured for each: the time from the open to the
// painted children, and the longest stall of the event loop meanwhile
// (the longest single step of the loop). Prints the medians and the
// ratios (above 1: the depot tree is slower).
#include "../WxBench.h"
#include "CCmd_Fstat.h"
#include "CDepotTreeCtrl.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxViewImageList.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

struct Host : CQxAppHost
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

int StartServer(const std::string& home, int files, pid_t& pid)
{
    const std::string fixture = home + "/big.json", portFile = home + "/port";
    std::ofstream(fixture) << "{\"clients\": [{\"name\": \"ws\", \"root\": \"" << home
                           << "/ws\", \"have\": \"head\"}], \"bulk\": [{\"prefix\": "
                              "\"//depot/big/f\", \"count\": "
                           << files << ", \"suffix\": \".c\"}]}";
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

// Runs the event loop until done holds; the longest single step in ms.
double RunLoop(const std::function<bool()>& done)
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

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_depottree")) return 1;
    const int files = argc > 1 ? std::max(100, atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const std::string home = MakeBenchHome("quorl-bench-depot");
    if (home.empty()) return 1;
    pid_t pid = 0;
    const int port = StartServer(home, files, pid);
    if (!port)
    {
        std::fprintf(stderr, "bench_depottree: the test server did not start\n");
        return 1;
    }
    setenv("QXPORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    setenv("QXUSER", "alice", 1);
    setenv("QXCLIENT", "ws", 1);

    wxEntryStart(argc, argv);
    std::vector<double> oursTime, oursStall, bareTime, bareStall;
    {
        guiplatform::LanguageModule module;
        if (!module.LoadFile(QUORL_BIN_DIR "/quorl409.so")) return 1;
        guiplatform::SetCurrentLanguageModule(&module);
        guiplatform::WxMessageBus bus;
        guiplatform::MessageBus::SetCurrent(&bus);
        CQxAppState app;
        Host host;
        app.SetHost(&host);
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        app.m_Settings.LoadSettings();
        SetAppState(&app);
        delete wxLog::SetActiveTarget(new wxLogStderr);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        CQxViewImageList images;
        images.Create();

        auto* frame = new wxFrame(nullptr, wxID_ANY, "depot tree", wxPoint(0, 0), wxSize(900, 600));
        auto* tree = new CDepotTreeCtrl(frame, 1);
        tree->SetImageList(&images);
        auto* bare = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT);
        bare->SetImageList(&images);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(tree, 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        for (int i = 0; i < 50; ++i)
        {
            Settle();
            usleep(2000);
        }
        // The server's level comes with the first reply.
        app.m_ServerState.m_ServerLevel = 40;

        for (int r = 0; r < rounds; ++r)
        {
            // The depot tree: a root and the folder, opened as a user does.
            tree->ClearTree();
            const wxTreeItemId depot =
                tree->InsertTreeItem("//depot", CDepotTreeCtrl::kImageDepot,
                                     CDepotTreeCtrl::kLoaded, tree->GetRootItem());
            const wxTreeItemId big = tree->InsertTreeItem(" big", CDepotTreeCtrl::kImageFolder,
                                                          CDepotTreeCtrl::kNotLoaded, depot);
            tree->Expand(depot);
            Settle();
            auto start = Clock::now();
            tree->Expand(big);
            oursStall.push_back(
                RunLoop([&] { return int(tree->GetChildrenCount(big, false)) >= files; }));
            tree->Update();
            oursTime.push_back(Since(start));

            // The bare tree: the same labels from the same server.
            bare->DeleteAllItems();
            const wxTreeItemId root = bare->AddRoot("");
            const wxTreeItemId bareDepot = bare->AppendItem(root, "//depot", 1);
            const wxTreeItemId bareBig = bare->AppendItem(bareDepot, " big", 2);
            bare->SetItemHasChildren(bareBig, true);
            bare->Expand(bareDepot);
            Settle();
            start = Clock::now();
            std::atomic<bool> fetched{false};
            CQxFileStatsList records;
            std::thread worker(
                [&]
                {
                    CCmd_Fstat fstat;
                    fstat.Init(0, false);
                    std::vector<std::wstring> specs = {L"//depot/big/*"};
                    if (fstat.Run(false, &specs, false, 0) && fstat.GetFileStatsList())
                        records = std::move(*fstat.GetFileStatsList());
                    fetched = true;
                });
            double stall = RunLoop([&] { return fetched.load(); });
            worker.join();
            const auto fill = Clock::now();
            bare->Freeze();
            for (const auto& record : records)
                bare->AppendItem(bareBig, record->GetFormattedFilename(true), 23);
            bare->SortChildren(bareBig);
            bare->Thaw();
            bare->Expand(bareBig);
            bare->Update();
            stall = std::max(stall, Since(fill));
            bareTime.push_back(Since(start));
            bareStall.push_back(stall);
        }
        frame->Destroy();
        Settle();
        SetAppState(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
        guiplatform::SetCurrentLanguageModule(nullptr);
    }
    wxEntryCleanup();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(home);
    const double t1 = Median(oursTime), t2 = Median(bareTime), s1 = Median(oursStall),
                 s2 = Median(bareStall);
    std::printf("depot tree      %9.1f ms to painted children, longest stall %8.1f ms (%d files x "
                "%d rounds)\n",
                t1, s1, files, rounds);
    std::printf("bare wxTreeCtrl %9.1f ms to painted children, longest stall %8.1f ms\n", t2, s2);
    std::printf("%-28s quorl/std = %.2f\n", "depottree/open", t2 > 0 ? t1 / t2 : 0.0);
    std::printf("%-28s quorl/std = %.2f\n", "depottree/stall", s2 > 0 ? s1 / s2 : 0.0);
    return 0;
}
