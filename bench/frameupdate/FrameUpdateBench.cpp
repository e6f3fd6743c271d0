// bench_frameupdate [passes] [rounds]: one update pass sends an update
// event for every item of every menu of the menu bar. The main window
// (CMainFrame, menu pictures on) answers them through its update table;
// the peer is a bare wxFrame with the same menu bar whose handlers only
// enable the item. The two alternate in every round; the program prints
// the median microseconds per pass of each and their ratio (above 1:
// the main window is slower). Without a display it runs itself under
// xvfb-run.
#include "../WxBench.h"
#include "CMainFrame.h"
#include "CQuorlToolBarImageList.h"
#include "CQxSettings.h"
#include "CQxViewImageList.h"
#include "ResourceModule.h"

#include <stdlib.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
void UpdatePass(wxFrame* frame)
{
    wxMenuBar* bar = frame->GetMenuBar();
    for (size_t m = 0; m < bar->GetMenuCount(); ++m)
        bar->GetMenu(m)->UpdateUI(frame);
}

double MicrosPerPass(wxFrame* frame, int passes)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i)
        UpdatePass(frame);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
               .count() /
           passes;
}

// Every command item of menu and its submenus.
void CollectIds(wxMenu* menu, std::vector<int>& ids)
{
    for (wxMenuItem* item : menu->GetMenuItems())
    {
        if (wxMenu* sub = item->GetSubMenu())
            CollectIds(sub, ids);
        else if (!item->IsSeparator())
            ids.push_back(item->GetId());
    }
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_frameupdate")) return 1;
    const int passes = argc > 1 ? std::max(10, atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    const std::string home = MakeBenchHome("quorl-bench-update");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    // Notes go to stderr, never into a box that waits for an answer.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    const std::string dir = std::filesystem::path(argv[0]).parent_path().string();
    guiplatform::LanguageModule module;
    std::string error;
    if (!module.LoadFile(dir + "/quorl409.so"))
    {
        std::fprintf(stderr, "bench_frameupdate: no language module beside the program\n");
        return 1;
    }
    guiplatform::SetCurrentLanguageModule(&module);
    if (!guiplatform::LoadXrcResources(module, error))
    {
        std::fprintf(stderr, "bench_frameupdate: %s\n", error.c_str());
        return 1;
    }
    double ours = 0, theirs = 0;
    size_t items = 0;
    {
        CQxSettings settings;
        settings.Profile().SetRegistryKey("Tessaryn");
        settings.LoadSettings();
        settings.SetIconsInMenus(1);
        CQxViewImageList views;
        CQuorlToolBarImageList tools;
        views.Create();
        tools.Create();
        auto* frame = new CMainFrame({settings, tools, views});
        if (!frame->Create("Quorl")) return 1;
        frame->Show();

        auto* bare = new wxFrame(nullptr, wxID_ANY, "bare", wxPoint(0, 0), wxSize(900, 500));
        bare->SetMenuBar(guiplatform::LoadMenuBarResource(IDR_MAINFRAME));
        std::vector<int> ids;
        for (size_t m = 0; m < bare->GetMenuBar()->GetMenuCount(); ++m)
            CollectIds(bare->GetMenuBar()->GetMenu(m), ids);
        for (int id : ids)
            bare->Bind(
                wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, id);
        items = ids.size();
        bare->Show();
        for (int i = 0; i < 50; ++i)
        {
            Settle();
            usleep(2000);
        }
        // The first pass sets the pictures once; the rounds measure the
        // passes after it.
        UpdatePass(frame);
        std::vector<double> a, b;
        for (int r = 0; r < rounds; ++r)
        {
            a.push_back(MicrosPerPass(frame, passes));
            b.push_back(MicrosPerPass(bare, passes));
        }
        ours = Median(a);
        theirs = Median(b);
        frame->Destroy();
        bare->Destroy();
        Settle();
    }
    guiplatform::UnloadXrcResources();
    guiplatform::SetCurrentLanguageModule(nullptr);
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("main window     %8.2f us/pass (%zu items, %d passes x %d rounds)\n", ours, items,
                passes, rounds);
    std::printf("bare wxFrame    %8.2f us/pass\n", theirs);
    std::printf("%-28s quorl/std = %.2f\n", "frameupdate", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
