// bench_reresolving [files] [rounds]: opens the list of files resolved
// again (CReresolvingDlg) over 20 000 depot paths, copied into its list
// at the head one by one as the auto-resolve dialog does, and a bare
// wxListBox in a dialog given the same rows, alternating the two in every
// round; each is timed from its making to the first idle after it is
// shown modally. Prints the median milliseconds of each and their ratio
// (above 1: ours is slower; the goal is at most 2). Without a display it
// runs itself under xvfb-run.
#include "../WxBench.h"
#include "CQxAppState.h"
#include "CReresolvingDlg.h"
#include "ResourceModule.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs a modal dialog until its first idle after showing; the milliseconds
// from start.
double ModalMillis(wxDialog& dialog, Clock::time_point start, const std::function<int()>& run)
{
    double shown = 0;
    dialog.CallAfter(
        [&]
        {
            dialog.Update();
            shown = Since(start);
            dialog.EndModal(wxID_CANCEL);
        });
    run();
    return shown;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_reresolving")) return 1;
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    const std::string home = MakeBenchHome("quorl-bench-reresolving");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    double ours = 0, theirs = 0;
    {
        BenchProgram program;
        if (!program.ok) return 1;

        // What the pane collects: its resolved files in tree order.
        std::vector<std::wstring> resolved;
        for (int i = 0; i < files; ++i)
            resolved.push_back(L"//depot/main/src/mod" + std::to_wstring(i % 500) + L"/file" +
                               std::to_wstring(i) + L".cpp");
        auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 100));
        owner->Show();
        Settle();
        std::vector<double> a, b;
        for (int r = 0; r < rounds; ++r)
        {
            {
                const auto start = Clock::now();
                CReresolvingDlg list(owner);
                for (const std::wstring& file : resolved)
                    list.m_Files.push_front(file);
                a.push_back(ModalMillis(list, start, [&] { return list.DoModal(); }));
            }
            Settle();
            {
                const auto start = Clock::now();
                wxDialog bare(owner, wxID_ANY, "bare");
                auto* box = new wxListBox(&bare, wxID_ANY, wxDefaultPosition, wxSize(380, 160));
                auto* sizer = new wxBoxSizer(wxVERTICAL);
                sizer->Add(box, 1, wxEXPAND | wxALL, 10);
                bare.SetSizerAndFit(sizer);
                wxArrayString rows;
                for (auto it = resolved.rbegin(); it != resolved.rend(); ++it)
                    rows.push_back(wxString(*it));
                box->Append(rows);
                b.push_back(ModalMillis(bare, start, [&] { return bare.ShowModal(); }));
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
    std::printf("files resolved again  %8.2f ms to the shown list (%d files, %d rounds)\n", ours,
                files, rounds);
    std::printf("bare list box         %8.2f ms\n", theirs);
    std::printf("%-28s quorl/std = %.2f\n", "reresolving", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
