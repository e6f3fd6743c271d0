// bench_addlist [rounds [folders]]: walks a tree of 100 000 files (100
// folders of 1 000 unless given) into the add dialog (CAddListDlg: the walk, then the sorted
// list filled as the dialog opens), and lists the same tree with find
// and puts its rows into a bare sorted wxListBox, alternating the two in
// every round; prints the median milliseconds of each and the ratio
// (above 1: the dialog is slower; the goal is at most 2). Without a
// display it runs itself under xvfb-run.
#include "../WxBench.h"
#include "CAddListDlg.h"
#include "CQxAppState.h"
#include "ResourceModule.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int kFilesPerFolder = 1000;
int g_Folders = 100;

// The dialog opens, fills its list and is answered at once.
struct CancelAtOnce : wxModalDialogHook
{
    int Enter(wxDialog*) override { return wxID_CANCEL; }
    void Exit(wxDialog*) override {}
};

void MakeTree(const std::string& root)
{
    for (int d = 0; d < g_Folders; ++d)
    {
        const std::string folder = root + "/dir" + std::to_string(d);
        std::filesystem::create_directories(folder);
        for (int f = 0; f < kFilesPerFolder; ++f)
            std::ofstream(folder + "/file" + std::to_string(f) + ".c");
    }
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_addlist")) return 1;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (argc > 2) g_Folders = std::max(1, atoi(argv[2]));
    const std::string home = MakeBenchHome("quorl-bench-addlist");
    if (home.empty()) return 1;
    const std::string root = home + "/tree";
    MakeTree(root);

    wxEntryStart(argc, argv);
    double ours = 0, bare = 0;
    size_t listed = 0;
    {
        BenchProgram program;
        if (!program.ok) return 1;

        auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 100));
        owner->Show();
        Settle();
        CancelAtOnce hook;
        hook.Register();
        std::vector<double> a, b;
        const std::wstring wroot(root.begin(), root.end());
        for (int r = 0; r < rounds; ++r)
        {
            a.push_back(PaintedMillis(owner,
                                      [&]
                                      {
                                          CAddListDlg dialog(owner);
                                          dialog.m_WarnLimit = 0;
                                          dialog.Setup({wroot}, {L"Default change"}, L"",
                                                       CAddListDlg::kCommandMode, 0);
                                          listed = dialog.m_Files.size();
                                          dialog.DoModal();
                                      }));
            Settle();
            b.push_back(PaintedMillis(
                owner,
                [&]
                {
                    wxArrayString rows;
                    FILE* find = popen(("find '" + root + "' -type f").c_str(), "r");
                    char line[4096];
                    while (find && fgets(line, sizeof line, find))
                    {
                        std::string text(line);
                        if (!text.empty() && text.back() == '\n') text.pop_back();
                        rows.Add(wxString::FromUTF8(text));
                    }
                    if (find) pclose(find);
                    auto* frame = new wxFrame(owner, wxID_ANY, "bare");
                    auto* list = new wxListBox(frame, wxID_ANY, wxDefaultPosition, wxSize(460, 200),
                                               0, nullptr, wxLB_SORT | wxLB_EXTENDED);
                    list->Append(rows);
                    frame->Destroy();
                }));
            Settle();
        }
        hook.Unregister();
        ours = Median(a);
        bare = Median(b);
        owner->Destroy();
        Settle();
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("add list          %8.2f ms the walk and the sorted list (%zu files, %d rounds)\n",
                ours, listed, rounds);
    std::printf("find + list box   %8.2f ms\n", bare);
    std::printf("%-28s quorl/std = %.2f\n", "add list walk", bare > 0 ? ours / bare : 0.0);
    return 0;
}
