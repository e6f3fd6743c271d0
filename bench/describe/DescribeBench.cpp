// bench_describe [rounds]: opens the describe window (CSpecDescDlg) on a
// changelist description of 10 000 files cut at 256 000 characters, its
// links scanned and drawn, and a bare wxStyledTextCtrl in a frame on the
// same text, alternating the two in every round, and prints the median
// milliseconds to the first paint of each and their ratio (above 1: the
// describe window is slower; the goal is at most 2). Without a display it
// runs itself under xvfb-run.
#include "../WxBench.h"
#include "CQxAppState.h"
#include "CSpecDescDlg.h"
#include "ResourceModule.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kFiles = 10000;

wxString Description()
{
    wxString text = "Change 4711 by bob@bob-ws on 2023/11/14 10:00:00\n\n"
                    "\tA large change, see Changelist 4700.\n\n"
                    "Jobs fixed ...\n\njob000001 on 2023/11/14 by alice *closed*\n\n"
                    "Affected files ...\n\n";
    for (int i = 0; i < kFiles; ++i)
        text += wxString::Format("... //depot/main/src/mod%03d/file%05d.cpp#%d edit\n", i % 500, i,
                                 1 + i % 9);
    return text.Left(CSpecDescDlg::kTextLimit);
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_describe")) return 1;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const std::string home = MakeBenchHome("quorl-bench-describe");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    double ours = 0, theirs = 0;
    size_t links = 0;
    {
        BenchProgram program;
        if (!program.ok) return 1;

        const wxString text = Description();
        auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 100));
        owner->Show();
        Settle();
        std::vector<double> a, b;
        for (int r = 0; r < rounds; ++r)
        {
            CSpecDescDlg* window = nullptr;
            a.push_back(PaintedMillis(owner,
                                      [&]
                                      {
                                          window = new CSpecDescDlg(owner);
                                          window->m_bModeless = true;
                                          window->SetDescription(text, false);
                                          window->Create(owner);
                                          window->Update();
                                      }));
            links = window->GetLinks().size();
            window->Destroy();
            Settle();
            wxFrame* bare = nullptr;
            b.push_back(PaintedMillis(owner,
                                      [&]
                                      {
                                          bare = new wxFrame(owner, wxID_ANY, "bare",
                                                             wxDefaultPosition, wxSize(640, 480));
                                          auto* stc = new wxStyledTextCtrl(bare, wxID_ANY);
                                          stc->SetText(text);
                                          stc->SetReadOnly(true);
                                          bare->Show();
                                          bare->Update();
                                      }));
            bare->Destroy();
            Settle();
        }
        ours = Median(a);
        theirs = Median(b);
        owner->Destroy();
        Settle();
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("describe window   %8.2f ms to the first paint (%zu links, %d rounds)\n", ours,
                links, rounds);
    std::printf("bare styled text  %8.2f ms\n", theirs);
    std::printf("%-28s quorl/std = %.2f\n", "describe", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
