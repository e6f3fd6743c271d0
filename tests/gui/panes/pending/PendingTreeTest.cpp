// The pending changelist pane in the main window against the test
// server: the reload chain, loading on expansion, the stored expansion,
// the in-place updates from the depot pane, and the queries.
#include "PendingFixture.h"

#include <wx/timer.h>

TEST_F(PendingFixture, ReloadRunsTheChainUnderOneKeyAndRestoresTheStoredExpansion)
{
    app.m_Settings.SetPendChgExpansion(L"1,12");
    app.m_Settings.SetShowEntireDepot(3);
    Open();
    StartServer();
    // The depot pane's place records what the tree sends it.
    std::vector<std::pair<uintptr_t, std::vector<std::wstring>>> fileStates;
    wxWindow* depotContent = static_cast<CQxPaneView*>(frame->GetDepotView())->GetContent();
    depotContent->Bind(wxEVT_QX_MESSAGE,
                       [&](guiplatform::QxMessageEvent& e)
                       {
                           if (e.GetMessage() != WM_DEPOT_FILE_STATES) return e.Skip();
                           std::vector<std::wstring> paths;
                           for (const CQxFileStats* f :
                                *reinterpret_cast<std::vector<const CQxFileStats*>*>(e.GetLParam()))
                               paths.push_back(f->m_DepotPath);
                           fileStates.emplace_back(e.GetWParam(), paths);
                           e.SetResult(0);
                       });
    frame->LinkPanes();
    Reload();
    CDeltaTreeCtrl* tree = Tree();

    // info, then the opened files' state, the unresolved and the resolved.
    std::vector<std::vector<std::string>> sent = Sent();
    std::vector<std::string> names;
    for (const auto& c : sent)
        names.push_back(c[0]);
    auto fstat = std::find(sent.begin(), sent.end(),
                           std::vector<std::string>{"fstat", "-Ol", "-Oh", "-Ro", "//ws/..."});
    ASSERT_NE(fstat, sent.end());
    EXPECT_EQ((*(fstat - 1))[0], "info");
    EXPECT_EQ(*(fstat + 1), (std::vector<std::string>{"fstat", "-Ru", "//ws/..."}));
    EXPECT_EQ(*(fstat + 2), (std::vector<std::string>{"fstat", "-Rr", "//ws/..."}));
    EXPECT_EQ(sent.front(), (std::vector<std::string>{"changes", "-s", "pending"}));
    EXPECT_EQ(std::count(names.begin(), names.end(), "opened"), 0) << "only this client's files";
    EXPECT_EQ(app.m_ServerState.StaleReleases(), 0) << "the key was given back once";

    // Own root: the default, 12, 15 and bob's 16 in this workspace.
    const std::vector<wxString> own = ChildTexts(tree->m_MyRoot);
    ASSERT_EQ(own.size(), 4u);
    wxTreeItemId change12 = tree->FindChangeItem(12);
    ASSERT_TRUE(change12.IsOk());
    EXPECT_TRUE(tree->IsExpanded(tree->m_MyRoot));
    EXPECT_TRUE(tree->IsExpanded(change12)) << "stored expansion 1,12";
    EXPECT_EQ(tree->GetKindImage(tree->FindChangeItem(16)), CDeltaTreeCtrl::kImageOtherUserChange);
    EXPECT_TRUE(tree->FindFileItem(L"//depot/c.txt").IsOk()) << "bob's file in this workspace";
    EXPECT_TRUE(tree->IsMyChangeItem(change12));
    EXPECT_FALSE(tree->IsMyChangeItem(tree->FindChangeItem(16)));
    // The fixes of 12 once, of 15 (empty) by the root's first expansion;
    // the default changelist never asks.
    ASSERT_TRUE(PumpUntil([&] { return tree->FindJobItem(12, "job1").IsOk(); }, 10000));
    tree->Collapse(change12);
    tree->Expand(change12);
    tree->Collapse(tree->m_DefaultItem);
    tree->Expand(tree->m_DefaultItem);
    PumpUntil([&] { return CQxCommandRunner::Get().Running() == 0; }, 5000);
    EXPECT_EQ(CountSent({"fixes", "-c", "12"}), 1);
    EXPECT_EQ(CountSent({"fixes", "-c", "15"}), 1);
    EXPECT_EQ(CountSent({"fixes", "-c", "16"}), 0) << "another user's changelist";
    for (const auto& c : Sent())
        EXPECT_FALSE(c[0] == "fixes" && c.size() > 2 && c[2] == "0");

    // The added file went to the depot pane's local view.
    ASSERT_EQ(fileStates.size(), 1u);
    EXPECT_EQ(fileStates[0].first, 0u);
    EXPECT_EQ(fileStates[0].second, std::vector<std::wstring>{L"//depot/new.txt"});

    // The other clients' root: collapsed until now, with bob's changelist
    // from the changes list but not its file; expanding it fetches every
    // client's files once, without this client's again.
    ASSERT_TRUE(tree->m_OtherRoot.IsOk());
    ASSERT_EQ(ChildTexts(tree->m_OtherRoot).size(), 1u);
    EXPECT_FALSE(tree->HasFileChild(tree->FindChangeItem(20)));
    // Another command holds the server as it opens: the fetch waits for
    // it with the window going on (the timer that frees it runs).
    int held = 0;
    ASSERT_TRUE(app.GetServerLock(held));
    app.m_Settings.SetBusyWaitTime(5000);
    bool freed = false;
    wxTimer release;
    release.Bind(wxEVT_TIMER,
                 [&](wxTimerEvent&)
                 {
                     freed = true;
                     app.ReleaseServerLock(held);
                 });
    release.StartOnce(200);
    tree->Expand(tree->m_OtherRoot);
    EXPECT_TRUE(freed);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            return !tree->m_FetchingOthers && LockFree() &&
                   CQxCommandRunner::Get().Running() == 0 && NoEventsPending();
        },
        20000))
        << "every client's files fetched";
    const std::vector<wxString> others = ChildTexts(tree->m_OtherRoot);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_TRUE(others[0].StartsWith("Change 20 - bob@bobws"));
    EXPECT_TRUE(tree->HasFileChild(tree->FindChangeItem(20)));
    EXPECT_EQ(ChildTexts(tree->m_DefaultItem).size(), 2u) << "no second copy of own files";
    EXPECT_EQ(tree->GetItemValue(tree->m_OtherRoot), CDeltaTreeCtrl::kLoaded);

    // The expansion stored at closing: numbers, the default by its text.
    tree->SaveExpandedChanges();
    EXPECT_EQ(app.m_Settings.m_PendChgExpansion.Get(), L"1,Default change,12");
    tree->Collapse(tree->m_MyRoot);
    tree->SaveExpandedChanges();
    EXPECT_EQ(app.m_Settings.m_PendChgExpansion.Get(), L"0");
}

