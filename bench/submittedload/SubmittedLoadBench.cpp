// bench_submittedload [changes] [rounds]: the test server holds that many
// submitted changes (100 000). Each round loads them all into the
// submitted changelists pane (COldChgListCtrl, "FetchAllChanges" on: the
// changes command on a worker, its batches and final reply on the window
// thread) and, side by side, fills a bare virtual wxListCtrl with the
// same rows from the same server (one synchronous changes command on a
// thread, then the row texts and one item count). Measured for each:
// the time from the start to the first painted rows and to the last.
// Prints the medians and the ratios (above 1: the pane is slower).
#include "../DepotBenchSupport.h"
#include "../WxBench.h"
#include "CCmd_Changes.h"
#include "COldChgListCtrl.h"

#include <signal.h>
#include <sys/wait.h>
#include <wx/listctrl.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <thread>

using namespace depotbench;

namespace
{
using Row = std::array<std::wstring, COldChgListCtrl::kColumns>;

// The peer: the least a virtual list needs for the same rows.
class BareList : public wxListCtrl
{
public:
    explicit BareList(wxWindow* parent)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL)
    {
        const int widths[COldChgListCtrl::kColumns] = {90, 90, 130, 200};
        for (int c = 0; c < COldChgListCtrl::kColumns; ++c)
            InsertColumn(c, "Column", wxLIST_FORMAT_LEFT, widths[c]);
    }
    wxString OnGetItemText(long item, long column) const override
    {
        return rows[size_t(item)][size_t(column)];
    }
    std::vector<Row> rows;
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_submittedload")) return 1;
    const int changes = argc > 1 ? std::max(100, atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const std::string home = MakeBenchHome("quorl-bench-submitted");
    if (home.empty()) return 1;
    pid_t pid = 0;
    const int port = StartServer(
        home,
        "{\"users\": [{\"name\": \"alice\"}], \"clients\": [{\"name\": \"ws\", \"owner\": "
        "\"alice\", \"root\": \"" +
            home + "/ws\", \"view\": [\"//depot/... //ws/...\"]}], \"bulkChanges\": {\"count\": " +
            std::to_string(changes) + ", \"user\": \"alice\"}}",
        pid);
    if (!port)
    {
        std::fprintf(stderr, "bench_submittedload: the test server did not start\n");
        return 1;
    }
    setenv("QXPORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    setenv("QXUSER", "alice", 1);
    setenv("QXCLIENT", "ws", 1);

    wxEntryStart(argc, argv);
    std::vector<double> oursFirst, oursLast, bareFirst, bareLast;
    {
        // The depot tree in the environment's window only stands aside.
        Environment env("submitted changes");
        if (!env.ok) return 1;
        env.app.m_Settings.SetFetchAllChanges(1);
        env.tree->Hide();
        auto* pane = new COldChgListCtrl;
        pane->Create(env.frame, wxID_ANY);
        auto* bare = new BareList(env.frame);
        wxSizer* sizer = env.frame->GetSizer();
        sizer->Add(pane, 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        env.frame->Layout();
        Settle();

        for (int r = 0; r < rounds; ++r)
        {
            // The pane: a full reload, as its refresh command does.
            pane->Clear();
            pane->Update();
            Settle();
            auto start = Clock::now();
            pane->OnRefresh();
            bool first = false;
            RunLoop(
                [&]
                {
                    if (!first && pane->GetRowCount() > 0)
                    {
                        pane->Update();
                        oursFirst.push_back(Since(start));
                        first = true;
                    }
                    return pane->GetLoadState() != 1 && !env.app.m_ServerState.IsBusy();
                });
            pane->Update();
            oursLast.push_back(Since(start));
            if (pane->GetRowCount() != changes)
            {
                std::fprintf(stderr, "bench_submittedload: the pane shows %d of %d changes\n",
                             pane->GetRowCount(), changes);
                return 1;
            }

            // The bare list: the same rows from the same server.
            bare->rows.clear();
            bare->SetItemCount(0);
            bare->Update();
            Settle();
            start = Clock::now();
            std::atomic<bool> fetched{false};
            CQxChangeList list;
            std::thread worker(
                [&]
                {
                    CCmd_Changes command;
                    command.Init(0, false);
                    if (command.Run(CCmd_Changes::kSubmitted, CCmd_Changes::kLong, {}, 0, false) &&
                        command.GetList())
                        list = std::move(*command.GetList());
                    fetched = true;
                });
            RunLoop([&] { return fetched.load(); });
            worker.join();
            bare->rows.reserve(list.size());
            for (const auto& change : list)
            {
                const std::vector<std::wstring> texts = COldChgListCtrl::RowTexts(*change);
                bare->rows.push_back({texts[0], texts[1], texts[2], texts[3]});
            }
            bare->SetItemCount(long(bare->rows.size()));
            bare->Update();
            const double shown = Since(start);
            bareFirst.push_back(shown);
            bareLast.push_back(shown);
            if (bare->GetItemCount() != changes)
            {
                std::fprintf(stderr, "bench_submittedload: the bare list shows %ld of %d\n",
                             long(bare->GetItemCount()), changes);
                return 1;
            }
        }
    }
    wxEntryCleanup();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(home);
    const double f1 = Median(oursFirst), l1 = Median(oursLast), f2 = Median(bareFirst),
                 l2 = Median(bareLast);
    std::printf("submitted pane  %9.1f ms to the first rows, %9.1f ms to the last (%d changes x "
                "%d rounds)\n",
                f1, l1, changes, rounds);
    std::printf("bare wxListCtrl %9.1f ms to the first rows, %9.1f ms to the last\n", f2, l2);
    std::printf("%-28s quorl/std = %.2f\n", "submittedload/first", f2 > 0 ? f1 / f2 : 0.0);
    std::printf("%-28s quorl/std = %.2f\n", "submittedload/last", l2 > 0 ? l1 / l2 : 0.0);
    return 0;
}
