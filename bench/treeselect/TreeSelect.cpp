// Select-all over a folder of 10 000 items and a Shift range of 5 000:
// CMultiSelTreeCtrl's own selection ("quorl") against wxTreeCtrl's
// multiple selection of the same items ("std"), each tree in the same
// window, filled the same way. Every iteration selects and clears again.
#include "BenchRatio.h"
#include "CMultiSelTreeCtrl.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include <vector>

namespace
{
constexpr int kItems = 10000;
// Must not exceed kItems: both range benchmarks index the item vectors up to kRange - 1.
constexpr int kRange = 5000;

// The two vectors run in parallel: the same index gives the item of the same name in each tree.
// Both trees are children of the frame, which destroys them along with itself.
struct Trees
{
    wxFrame* frame = nullptr;
    CMultiSelTreeCtrl* ours = nullptr;
    wxTreeCtrl* theirs = nullptr;
    wxTreeItemId ourFolder, theirFolder;
    std::vector<wxTreeItemId> ourItems, theirItems;
};

// Builds the window on the first call and returns the same one afterwards, so wxWidgets must be
// started before it. Each benchmark calls it ahead of its loop, which keeps the adding of 20 000
// items out of the timing.
Trees& Get()
{
    static Trees t;
    if (t.frame) return t;
    t.frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(600, 400));
    t.ours = new CMultiSelTreeCtrl(t.frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 400));
    t.theirs =
        new wxTreeCtrl(t.frame, wxID_ANY, wxPoint(300, 0), wxSize(300, 400),
                       wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_MULTIPLE);
    t.theirs->AddRoot("");
    t.ourFolder = t.ours->AppendItem(t.ours->GetRootItem(), "folder");
    t.theirFolder = t.theirs->AppendItem(t.theirs->GetRootItem(), "folder");
    for (int i = 0; i < kItems; ++i)
    {
        const wxString name = wxString::Format("file%05d.c", i);
        t.ourItems.push_back(t.ours->AppendItem(t.ourFolder, name));
        t.theirItems.push_back(t.theirs->AppendItem(t.theirFolder, name));
    }
    t.ours->Expand(t.ourFolder);
    t.theirs->Expand(t.theirFolder);
    t.frame->Show();
    return t;
}

void SelectAllQuorl(benchmark::State& state)
{
    Trees& t = Get();
    for (auto _ : state)
    {
        // Bulk mode brackets the 10 000 calls and ends before the count is shown, so that the
        // count is shown once per iteration, not per item.
        t.ours->SetBulkSelect(true);
        for (const wxTreeItemId& item : t.ourItems)
            t.ours->SetSelectState(item, true);
        t.ours->SetBulkSelect(false);
        t.ours->ShowSelectionCount();
        benchmark::DoNotOptimize(t.ours->GetSelectedCount());
        t.ours->UnselectAll();
    }
}
BENCHMARK(SelectAllQuorl)->Name("select_all_10000/quorl")->Unit(benchmark::kMillisecond);

void SelectAllStd(benchmark::State& state)
{
    Trees& t = Get();
    for (auto _ : state)
    {
        // Selects the folder's direct children in one call, which here are all kItems rows.
        t.theirs->SelectChildren(t.theirFolder);
        wxArrayTreeItemIds selected;
        benchmark::DoNotOptimize(t.theirs->GetSelections(selected));
        t.theirs->UnselectAll();
    }
}
BENCHMARK(SelectAllStd)->Name("select_all_10000/std")->Unit(benchmark::kMillisecond);

void RangeQuorl(benchmark::State& state)
{
    Trees& t = Get();
    for (auto _ : state)
    {
        t.ours->SetSelectState(t.ourItems[0], true);
        // Only the far end is passed; the near end comes from the item selected just before. Items
        // 0 to 4999, both included, make 5000.
        t.ours->SelectRange(t.ourItems[kRange - 1]);
        benchmark::DoNotOptimize(t.ours->GetSelectedCount());
        t.ours->UnselectAll();
    }
}
BENCHMARK(RangeQuorl)->Name("shift_range_5000/quorl")->Unit(benchmark::kMillisecond);

void RangeStd(benchmark::State& state)
{
    Trees& t = Get();
    for (auto _ : state)
    {
        // What the control's own Shift+click does: each item of the run
        // joins the selection.
        t.theirs->SelectItem(t.theirItems[0]);
        // Starts at 1 because item 0 is selected already: 1 + 4999 = 5000 items, the same run as
        // in RangeQuorl.
        for (int i = 1; i < kRange; ++i)
            t.theirs->SelectItem(t.theirItems[i], true);
        wxArrayTreeItemIds selected;
        benchmark::DoNotOptimize(t.theirs->GetSelections(selected));
        t.theirs->UnselectAll();
    }
}
BENCHMARK(RangeStd)->Name("shift_range_5000/std")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The application object has to be set before wxEntryStart, which would otherwise look for one
    // to create. wxEntryCleanup deletes it.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
    {
        fprintf(stderr, "bench_treeselect: wxWidgets cannot start (no display?)\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A ratio needs both halves of a pair, so this waits until every benchmark has run.
    reporter.PrintRatios();
    benchmark::Shutdown();
    // The frame has to go while wxWidgets is still up. If a filter matched no benchmark, this is
    // the first call of Get, and the trees are built just to be destroyed.
    Get().frame->Destroy();
    wxEntryCleanup();
    return 0;
}