TEST_F(PendingFixture, DepotUpdatesChangeFileItemsInPlace)
{
    Open();
    StartServer();
    Reload();
    CDeltaTreeCtrl* tree = Tree();
    ASSERT_TRUE(tree->FindFileItem(L"//depot/b.txt").IsOk());

    // Kinds 5 (revert) and 6 (reopen) leave the tree alone; 1 with no
    // action left deletes the item; 8 of a new file inserts it.
    struct Row
    {
        int kind;
        const wchar_t* path;
        uint8_t action;
        bool shown;
    } rows[] = {
        {CDeltaTreeCtrl::kUpdateRevert, L"//depot/b.txt", 0, true},
        {CDeltaTreeCtrl::kUpdateReopen, L"//depot/b.txt", 0, true},
        {CDeltaTreeCtrl::kUpdateLock, L"//depot/zz.txt", 3, false},
        {CDeltaTreeCtrl::kUpdateDelete, L"//depot/b.txt", 0, false},
        {CDeltaTreeCtrl::kUpdateAdd, L"//depot/d.txt", CQxFileStats::kActionAdd, true},
    };
    for (const Row& r : rows)
    {
        CQxFileStats stats;
        stats.SetDepotPath(r.path);
        stats.m_MyOpenAction = r.action;
        bus->Send(tree->GetBusTarget(), WM_PANE_FILE_UPDATE, reinterpret_cast<uintptr_t>(&stats),
                  r.kind);
        EXPECT_EQ(tree->FindFileItem(r.path).IsOk(), r.shown) << r.kind;
    }
    EXPECT_EQ(tree->GetItemParent(tree->FindFileItem(L"//depot/d.txt")), tree->m_DefaultItem);

    // An integrate into a file opened for edit leaves it to resolve.
    CQxFileStats integrated;
    integrated.SetDepotPath(L"//depot/c.txt");
    integrated.m_MyOpenAction = CQxFileStats::kActionEdit;
    integrated.m_Unresolved = 1;
    integrated.m_OtherUserInMyClient = 1;
    bus->Send(tree->GetBusTarget(), WM_PANE_FILE_UPDATE, reinterpret_cast<uintptr_t>(&integrated),
              CDeltaTreeCtrl::kUpdateIntegrate);
    const wxTreeItemId c = tree->FindFileItem(L"//depot/c.txt");
    EXPECT_TRUE(tree->GetFile(c)->m_Unresolved);
    EXPECT_EQ(tree->GetKindImage(tree->GetItemParent(c)),
              CDeltaTreeCtrl::kImageUnresolvedOtherUser);

    // The depot pane synced a.txt (have 1) to #2: it needs a resolve.
    wxTreeItemId a = tree->FindFileItem(L"//depot/a.txt");
    ASSERT_TRUE(a.IsOk());
    EXPECT_FALSE(tree->GetFile(a)->m_Unresolved);
    CQxFileStats synced;
    synced.SetDepotPath(L"//depot/a.txt");
    synced.m_HaveRev = 2;
    bus->Send(tree->GetBusTarget(), WM_PENDING_FILE_STATE, reinterpret_cast<uintptr_t>(&synced));
    a = tree->FindFileItem(L"//depot/a.txt");
    EXPECT_TRUE(tree->GetFile(a)->m_Unresolved);
    EXPECT_TRUE(tree->GetItemText(a).StartsWith("//depot/a.txt#2"));
    EXPECT_EQ(tree->GetKindImage(tree->GetItemParent(a)), CDeltaTreeCtrl::kImageUnresolvedChange);
    EXPECT_TRUE(tree->FindUnresolvedFiles());
    // A timer sorts the burst once when a sort option is on; with none
    // it stays off.
    EXPECT_EQ(tree->m_nSortTimer, 0);

    // The picture: changelists, files, a job and an unresolved file.
    tree->Expand(tree->m_MyRoot);
    for (const int n : {0, 12, 16})
        tree->Expand(tree->FindChangeItem(n));
    ASSERT_TRUE(PumpUntil([&] { return tree->FindJobItem(12, "job1").IsOk(); }, 10000));
    Resize(900, 600);
    EXPECT_TRUE(tree->IsShownOnScreen());
    SaveScreenshot("quorl-pending-pane.png", frame);
}

