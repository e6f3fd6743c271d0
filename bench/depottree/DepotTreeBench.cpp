// bench_depottree [files] [rounds]: the test server holds one folder of
// that many files (100 000). Each round opens the folder in the depot
// tree (the folder load: dirs and fstat, then the items) and, side by
// side, a bare wxTreeCtrl is filled with the same labels from the same
// server (one fstat on a worker, then every label appended and the
// folder sorted once). Measured for each: the time from the open to the
// painted children, and the longest stall of the event loop meanwhile
// (the longest single step of the loop). Prints the medians and the
// ratios (above 1: the depot tree is slower).
#include "../DepotBenchSupport.h"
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
#include <sstream>
#include <thread>

using namespace depotbench;

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_depottree")) return 1;
    const int files = argc > 1 ? std::max(100, atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const std::string home = MakeBenchHome("quorl-bench-depot");
    if (home.empty()) return 1;
    pid_t pid = 0;
    if (!ConnectToBigFolderServer("bench_depottree", home, files, pid)) return 1;

    wxEntryStart(argc, argv);
    std::vector<double> oursTime, oursStall, bareTime, bareStall;
    {
        Environment env("depot tree");
        if (!env.ok) return 1;
        CDepotTreeCtrl* tree = env.tree;
        wxTreeCtrl* bare = env.bare;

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
                    if (fstat.Run(false, specs, false, 0) && fstat.GetFileStatsList())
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
