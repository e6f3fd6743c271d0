// bench_reopenmove [files] [rounds]: the files of one changelist dropped
// on another and moved by the reopen's reply in place (each confirmation
// line's item taken from the source and inserted sorted into the
// target), against a bare wxTreeCtrl deleting the same items from one
// parent, appending them to the other and sorting it once. Each round
// first fills both trees alike (not timed), then times the move to the
// painted tree. Prints the median milliseconds of each and their ratio
// (above 1: the pane is slower). Without a display it runs itself under
// xvfb-run.
#include "../WxBench.h"
#include "CCmd_Changes.h"
#include "CCmd_Ostat.h"
#include "CDeltaTreeCtrl.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxViewImageList.h"
#include "QxLimits.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <stdlib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kChanges = 20;
constexpr int kFrom = 7;
constexpr int kTo = 12;

std::wstring DepotPath(int i)
{
    // Scrambled, so that the sorted insertion has work to do.
    const unsigned k = unsigned(i) * 2654435761u;
    return L"//depot/dir" + std::to_wstring(k % 97) + L"/file" + std::to_wstring(k) + L".c";
}

std::unique_ptr<CQxFileStats> MakeFile(int i, int change)
{
    auto f = std::make_unique<CQxFileStats>();
    f->SetDepotPath(DepotPath(i));
    f->m_MyOpenAction = CQxFileStats::kActionEdit;
    f->m_OpenChangeNum = change;
    f->m_HaveRev = f->m_HeadRev = 1 + int(unsigned(i) % 7);
    f->SetType(L"text");
    f->SetHeadType(L"text");
    return f;
}