TEST_F(PendingFixture, QueriesOverTheLoadedTree)
{
    Open();
    StartServer();
    std::filesystem::create_directories(home + "/ws");
    std::ofstream(home + "/ws/b.txt") << "b\n";
    Reload();
    CDeltaTreeCtrl* tree = Tree();

    // Choices: default, 12, 15 in tree order (bob's 16 is not offered).
    std::vector<std::wstring> choices;
    tree->GetChangeChoices(choices);
    const std::wstring def =
        guiplatform::LoadStringResource(IDS_PENDING_DEFAULT_CAPTION).ToStdWstring();
    const std::wstring fresh =
        guiplatform::LoadStringResource(IDS_PENDING_NEW_CHANGE_CHOICE).ToStdWstring();
    EXPECT_EQ(choices, (std::vector<std::wstring>{L"15 - Fifteen.", L"12 - Twelve.", fresh, def}));

    // Whole-name matching of files.
    EXPECT_FALSE(tree->FindFileItem(L"//depot/a").IsOk());
    EXPECT_TRUE(tree->FindFileItem(L"//depot/a.txt").IsOk());

    // Selections: an added file is left out unless asked for.
    wxTreeItemId b = tree->FindFileItem(L"//depot/b.txt"),
                 added = tree->FindFileItem(L"//depot/new.txt");
    tree->SetSelectState(b, true);
    tree->SetSelectState(added, true);
    std::vector<std::wstring> paths;
    EXPECT_TRUE(tree->GetSelectedDepotPaths(&paths, false));
    EXPECT_EQ(paths, std::vector<std::wstring>{L"//depot/b.txt"});
    EXPECT_TRUE(tree->GetSelectedDepotPaths(&paths, true));
    EXPECT_EQ(paths.size(), 2u);
    EXPECT_TRUE(tree->SelectionHasMyFile());
    EXPECT_TRUE(tree->SelectionHasUnlockedFile());
    EXPECT_FALSE(tree->SelectionHasLockedFile());
    EXPECT_FALSE(tree->SelectionHasJob());

    // The drag's local paths, from the file records, built once a drag.
    const size_t count = tree->GetSelectedLocalPathBuffer(nullptr);
    const std::wstring root(home.begin(), home.end());
    EXPECT_EQ(count, (root + L"/ws/new.txt").size() + 1 + (root + L"/ws/b.txt").size() + 1);
    std::vector<wchar_t> copy(count);
    EXPECT_EQ(tree->GetSelectedLocalPathBuffer(copy.data()), count);
    EXPECT_EQ(CDeltaTreeCtrl::DropPathBuffer().GetBuilds(), 1);
    EXPECT_EQ(std::wstring(copy.data()), root + L"/ws/new.txt");

    // Finding an opened file: own, then (after its fetch) the other root.
    EXPECT_EQ(tree->FindOpenedFile(L"//depot/a.txt", true, false, false), 12);
    EXPECT_EQ(tree->GetSelectedCount(), 1);
    EXPECT_EQ(tree->FindOpenedFile(L"//depot/zz.txt", true, false, false), -1);

    // Changed and unchanged files of a changelist, by their local
    // digests: b.txt as the depot has it, the added file counts as
    // changed.
    tree->UnselectAll();
    tree->SetSelectState(tree->m_DefaultItem, true);
    int examined = 0;
    EXPECT_TRUE(tree->SelectChangedFiles(false, &examined));
    EXPECT_EQ(examined, 2);
    ASSERT_EQ(tree->GetSelectedCount(), 1);
    EXPECT_EQ(tree->GetSelectedItem(0), b);
    tree->UnselectAll();
    tree->SetSelectState(b, true); // a file stands for its changelist
    EXPECT_TRUE(tree->SelectChangedFiles(true));
    ASSERT_EQ(tree->GetSelectedCount(), 1);
    EXPECT_EQ(tree->GetSelectedItem(0), added);

    // Select all: every child of the first selected item's changelist.
    tree->UnselectAll();
    tree->SetSelectState(b, true);
    tree->SelectAllPending();
    EXPECT_EQ(tree->GetSelectedCount(), 2);
    EXPECT_TRUE(tree->IsSelected(added));

    // A file opened only in another client, before the other clients'
    // files were fetched: not found at once, found when the fetch ends.
    EXPECT_EQ(tree->FindOpenedFile(L"//depot/bob.txt", true, true, false), -1);
    EXPECT_EQ(tree->m_FindPath, L"//depot/bob.txt");
    ASSERT_TRUE(PumpUntil([&] { return !tree->m_FetchingOthers && LockFree(); }, 20000));
    ASSERT_EQ(tree->GetSelectedCount(), 1);
    EXPECT_TRUE(tree->GetItemText(tree->GetSelectedItem(0)).StartsWith("//depot/bob.txt#"));
    EXPECT_TRUE(tree->m_FindPath.empty());

    // Another user's changelist: its owner read from the text.
    tree->UnselectAll();
    tree->SetSelectState(tree->FindChangeItem(16), true);
    EXPECT_EQ(tree->GetSelectedChangeUser(), L"bob");
    EXPECT_EQ(tree->GetSelectedChangeClient(), L"ws");
}

