// bench_integ_dialog [rounds]: opens the integrate dialog
// (CIntegFileSpecPage) on 20 000 selected files spread over folders of
// one branch, and a bare wxDialog holding a multi-line wxTextCtrl given
// the same text, alternating in every round, and prints the median
// milliseconds to the painted window of each and their ratio (above 1:
// the dialog is slower; the goal is at most 2). Without a display it
// runs itself under xvfb-run.
#include "../WxBench.h"
#include "CIntegFileSpecPage.h"
#include "CQxAppState.h"
#include "ResourceModule.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kFiles = 20000;
constexpr int kServerLevel = 24;

// File 57, for instance, lands in module7/sub1 as file57.c. Since 50 and 7 share no factor, the
// files spread over 350 folders, and the running number keeps every path distinct.
std::vector<std::wstring> Selection()
{
    std::vector<std::wstring> files;
    for (int i = 0; i < kFiles; ++i)
        files.push_back(L"//depot/main/src/module" + std::to_wstring(i % 50) + L"/sub" +
                        std::to_wstring(i % 7) + L"/file" + std::to_wstring(i) + L".c");
    return files;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_integ_dialog")) return 1;
    // Text that is no number reads as 0 and is raised to 1, so each list of times gets at least
    // one entry for the median.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const std::string home = MakeBenchHome("quorl-bench-integdlg");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    double ours = 0, theirs = 0;
    {
        // Lives in an inner block so that it is destroyed before wxEntryCleanup shuts the toolkit
        // down.
        BenchProgram program;
        if (!program.ok) return 1;
        program.state.m_ServerState.m_ServerLevel = kServerLevel;

        // Parent of both dialogs, shown and settled before the rounds so that its own first
        // painting is not timed.
        auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 100));
        owner->Show();
        Settle();
        const std::vector<std::wstring> files = Selection();
        // Joined once, before any clock starts: the peer's time covers filling the control, not
        // building the string.
        wxString text;
        for (const std::wstring& file : files)
            text += wxString(file) + "\n";
        std::vector<double> a, b;
        for (int r = 0; r < rounds; ++r)
        {
            // Constructed ahead of the timed step, which covers handing over the files, making the
            // window and painting it.
            auto dialog = std::make_unique<CIntegFileSpecPage>(owner);
            a.push_back(PaintedMillis(owner,
                                      [&]
                                      {
                                          dialog->SetSpecsFromSelection(files);
                                          dialog->Create();
                                          dialog->GetWindow()->Update();
                                      }));
            // Gone and settled before the peer's turn, so that its teardown is not counted there.
            dialog.reset();
            Settle();
            // Declared outside the timed step so that the dialog can be destroyed after the clock
            // has stopped.
            wxDialog* bare = nullptr;
            b.push_back(PaintedMillis(
                owner,
                [&]
                {
                    bare = new wxDialog(owner, wxID_ANY, "bare", wxDefaultPosition,
                                        wxSize(500, 400), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
                    auto* sizer = new wxBoxSizer(wxVERTICAL);
                    sizer->Add(new wxTextCtrl(bare, wxID_ANY, text, wxDefaultPosition,
                                              wxDefaultSize, wxTE_MULTILINE | wxHSCROLL),
                               1, wxEXPAND);
                    bare->SetSizer(sizer);
                    bare->Show();
                    bare->Update();
                }));
            // Destroy only queues a top-level window for deletion, hence the Settle before the
            // next round.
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
    std::printf("integrate dialog   %8.2f ms to the painted window (%d files, %d rounds)\n", ours,
                kFiles, rounds);
    std::printf("bare multi-line    %8.2f ms\n", theirs);
    // With 300 ms against 200 ms this prints 1.50; a zero peer time prints 0.00 instead of
    // dividing by it.
    std::printf("%-28s quorl/std = %.2f\n", "integrate dialog", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
