// bench_pendingtree [files] [rounds]: a reload of the pending tree (its
// roots rebuilt, one batch of 50 changelists, then the opened files, all
// in one changelist, inserted and sorted) through CDeltaTreeCtrl's reply
// handlers, against a bare wxTreeCtrl filled with the same texts and
// pictures and sorted once, alternating the two in every round. Prints
// the median milliseconds to the sorted tree of each and their ratio
// (above 1: the pane is slower). Without a display it runs itself under
// xvfb-run.
#include "../WxBench.h"
#include "CCmd_Changes.h"
#include "CCmd_Ostat.h"
#include "CDeltaTreeCtrl.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxViewImageList.h"
#include "ResourceModule.h"

#include <stdlib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kChanges = 50;
// Must lie between 1 and kChanges, because both trees look for this changelist to put the files
// under it.
constexpr int kFilesChange = 25;

// The record depends on i alone, so the pane and the bare tree get the same files in every round.
std::unique_ptr<CQxFileStats> MakeFile(int i)
{
    auto f = std::make_unique<CQxFileStats>();
    // Scrambled, so that the sort has work to do.
    const unsigned k = unsigned(i) * 2654435761u;
    // The factor is odd, so different i give different k modulo 2^32 and no path occurs twice. For
    // i = 1, k is 2654435761, which gives folder dir12 and, below, revision 6.
    f->SetDepotPath(L"//depot/dir" + std::to_wstring(k % 97) + L"/file" + std::to_wstring(k) +
                    L".c");
    f->m_MyOpenAction = CQxFileStats::kActionEdit;
    f->m_OpenChangeNum = kFilesChange;
    // Have and head revision are equal, so no file is behind the server; the values run from 1 to
    // 7.
    f->m_HaveRev = f->m_HeadRev = 1 + int(k % 7);
    f->SetType(L"text");
    f->SetHeadType(L"text");
    return f;
}

std::unique_ptr<CQxChangeList> MakeChanges()
{
    auto list = std::make_unique<CQxChangeList>();
    // Counts down, so index i of the list holds changelist kChanges - i. The bare tree's search
    // for the files' parent relies on this order.
    for (int n = kChanges; n >= 1; --n)
    {
        auto c = std::make_unique<CQxChange>();
        c->SetFromLine(L"Change " + std::to_wstring(n) +
                       L" on 2026/12/27 by alice@ws *pending* 'Work number " + std::to_wstring(n) +
                       L".'");
        list->push_back(std::move(c));
    }
    return list;
}

} // namespace