TEST_F(PendingFixture, ClosingDuringTheInsertionStopsItAndGivesTheKeyBack)
{
    Open();
    StartServer();
    bus->Send(Tree()->GetBusTarget(), WM_PENDING_RELOAD);
    // A reply of many files under the chain's key; the window starts to
    // close while they go in.
    int key = 0;
    ASSERT_TRUE(app.GetServerLock(key));
    auto ostat = std::make_unique<CCmd_Ostat>();
    ostat->Init(Tree()->GetBusTarget(), true, true, key);
    ostat->SetServerKey(key);
    constexpr int kFiles = 2000;
    for (int i = 0; i < kFiles; ++i)
    {
        auto f = std::make_unique<CQxFileStats>();
        f->SetDepotPath(L"//depot/f" + std::to_wstring(i));
        f->m_MyOpenAction = CQxFileStats::kActionEdit;
        ostat->GetFileStatsArray().push_back(std::move(f));
    }
    frame->CallAfter([&] { frame->m_bClosing = true; });
    // The files go in a slice at a time, the window's events handled
    // between slices: the close is seen before the last slice.
    Tree()->OnOstatDone(std::move(ostat));
    ASSERT_TRUE(PumpUntil([&] { return LockFree(); }, 10000));
    // Any slice still queued goes in before the count.
    EXPECT_TRUE(PumpPending()) << "the queued slices handled";
    const int inserted = int(ChildTexts(Tree()->m_DefaultItem).size());
    EXPECT_GT(inserted, 0);
    EXPECT_LT(inserted, kFiles);
    frame->m_bClosing = false;
}

