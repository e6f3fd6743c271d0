// bench_dragcopy [files] [rounds]: the test server holds one folder of
// that many synced files (10 000), written to the workspace as the
// server has them, and the depot tree shows them all selected. Each
// round renders the uri-list a receiver of the drag asks for: every file
// checked against its revision and copied read-only into the
// temporary-files folder. Side by side, cp copies the same files into a
// folder of its own. Prints the medians and the ratio (above 1: the
// drag is slower).
#include "../BenchChild.h"
#include "../DepotBenchSupport.h"
#include "../WxBench.h"
#include "CDepotTreeCtrl.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace
{
using namespace depotbench;

std::string WorkspaceName(const std::string& home, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "/ws/big/f%05d.c", i);
    return home + name;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_dragcopy")) return 1;
    const int files = argc > 1 ? std::max(10, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const std::string home = MakeBenchHome("quorl-bench-drag");
    if (home.empty()) return 1;
    std::filesystem::create_directories(home + "/ws/big");
    std::vector<std::string> sources;
    for (int i = 0; i < files; ++i)
    {
        sources.push_back(WorkspaceName(home, i));
        std::ofstream(sources.back()) << "file " << i << "\n";
    }
    pid_t pid = 0;
    if (!ConnectToBigFolderServer("bench_dragcopy", home, files, pid)) return 1;

    wxEntryStart(argc, argv);
    std::vector<double> ours, theirs;
    size_t listed = 0;
    {
        Environment env("drag copy");
        if (!env.ok) return 1;
        CDepotTreeCtrl* tree = env.tree;
        const std::string temp = home + "/temp", cpFolder = home + "/cp";
        env.app.m_Settings.SetTempFiles(wxString::FromUTF8(temp).ToStdWstring());
        env.app.m_Settings.SetUseTempForView(1);
        tree->ClearTree();
        const wxTreeItemId depot = tree->InsertTreeItem(
            "//depot", CDepotTreeCtrl::kImageDepot, CDepotTreeCtrl::kLoaded, tree->GetRootItem());
        const wxTreeItemId big = tree->InsertTreeItem(" big", CDepotTreeCtrl::kImageFolder,
                                                      CDepotTreeCtrl::kNotLoaded, depot);
        tree->Expand(depot);
        tree->Expand(big);
        RunLoop([&] { return int(tree->GetChildrenCount(big, false)) >= files; });
        tree->SetBulkSelect(true);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(big, cookie); c.IsOk();
             c = tree->GetNextChild(big, cookie))
            tree->SetSelectState(c, true);
        tree->SetBulkSelect(false);

        const wxDataFormat uriList = CQxDOleDataSource::UriListFormat();
        for (int r = 0; r < rounds; ++r)
        {
            std::filesystem::remove_all(temp);
            auto start = Clock::now();
            CQxDOleDataSource& data = tree->PrepareDrag(true);
            std::string bytes(data.GetDataSize(uriList), '\0');
            if (bytes.empty() || !data.GetDataHere(uriList, bytes.data()))
            {
                std::fprintf(stderr, "bench_dragcopy: nothing was rendered\n");
                return 1;
            }
            ours.push_back(Since(start));
            listed = size_t(std::count(bytes.begin(), bytes.end(), '\n'));

            std::filesystem::remove_all(cpFolder);
            std::filesystem::create_directories(cpFolder);
            std::vector<std::string> cp = {"cp"};
            cp.insert(cp.end(), sources.begin(), sources.end());
            cp.push_back(cpFolder);
            const ChildUsage peer = RunChild(cp);
            if (!peer.ok)
            {
                std::fprintf(stderr, "bench_dragcopy: cp failed\n");
                return 1;
            }
            theirs.push_back(peer.seconds * 1000);
        }
    }
    wxEntryCleanup();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(home);
    const double q = Median(ours), s = Median(theirs);
    std::printf("drag uri-list %9.1f ms for %zu files with their copies (%d rounds)\n", q, listed,
                rounds);
    std::printf("cp            %9.1f ms for the same files\n", s);
    std::printf("%-28s quorl/std = %.2f\n", "dragcopy/render", s > 0 ? q / s : 0.0);
    return 0;
}
