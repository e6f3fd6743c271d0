// bench_labeldelsync [files] [specs] [rounds]: the labels pane's
// delete-and-sync dialog (CLabelDelSync) over the rows of a label of
// 50 000 files, of which those under a depot selection of 1 000 specs
// (files and folders) come first and ticked, against a bare
// wxCheckListBox in a dialog given the same rows in the same order with
// the same ticks, alternating the two in every round; each is timed from
// its making to the painted window. Prints the median milliseconds of
// each and their ratio (above 1: ours is slower; the goal is at most 2).
// Without a display it runs itself under xvfb-run.
#include "../WxBench.h"
#include "CLabelDelSync.h"
#include "CQxAppState.h"
#include "ResourceModule.h"

#include <wx/app.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::wstring Path(int i)
{
    return L"//depot/main/src/mod" + std::to_wstring(i % 1000) + L"/file" + std::to_wstring(i) +
           L".cpp";
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_labeldelsync")) return 1;
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 50000;
    const int specs = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 7;
    const std::string home = MakeBenchHome("quorl-bench-labeldelsync");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    double ours = 0, theirs = 0;
    size_t ticked = 0;
    {
        BenchProgram program;
        if (!program.ok) return 1;

        // The rows as the fstat batches bring them, and the selection: a
        // tenth of it folders, the rest single files spread over the label.
        std::vector<std::wstring> rows;
        for (int i = 0; i < files; ++i)
            rows.push_back(Path(i) + L"#3 (text) change " + std::to_wstring(i + 1) + L" edit");
        std::vector<std::wstring> selection;
        for (int i = 0; i < specs; ++i)
            selection.push_back(i % 10 == 0 ? L"//depot/main/src/mod" + std::to_wstring(i) + L"/..."
                                            : Path((i * 7919) % files));
        // The bare list's rows: the same order and ticks, worked out once.
        const CLabelDelSync::SpecIndex index(selection);
        wxArrayString first, rest;
        for (const std::wstring& row : rows)
            (index.Matches(row) ? first : rest).push_back(wxString(row));
        ticked = first.size();
        wxArrayString ordered = first;
        for (const wxString& row : rest)
            ordered.push_back(row);

        auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 100));
        owner->Show();
        Settle();
        std::vector<double> a, b;
        for (int r = 0; r < rounds; ++r)
        {
            {
                const auto start = Clock::now();
                // No message bus: the dialog fetches nothing; the rows are
                // handed over as the last batch leaves them.
                auto* dialog = new CLabelDelSync(owner);
                dialog->m_LabelName = "big";
                dialog->m_Caption = "big";
                dialog->m_SelectSpecs = &selection;
                dialog->Create();
                dialog->m_Rows = rows;
                dialog->m_RowCount = files;
                dialog->FillList();
                dialog->Update();
                Settle();
                a.push_back(Since(start));
                dialog->Destroy();
            }
            Settle();
            {
                const auto start = Clock::now();
                auto* bare = new wxDialog(owner, wxID_ANY, "bare", wxDefaultPosition, wxDefaultSize,
                                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
                auto* box = new wxCheckListBox(bare, wxID_ANY, wxDefaultPosition, wxSize(560, 260),
                                               0, nullptr, wxLB_EXTENDED | wxLB_HSCROLL);
                auto* sizer = new wxBoxSizer(wxVERTICAL);
                sizer->Add(box, 1, wxEXPAND | wxALL, 10);
                bare->SetSizerAndFit(sizer);
                bare->Show();
                box->Append(ordered);
                for (size_t i = 0; i < ticked; ++i)
                    box->Check(unsigned(i), true);
                bare->Update();
                Settle();
                b.push_back(Since(start));
                bare->Destroy();
            }
            Settle();
        }
        ours = Median(a);
        theirs = Median(b);
        owner->Destroy();
        Settle();
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("label delete-and-sync %8.2f ms to the shown rows (%d files, %d specs, %zu "
                "ticked, %d rounds)\n",
                ours, files, specs, ticked, rounds);
    std::printf("bare check list box   %8.2f ms\n", theirs);
    std::printf("%-28s quorl/std = %.2f\n", "labeldelsync", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