TEST_F(PendingFixture, DepotRefreshLoadsTheDemoDepotsPendingChanges)
{
    Open();
    StartDemoServer();

    // The depot pane's refresh: one chain under one key reloads the
    // pending pane and gives the lock back.
    Reload();
    CDeltaTreeCtrl* tree = Tree();
    ASSERT_TRUE(tree->HasFileChild(tree->FindChangeItem(5)));
    EXPECT_EQ(CountSent({"changes", "-s", "pending"}), 1);
    const std::vector<wxString> own = ChildTexts(tree->m_MyRoot);
    ASSERT_EQ(own.size(), 4u);
    EXPECT_EQ(own[0], guiplatform::LoadStringResource(IDS_PENDING_DEFAULT_CAPTION));
    EXPECT_EQ(own[1], "Change 14 - Main cleanup.");
    EXPECT_EQ(own[2], "Change 15 - Nothing yet.");
    EXPECT_EQ(own[3], "Change 5 - Work in progress.");
    EXPECT_EQ(ChildTexts(tree->FindChangeItem(5)),
              std::vector<wxString>{"//depot/README.txt#1 <text> <edit>"});
    EXPECT_EQ(ChildTexts(tree->FindChangeItem(14)),
              std::vector<wxString>{"//depot/src/main.c#2 <text> <edit>"});
    EXPECT_EQ(ChildTexts(tree->m_DefaultItem),
              (std::vector<wxString>{"//depot/src/util.h#1 <text> <edit>",
                                     "//depot/tool/tool.py#2 <text+x> <integrate>",
                                     "//depot/work/diagram.bin#1 <binary> <edit>",
                                     "//depot/work/settings.ini#1 <text> <edit>"}));
    // The tool's pending integration marks the default changelist.
    EXPECT_TRUE(tree->GetFile(tree->FindFileItem(L"//depot/tool/tool.py"))->m_Unresolved);
    EXPECT_EQ(tree->GetKindImage(tree->m_DefaultItem), CDeltaTreeCtrl::kImageUnresolvedChange);

    // Opening change 5 shows its job; the other clients' root bob's change.
    tree->Expand(tree->m_MyRoot);
    tree->Expand(tree->FindChangeItem(5));
    EXPECT_TRUE(PumpUntil([&] { return tree->FindJobItem(5, "job000002").IsOk(); }, 10000));
    ASSERT_TRUE(tree->m_OtherRoot.IsOk());
    tree->Expand(tree->m_OtherRoot);
    ASSERT_TRUE(PumpUntil([&] { return tree->HasFileChild(tree->FindChangeItem(8)); }, 20000));
    EXPECT_TRUE(ChildTexts(tree->m_OtherRoot)[0].StartsWith("Change 8 - bob@bob-ws"));
    PumpUntil([&] { return LockFree() && CQxCommandRunner::Get().Running() == 0; }, 10000);
}

