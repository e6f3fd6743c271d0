// bench_history [rounds]: opens the history dialog (CHistoryDlg) on a
// history of 20 000 revisions and re-sorts it once by the date column,
// and does the same with a bare virtual wxListCtrl in a frame over the
// same rows (filled, then sorted with std::sort), alternating the two in
// every round; prints the median milliseconds of each step and the
// ratios (above 1: the dialog is slower; the goal is at most 2). A third
// line shows what the toolkit alone costs: the dialog's template loaded
// and shown with the bare list in it, none of the dialog's own work.
// Without a display it runs itself under xvfb-run.
#include "../WxBench.h"
#include "CCmd_History.h"
#include "CHistList.h"
#include "CHistoryDlg.h"
#include "CQxAppState.h"
#include "CRevision.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kRevisions = 20000;
// Zero-based column index that the dialog's re-sort is given; the bare list has no use for it,
// since its Sort compares change numbers directly.
constexpr int kDateColumn = 3;

// The bare list: the same rows and texts, sorted by change.
class BareList : public wxListCtrl
{
public:
    // Takes its own copy of the pointer vector, so sorting one list leaves the caller's order
    // alone. The revisions themselves are only borrowed and must outlive the list.
    BareList(wxWindow* parent, std::vector<CRevision*> rows)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL),
          m_Rows(std::move(rows))
    {
        for (int i = 0; i < CHistList::kColumns; ++i)
            AppendColumn(wxString::Format("c%d", i));
        // A virtual list is told only how many rows there are; it asks OnGetItemText for a cell
        // when it has to draw it, so the fill stores no strings in the control.
        SetItemCount(long(m_Rows.size()));
    }
    void Sort()
    {
        // Rows arrive newest first, with changes running 60000, 59997 down to 3, so this ascending
        // sort reverses the whole list. The change numbers are distinct, so std::sort being
        // unstable cannot alter the result.
        std::sort(m_Rows.begin(), m_Rows.end(),
                  [](const CRevision* a, const CRevision* b) { return a->m_Change < b->m_Change; });
        // The control does not know that the vector behind it was reordered. Refresh only marks it
        // for repainting; the caller's Update makes that happen before the clock stops.
        Refresh();
    }

protected:
    wxString OnGetItemText(long item, long column) const override
    {
        return CHistList::CellText(*m_Rows[size_t(item)], false, int(column));
    }

private:
    std::vector<CRevision*> m_Rows;
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_history")) return 1;
    // Without an argument 7 rounds run. Text that atoi reads as 0, such as "abc", and negative
    // numbers are raised to 1, so each vector of timings has at least one entry.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const std::string home = MakeBenchHome("quorl-bench-history");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    // Declared outside the block below so that the results survive it: the program state and the
    // history go out of scope there, before wxEntryCleanup shuts the toolkit down.
    double openOurs = 0, openBare = 0, sortOurs = 0, sortBare = 0, openFloor = 0;
    {
        BenchProgram program;
        if (!program.ok) return 1;

        // As the filelog prints them: the newest first.
        CCmd_History command;
        CHistory& history = command.GetHistory();
        // The first pass, rev 20000, gives "... #20000 change 60000 edit on 2026/01/02 by user8@ws
        // (text) 'revision 20000'", as 20000 % 17 is 8. All rows share that one date, while
        // revision and change differ in each.
        for (int rev = kRevisions; rev >= 1; --rev)
            history.AddRevision(L"//depot/big/file.c", 0,
                                L"... #" + std::to_wstring(rev) + L" change " +
                                    std::to_wstring(rev * 3) + L" edit on 2026/01/02 by user" +
                                    std::to_wstring(rev % 17) + L"@ws (text) 'revision " +
                                    std::to_wstring(rev) + L"'",
                                L"");
        // Collected once, before any clock starts, so walking the history is not charged to the
        // bare list. The pointers belong to the history inside command.
        std::vector<CRevision*> rows;
        for (CRevision* rev = history.GetFirstRevision(); rev; rev = history.GetNextRevision())
            rows.push_back(rev);

        auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 100));
        owner->Show();
        Settle();
        // Milliseconds per round: a and c are the dialog's opening and re-sort, b and d the bare
        // list's, e the template with the bare list in it.
        std::vector<double> a, b, c, d, e;
        for (int r = 0; r < rounds; ++r)
        {
            CHistoryDlg* dialog = nullptr;
            a.push_back(PaintedMillis(owner,
                                      [&]
                                      {
                                          dialog = new CHistoryDlg(owner);
                                          dialog->SetHistory(&history, L"text", true, 0, 1, false,
                                                             -1, L"//depot/big/file.c", 0);
                                          dialog->Create();
                                          dialog->Update();
                                      }));
            // Sorts the dialog opened just above, so it has to run before Destroy and its time
            // holds no creation cost.
            c.push_back(PaintedMillis(owner,
                                      [&]
                                      {
                                          dialog->GetList()->SortItems(kDateColumn, true);
                                          dialog->Update();
                                      }));
            // Destroying a top-level window only schedules its deletion, so Settle follows before
            // the next clock starts.
            dialog->Destroy();
            Settle();
            wxFrame* bare = nullptr;
            BareList* list = nullptr;
            b.push_back(PaintedMillis(owner,
                                      [&]
                                      {
                                          bare = new wxFrame(owner, wxID_ANY, "bare",
                                                             wxDefaultPosition, wxSize(760, 560));
                                          // Copies rows anew in each round, so each timed sort
                                          // starts from the same newest-first order. As the
                                          // frame's only child, the list is stretched over its
                                          // client area without a sizer.
                                          list = new BareList(bare, rows);
                                          bare->Show();
                                          bare->Update();
                                      }));
            d.push_back(PaintedMillis(owner,
                                      [&]
                                      {
                                          list->Sort();
                                          bare->Update();
                                      }));
            bare->Destroy();
            Settle();
            wxDialog* floor = nullptr;
            e.push_back(PaintedMillis(owner,
                                      [&]
                                      {
                                          // Two-step creation: the default constructor makes no
                                          // window yet, and the resource loader then builds it
                                          // from the template with owner as parent.
                                          floor = new wxDialog;
                                          guiplatform::LoadDialogResource(floor, owner,
                                                                          IDD_HISTORY);
                                          new BareList(floor, rows);
                                          floor->Show();
                                          floor->Update();
                                      }));
            floor->Destroy();
            Settle();
        }
        openOurs = Median(a);
        openBare = Median(b);
        sortOurs = Median(c);
        sortBare = Median(d);
        openFloor = Median(e);
        owner->Destroy();
        Settle();
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("history dialog    %8.2f ms to the shown dialog, %8.2f ms a re-sort (%d revisions, "
                "%d rounds)\n",
                openOurs, sortOurs, kRevisions, rounds);
    std::printf("bare list         %8.2f ms filled,          %8.2f ms sorted\n", openBare,
                sortBare);
    std::printf("template + bare list %8.2f ms shown (the toolkit's part)\n", openFloor);
    // A ratio is printed as 0.00 when its divisor is not positive, rather than dividing by zero;
    // 30 ms against 20 ms gives 1.50.
    std::printf("%-28s quorl/std = %.2f\n", "history open",
                openBare > 0 ? openOurs / openBare : 0.0);
    std::printf("%-28s floor/std = %.2f\n", "history template",
                openBare > 0 ? openFloor / openBare : 0.0);
    std::printf("%-28s quorl/std = %.2f\n", "history sort",
                sortBare > 0 ? sortOurs / sortBare : 0.0);
    return 0;
}
