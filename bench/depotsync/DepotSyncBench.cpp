// bench_depotsync [files] [rounds]: the test server holds one folder of
// that many files (500, the largest reply applied in place). The depot
// tree loads the folder; each round then applies a sync reply of every
// file in place (drawing off, the lines applied, drawing on and painted)
// and, side by side, a bare wxTreeCtrl holding the same items sets the
// same texts and images (found by a name map). A third measure is the
// tree's own refresh that a larger reply takes instead. Prints the
// medians and the ratios: depotsync/inplace (above 1: the depot tree is
// slower than the bare tree) and depotsync/inplace-vs-refresh (below 1:
// in place is the faster way at the threshold).
#include "../DepotBenchSupport.h"
#include "../WxBench.h"
#include "CDepotTreeCtrl.h"
#include "CQxAppState.h"
#include "CQxViewImageList.h"
#include "WxMessageBus.h"

#include <signal.h>
#include <sys/wait.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <map>
#include <sstream>

using namespace depotbench;

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_depotsync")) return 1;
    const int files = argc > 1 ? std::max(10, atoi(argv[1])) : 500;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    const std::string home = MakeBenchHome("quorl-bench-depotsync");
    if (home.empty()) return 1;
    pid_t pid = 0;
    if (!ConnectToBigFolderServer("bench_depotsync", home, files, pid)) return 1;

    wxEntryStart(argc, argv);
    std::vector<double> ours, bare, refresh;
    {
        Environment env("depot sync");
        if (!env.ok) return 1;
        CQxAppState& app = env.app;
        CDepotTreeCtrl* tree = env.tree;
        wxTreeCtrl* plain = env.bare;

        // The tree's folder, loaded from the server as a user opens it.
        const wxTreeItemId root = tree->InsertTreeItem(
            "//depot", CDepotTreeCtrl::kImageDepot, CDepotTreeCtrl::kLoaded, tree->GetRootItem());
        const wxTreeItemId big = tree->InsertTreeItem(" big", CDepotTreeCtrl::kImageFolder,
                                                      CDepotTreeCtrl::kNotLoaded, root);
        tree->Expand(root);
        tree->Expand(big);
        RunLoop([&] { return int(tree->GetChildrenCount(big, false)) >= files; });
        // The bare tree: the same texts, a name map to find them.
        const wxTreeItemId plainRoot = plain->AddRoot("");
        const wxTreeItemId plainBig =
            plain->AppendItem(plain->AppendItem(plainRoot, "//depot", 1), " big", 2);
        std::map<std::wstring, wxTreeItemId> byName;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(big, cookie); c.IsOk();
             c = tree->GetNextChild(big, cookie))
            byName[tree->GetItemName(c).ToStdWstring()] =
                plain->AppendItem(plainBig, tree->wxTreeCtrl::GetItemText(c), tree->GetImage(c));
        plain->ExpandAll();
        Settle();

        for (int r = 0; r < rounds; ++r)
        {
            // Alternately to #1 and #2, so that every line changes the item.
            const int rev = 1 + r % 2;
            std::list<std::wstring> lines;
            for (const auto& [name, item] : byName)
                lines.push_back(L"//depot/big/" + name + L"#" + std::to_wstring(rev) +
                                L" - updating " + wxString(home).ToStdWstring() + L"/ws/big/" +
                                name);
            auto start = Clock::now();
            tree->Freeze();
            tree->ApplySyncLines(1265, lines);
            tree->Thaw();
            tree->wxTreeCtrl::Refresh();
            tree->Update();
            ours.push_back(Since(start));

            start = Clock::now();
            plain->Freeze();
            for (const std::wstring& line : lines)
            {
                const size_t hash = line.find(L'#');
                const std::wstring name =
                    line.substr(line.rfind(L'/', hash) + 1, hash - line.rfind(L'/', hash) - 1);
                const wxTreeItemId item = byName[name];
                plain->SetItemText(item,
                                   wxString(name) + " #" + std::to_wstring(rev) + "/1 <text>");
                plain->SetItemImage(item, 23);
            }
            plain->Thaw();
            plain->Refresh();
            plain->Update();
            bare.push_back(Since(start));

            // What a reply past the threshold costs: the tree's refresh.
            start = Clock::now();
            tree->Refresh(true, 0);
            RunLoop(
                [&]
                {
                    wxTreeItemIdValue c;
                    const wxTreeItemId d = tree->GetFirstChild(tree->GetRootItem(), c);
                    const wxTreeItemId b = d.IsOk() ? tree->GetFirstChild(d, c) : wxTreeItemId();
                    return !app.m_ServerState.IsBusy() && b.IsOk() &&
                           int(tree->GetChildrenCount(b, false)) >= files;
                });
            tree->Update();
            refresh.push_back(Since(start));
        }
    }
    wxEntryCleanup();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(home);
    const double t1 = Median(ours), t2 = Median(bare), t3 = Median(refresh);
    std::printf("depot tree in place %9.2f ms (%d files x %d rounds)\n", t1, files, rounds);
    std::printf("bare wxTreeCtrl     %9.2f ms\n", t2);
    std::printf("depot tree refresh  %9.2f ms\n", t3);
    std::printf("%-32s quorl/std = %.2f\n", "depotsync/inplace", t2 > 0 ? t1 / t2 : 0.0);
    std::printf("%-32s quorl/std = %.2f\n", "depotsync/inplace-vs-refresh", t3 > 0 ? t1 / t3 : 0.0);
    return 0;
}