TEST_F(PendingFixture, OpenedFilesLandUnderTheirOpenersChangelists)
{
    Open();
    app.m_Settings.SetClient(L"ws", false, false, false);
    app.m_Settings.SetUser(L"alice", false, false, false);
    app.m_ServerState.m_ServerLevel = 19;
    CDeltaTreeCtrl* tree = Tree();
    struct File
    {
        const wchar_t* path;
        int change;
        const wchar_t* opener; // empty: this client's own file
        bool inMyClient;
        bool unresolved;
    };
    const File files[] = {
        {L"//depot/own.c", 0, L"", false, false},
        {L"//depot/x1.c", 0, L"bob@x", false, false},
        {L"//depot/x2.c", 0, L"bob@x", false, false},
        {L"//depot/y1.c", 0, L"carol@y", false, false},
        {L"//depot/here.c", 9, L"dave@ws", true, true},
    };
    auto reply = [&]
    {
        auto ostat = std::make_unique<CCmd_Ostat>();
        for (const File& f : files)
        {
            auto stats = std::make_unique<CQxFileStats>();
            stats->SetDepotPath(f.path);
            stats->m_OpenChangeNum = f.change;
            stats->m_HaveRev = stats->m_HeadRev = 1;
            stats->m_Unresolved = f.unresolved;
            if (!*f.opener)
                stats->m_MyOpenAction = CQxFileStats::kActionEdit;
            else if (f.inMyClient)
            {
                stats->m_MyOpenAction = CQxFileStats::kActionEdit;
                stats->m_OtherUserInMyClient = 1;
                stats->m_OtherUsers = f.opener;
            }
            else
            {
                stats->m_OtherOpenAction = CQxFileStats::kActionEdit;
                stats->m_OtherOpens = 1;
                stats->m_OtherUsers = f.opener;
            }
            ostat->GetFileStatsArray().push_back(std::move(stats));
        }
        return ostat;
    };
    bus->Send(tree->GetBusTarget(), WM_PENDING_RELOAD);
    tree->OnOstatDone(reply());
    // One item per opener's default changelist; another user of this
    // workspace's unresolved file marks its changelist.
    const std::vector<wxString> others = ChildTexts(tree->m_OtherRoot);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(ChildTexts(tree->FindChangeItemByText(others[0])).size() +
                  ChildTexts(tree->FindChangeItemByText(others[1])).size(),
              3u);
    EXPECT_EQ(tree->GetChangeNumber(tree->FindChangeItemByText(others[0])), 0);
    wxTreeItemId here = tree->FindChangeItem(9);
    ASSERT_TRUE(here.IsOk());
    EXPECT_EQ(tree->GetKindImage(here), CDeltaTreeCtrl::kImageUnresolvedOtherUser);
    // Resolved, it is another user's changelist still, not one of ours.
    wxTreeItemIdValue hereCookie;
    tree->GetFile(tree->GetFirstChild(here, hereCookie))->m_Unresolved = 0;
    tree->UpdateChangeImage(here);
    EXPECT_EQ(tree->GetKindImage(here), CDeltaTreeCtrl::kImageOtherUserChange);
    EXPECT_FALSE(tree->IsMyChangeItem(here));
    EXPECT_TRUE(tree->FindFileItem(L"//depot/own.c").IsOk());
    EXPECT_FALSE(tree->FindFileItem(L"//depot/x1.c").IsOk()) << "only the own root is searched";

    // Hover texts: a changelist or job shows the selection count (no
    // text); another client's file the ready text; an own file its path,
    // type and action.
    EXPECT_TRUE(tree->HoverText(tree->m_DefaultItem).empty());
    wxTreeItemIdValue cookie;
    wxTreeItemId x1 = tree->GetFirstChild(tree->FindChangeItemByText(others[0]), cookie);
    EXPECT_EQ(tree->HoverText(x1), guiplatform::LoadStringResource(IDS_MESSAGE_READY));
    wxTreeItemId own = tree->FindFileItem(L"//depot/own.c");
    tree->GetFile(own)->SetClientPath(L"/ws/own.c");
    EXPECT_EQ(tree->HoverText(own), "/ws/own.c<edit>");

    // The depot pane asks whether the other clients' filter can be cleared.
    for (const int filter : {1, 0})
    {
        app.m_Settings.SetFilterPendChgsByMyClient(filter);
        wxUpdateUIEvent ui;
        ui.Enable(filter == 0);
        bus->Send(tree->GetBusTarget(), WM_UPDATE_CMD_UI, 0, reinterpret_cast<intptr_t>(&ui));
        EXPECT_EQ(ui.GetEnabled(), filter != 0);
    }

    // Without the other clients' root their files are dropped.
    app.m_Settings.SetEnablePendingChgsOtherClients(0);
    bus->Send(tree->GetBusTarget(), WM_PENDING_RELOAD);
    EXPECT_FALSE(tree->m_OtherRoot.IsOk());
    tree->OnOstatDone(reply());
    EXPECT_EQ(ChildTexts(tree->m_MyRoot).size(), 2u);
    EXPECT_FALSE(tree->FindChangeItemByText(others[0]).IsOk());
}