std::unique_ptr<CQxChangeList> MakeChanges()
{
    auto list = std::make_unique<CQxChangeList>();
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

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!EnsureDisplay(argc, argv, "bench_reopenmove")) return 1;
    const int count = argc > 1 ? std::max(10, atoi(argv[1])) : int(kMaxInPlaceReopens);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;

    const std::string home = MakeBenchHome("quorl-bench-reopen");
    if (home.empty()) return 1;

    wxEntryStart(argc, argv);
    wxInitAllImageHandlers();
    double ours = 0, theirs = 0;
    {
        guiplatform::LanguageModule module;
        if (!module.LoadFile(QUORL_BIN_DIR "/quorl409.so")) return 1;
        guiplatform::SetCurrentLanguageModule(&module);
        // The reply's later slices come as messages.
        guiplatform::WxMessageBus bus;
        guiplatform::MessageBus::SetCurrent(&bus);
        CQxAppState state;
        StringHost host;
        state.SetHost(&host);
        SetAppState(&state);
        state.m_Settings.SetClient(L"ws", false, false, false);
        state.m_Settings.SetUser(L"alice", false, false, false);
        state.m_Settings.SetEnablePendingChgsOtherClients(0);
        CQxViewImageList images;
        images.Create();

        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "reopen move", wxPoint(0, 0), wxSize(900, 500));
        auto* tree = new CDeltaTreeCtrl;
        tree->Create(frame, wxID_ANY);
        tree->SetImageList(&images);
        auto* bare = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT);
        bare->SetImageList(&images);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(tree, 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        for (int i = 0; i < 50; ++i)
        {
            Settle();
            usleep(2000);
        }

        // The server's confirmations, in the depot order it answers in,
        // and the bare peer's items: the same texts and pictures.
        std::vector<int> order(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            order[size_t(i)] = i;
        std::sort(order.begin(), order.end(),
                  [](int a, int b) { return DepotPath(a) < DepotPath(b); });
        std::vector<std::wstring> lines;
        for (int i : order)
        {
            auto f = MakeFile(i, kFrom);
            lines.push_back(f->m_DepotPath + L"#" + std::to_wstring(f->m_HaveRev) +
                            L" - reopened; change " + std::to_wstring(kTo));
        }
        std::vector<std::wstring> changeTexts;
        const auto changes = MakeChanges();
        for (const auto& c : *changes)
            changeTexts.push_back(c->GetFormattedChange(true, false));
        std::vector<std::pair<std::wstring, int>> fileItems;
        for (int i = 0; i < count; ++i)
        {
            auto f = MakeFile(i, kFrom);
            fileItems.emplace_back(f->GetFormattedChangeFile(true, true),
                                   GetFileStateImage(f->GetFileFacts(), 1));
        }

        std::vector<double> a, b;
        for (int r = 0; r < rounds; ++r)
        {
            // Both trees as the drop finds them: every file, sorted, under
            // an expanded source, the target empty and loaded.
            tree->OnPendingReload();
            tree->OnChangesBatch(MakeChanges());
            auto ostat = std::make_unique<CCmd_Ostat>();
            for (int i = 0; i < count; ++i)
                ostat->GetFileStatsArray().push_back(MakeFile(i, kFrom));
            tree->OnOstatDone(std::move(ostat));
            // The reply goes in by slices, each a message of its own.
            const wxTreeItemId from = tree->FindChangeItem(kFrom);
            for (int i = 0; i < 10000 && int(tree->GetChildrenCount(from, false)) < count; ++i)
                Settle();
            const wxTreeItemId to = tree->FindChangeItem(kTo);
            // Their fixes count as fetched: the bench talks to no server.
            tree->SetItemValue(from, CDeltaTreeCtrl::kLoaded);
            tree->SetItemValue(to, CDeltaTreeCtrl::kLoaded);
            tree->Expand(from);
            tree->m_MoveSource = from;
            tree->m_TargetChange = kTo;
            tree->m_TargetChangeItem = to;
            tree->Update();
            Settle();

            bare->Freeze();
            bare->DeleteAllItems();
            const wxTreeItemId root = bare->AddRoot(wxString());
            const wxTreeItemId top = bare->AppendItem(root, "Pending changelists of ws", 3, 3);
            bare->AppendItem(top, "Default change", 5, 5);
            wxTreeItemId bareFrom, bareTo;
            for (size_t i = 0; i < changeTexts.size(); ++i)
            {
                const wxTreeItemId c = bare->AppendItem(top, changeTexts[i], 5, 5);
                const int n = int(changeTexts.size() - i);
                if (n == kFrom) bareFrom = c;
                if (n == kTo) bareTo = c;
            }
            for (const auto& [text, image] : fileItems)
                bare->AppendItem(bareFrom, text, image, image);
            bare->SortChildren(bareFrom);
            bare->Thaw();
            bare->Expand(top);
            bare->Expand(bareFrom);
            bare->Update();
            Settle();

            a.push_back(PaintedMillis(tree, [&] { tree->ApplyReopenResult(lines); }));
            b.push_back(
                PaintedMillis(bare,
                              [&]
                              {
                                  bare->Freeze();
                                  wxTreeItemIdValue cookie;
                                  for (wxTreeItemId c = bare->GetFirstChild(bareFrom, cookie);
                                       c.IsOk(); c = bare->GetFirstChild(bareFrom, cookie))
                                  {
                                      const int image = bare->GetItemImage(c);
                                      bare->AppendItem(bareTo, bare->GetItemText(c), image, image);
                                      bare->Delete(c);
                                  }
                                  bare->SortChildren(bareTo);
                                  bare->Thaw();
                                  bare->Expand(bareTo);
                              }));
        }
        // The pane ends with every file, sorted, under the target and none
        // left in the source.
        const wxTreeItemId from = tree->FindChangeItem(kFrom);
        const wxTreeItemId to = tree->FindChangeItem(kTo);
        wxTreeItemIdValue cookie;
        const wxTreeItemId first = to.IsOk() ? tree->GetFirstChild(to, cookie) : wxTreeItemId();
        if (!from.IsOk() || !to.IsOk() || tree->GetChildrenCount(from, false) != 0 ||
            int(tree->GetChildrenCount(to, false)) != count || !first.IsOk() ||
            tree->GetItemText(first) > tree->GetItemText(tree->GetLastChild(to)) ||
            !tree->GetFile(first) || tree->GetFile(first)->m_OpenChangeNum != kTo)
        {
            std::fprintf(stderr, "bench_reopenmove: the pane's tree is not the expected one\n");
            return 1;
        }
        ours = Median(a);
        theirs = Median(b);
        frame->Destroy();
        Settle();
        SetAppState(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
        guiplatform::SetCurrentLanguageModule(nullptr);
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    std::printf("pending reopen   %8.1f ms per move to the painted tree (%d files, %d rounds)\n",
                ours, count, rounds);
    std::printf("bare wxTreeCtrl  %8.1f ms\n", theirs);
    std::printf("%-28s quorl/std = %.2f\n", "reopenmove", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