// Leaves main to this file, which has to deal with the display and the home folder before
// wxWidgets starts.
wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_pendingtree")) return 1;
    // atoi gives 0 for text that is no number, so such an argument ends up as the minimum of 100
    // files, or of 1 round below.
    const int count = argc > 1 ? std::max(100, atoi(argv[1])) : 5000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    const std::string home = MakeBenchHome("quorl-bench-pending");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    wxInitAllImageHandlers();
    double ours = 0, theirs = 0;
    {
        // This inner block makes the module, state, host and image list go away before
        // wxEntryCleanup shuts the toolkit down.
        guiplatform::LanguageModule module;
        if (!module.LoadFile(QUORL_BIN_DIR "/quorl409.so")) return 1;
        guiplatform::SetCurrentLanguageModule(&module);
        CQxAppState state;
        StringHost host;
        state.SetHost(&host);
        SetAppState(&state);
        // Client and user match the "alice@ws" in the lines of MakeChanges, so the changelists
        // belong to this client.
        state.m_Settings.SetClient(L"ws", false, false, false);
        state.m_Settings.SetUser(L"alice", false, false, false);
        state.m_Settings.SetEnablePendingChgsOtherClients(0);
        CQxViewImageList images;
        images.Create();

        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "pending tree", wxPoint(0, 0), wxSize(900, 500));
        auto* tree = new CDeltaTreeCtrl;
        tree->Create(frame, wxID_ANY);
        tree->SetImageList(&images);
        auto* bare = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT);
        // SetImageList leaves ownership with the caller, so the images must outlive the control.
        // They do, because the frame is destroyed before the block ends.
        bare->SetImageList(&images);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        // Equal proportions give both trees the same area to paint.
        sizer->Add(tree, 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        // At least 100 ms in all, for the window to be shown and laid out before the first round
        // is timed.
        for (int i = 0; i < 50; ++i)
        {
            Settle();
            usleep(2000);
        }

        // The bare peer's items: the same texts and pictures.
        std::vector<std::wstring> changeTexts;
        const auto changes = MakeChanges();
        // The peer's texts are formatted once, ahead of the rounds, so its time covers work on the
        // control alone.
        for (const auto& c : *changes)
            changeTexts.push_back(c->GetFormattedChange(true, false));
        std::vector<std::pair<std::wstring, int>> fileItems;
        for (int i = 0; i < count; ++i)
        {
            auto f = MakeFile(i);
            fileItems.emplace_back(f->GetFormattedChangeFile(true, true),
                                   GetFileStateImage(f->GetFileFacts(), 1));
        }

        std::vector<double> a, b;
        for (int r = 0; r < rounds; ++r)
        {
            a.push_back(PaintedMillis(tree,
                                      [&]
                                      {
                                          tree->OnPendingReload();
                                          // The batch has to go in before the lookup of
                                          // kFilesChange below can find an item.
                                          tree->OnChangesBatch(MakeChanges());
                                          auto ostat = std::make_unique<CCmd_Ostat>();
                                          for (int i = 0; i < count; ++i)
                                              ostat->GetFileStatsArray().push_back(MakeFile(i));
                                          // The handlers take their records by move, so every
                                          // round has to build new ones inside the lambda.
                                          tree->OnOstatDone(std::move(ostat));
                                          // Its fixes count as fetched: the bench talks to no
                                          // server.
                                          const wxTreeItemId files =
                                              tree->FindChangeItem(kFilesChange);
                                          // Set before Expand, so that the expansion already finds
                                          // the item marked as loaded.
                                          tree->SetItemValue(files, CDeltaTreeCtrl::kLoaded);
                                          tree->Expand(files);
                                      }));
            b.push_back(PaintedMillis(
                bare,
                [&]
                {
                    // Holds back repainting until Thaw, so the insertions and the sorts are not
                    // drawn one by one.
                    bare->Freeze();
                    bare->DeleteAllItems();
                    // wxTR_HIDE_ROOT keeps this item out of sight, which makes the client's item
                    // the top visible one.
                    wxTreeItemId root = bare->AddRoot(wxString());
                    wxTreeItemId top = bare->AppendItem(root, "Pending changelists of ws", 3, 3);
                    bare->AppendItem(top, "Default change", 5, 5);
                    wxTreeItemId files;
                    for (size_t i = 0; i < changeTexts.size(); ++i)
                    {
                        wxTreeItemId c = bare->AppendItem(top, changeTexts[i], 5, 5);
                        // The texts run from changelist 50 down to 1, so at i = 25 the difference
                        // is 50 - 25 = 25 and this item becomes the files' parent.
                        if (int(changeTexts.size() - i) == kFilesChange) files = c;
                    }
                    for (const auto& [text, image] : fileItems)
                        bare->PrependItem(files, text, image, image);
                    // SortChildren orders direct children only, so the changelists and the files
                    // each need their own call. It also makes the order of insertion above
                    // irrelevant to the result.
                    bare->SortChildren(top);
                    bare->SortChildren(files);
                    bare->Thaw();
                    bare->Expand(top);
                    bare->Expand(files);
                }));
        }
        // Both end with every file, sorted, under an expanded changelist.
        const wxTreeItemId change = tree->FindChangeItem(kFilesChange);
        wxTreeItemIdValue cookie;
        // A changelist that was not found yields an invalid first item, so the control is not
        // asked for children of an invalid one.
        const wxTreeItemId first =
            change.IsOk() ? tree->GetFirstChild(change, cookie) : wxTreeItemId();
        // The tests stop at the first failure, so the later ones run on valid items only. The
        // count takes direct children only, and the order is sampled by comparing the first text
        // with the last.
        if (!change.IsOk() || !tree->IsExpanded(change) ||
            int(tree->GetChildrenCount(change, false)) != count || !first.IsOk() ||
            tree->GetItemText(first) > tree->GetItemText(tree->GetLastChild(change)))
        {
            std::fprintf(stderr, "bench_pendingtree: the pane's tree is not the expected one\n");
            return 1;
        }
        ours = Median(a);
        theirs = Median(b);
        // Destroy on a top-level window defers the deletion, so Settle follows while the state and
        // the images still exist.
        frame->Destroy();
        Settle();
        // Both global pointers refer to locals of this block and must be cleared before those go
        // away.
        SetAppState(nullptr);
        guiplatform::SetCurrentLanguageModule(nullptr);
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf(
        "pending tree     %8.1f ms per reload to the sorted tree (%d files, %d changelists, "
        "%d rounds)\n",
        ours, count, kChanges, rounds);
    std::printf("bare wxTreeCtrl  %8.1f ms\n", theirs);
    // Medians of 12 ms and 10 ms print 1.20; a peer median of 0 prints 0.00.
    std::printf("%-28s quorl/std = %.2f\n", "pendingtree", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