TEST_F(PendingFixture, ReopenMovesFilesAndRetypesThemInPlace)
{
    Open();
    // A server: the changelist the move opens fetches its fixes.
    StartServer();
    app.m_Settings.SetClient(L"ws", false, false, false);
    app.m_Settings.SetUser(L"alice", false, false, false);
    CDeltaTreeCtrl* tree = Tree();
    bus->Send(tree->GetBusTarget(), WM_PENDING_RELOAD);
    auto ostat = std::make_unique<CCmd_Ostat>();
    for (auto [path, change] :
         {std::pair{L"//depot/m.c", 0}, std::pair{L"//depot/t.c", 9}, std::pair{L"//depot/a.c", 0}})
    {
        auto f = std::make_unique<CQxFileStats>();
        f->SetDepotPath(path);
        f->m_OpenChangeNum = change;
        f->m_MyOpenAction = CQxFileStats::kActionEdit;
        f->m_HaveRev = 1;
        f->SetType(L"text");
        ostat->GetFileStatsArray().push_back(std::move(f));
    }
    tree->OnOstatDone(std::move(ostat));
    const wxTreeItemId nine = tree->FindChangeItem(9);
    ASSERT_TRUE(nine.IsOk());
    tree->m_MoveSource = tree->m_DefaultItem;
    tree->m_TargetChange = 9;
    tree->m_TargetChangeItem = nine;
    tree->ApplyReopenResult({L"//depot/a.c#1 - reopened; change 9",
                             L"//depot/t.c#1 - reopened; type binary+x",
                             L"//depot/m.c#1 - reopened; change 9"});
    const wxTreeItemId m = tree->FindFileItem(L"//depot/m.c");
    ASSERT_TRUE(m.IsOk());
    EXPECT_EQ(tree->GetItemParent(m), nine);
    EXPECT_EQ(tree->GetFile(m)->m_OpenChangeNum, 9);
    // The moved files stand sorted among the target's own.
    std::vector<std::wstring> order;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(nine, cookie); c.IsOk();
         c = tree->GetNextChild(nine, cookie))
        order.push_back(tree->GetFile(c) ? tree->GetFile(c)->m_DepotPath : std::wstring());
    EXPECT_EQ(order, (std::vector<std::wstring>{L"//depot/a.c", L"//depot/m.c", L"//depot/t.c"}));
    EXPECT_FALSE(tree->HasChildren(tree->m_DefaultItem));
    EXPECT_EQ(tree->GetItemValue(tree->m_DefaultItem), CDeltaTreeCtrl::kNotLoaded);
    EXPECT_EQ(tree->GetItemText(tree->FindFileItem(L"//depot/t.c")),
              "//depot/t.c#1 <binary+x> <edit>");
    EXPECT_TRUE(PumpUntil(
        [&] { return CQxCommandRunner::Get().Running() == 0 && NoEventsPending(); }, 10000))
        << "the reopen's commands done";
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string()
                                                 : wxString(boxes[0]).ToStdString());
}
