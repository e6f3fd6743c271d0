// Locating paths in the depot tree against the test server: the folder
// loads on the way, the conversion of local paths, what is not found,
// the search by a spec and the selection other windows ask for.
#include "DepotPaneFixture.h"

#include "CFindFilesDlg.h"
#include "CQxListBox.h"
#include "CQxLiveStartupOperations.h"
#include "CQxViewImageList.h"
#include "QxResourceIds.h"

namespace
{
struct LocateFixture : DepotPaneFixture
{
    void Start()
    {
        StartServer(std::string(), {}, "locate.json");
        OpenConnected();
        // What the program installs: the hand-over and the pending pane's
        // search go through it.
        frame->SetStartupOperations(std::make_unique<CQxLiveStartupOperations>(*frame));
    }
    // Locates and waits until the walk and its loads are through.
    void Locate(const wxString& path, bool silent = false)
    {
        Tree().ExpandToPath(path, true, true, 0, silent);
        Settle();
    }
    void Settle()
    {
        EXPECT_TRUE(PumpUntil(
            [&]
            { return !Tree().IsExpanding() && !app.m_ServerState.IsBusy() && NoEventsPending(); },
            15000))
            << "the locate's loads done and their replies handled";
    }
    std::vector<wxString> Selected()
    {
        std::vector<wxString> out;
        for (int i = 0; i < Tree().GetSelectedCount(); ++i)
            out.push_back(Tree().GetItemPath(Tree().GetSelectedItem(i)));
        return out;
    }
    wxString NotFound(const wxString& path)
    {
        return guiplatform::FormatStringResource(IDS_DEPOT_LOCATE_NOT_FOUND, {path});
    }
};
} // namespace

TEST_F(LocateFixture, LocatingOpensEachFolderInTurnAndSelectsTheFile)
{
    Start();
    Locate("//depot/a/b/f.txt#3");
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/a/b/f.txt"}));
    // Each folder loaded when the walk reached it.
    const std::vector<std::string> commands = Commands();
    for (const char* folder : {"//depot/*", "//depot/a/*", "//depot/a/b/*"})
        EXPECT_NE(std::find(commands.begin(), commands.end(), std::string("dirs -C ") + folder),
                  commands.end())
            << folder << ": " << testing::PrintToString(commands);
    // Loaded folders are walked at once; a folder name with a blank is
    // found; a pair "depot client" is located by its depot path.
    const int dirs = CountCommands("dirs");
    Locate("//depot/a/c/h.txt");
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/a/c/h.txt"}));
    Locate("//depot/my dir/f.txt //ws/my dir/f.txt");
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/my dir/f.txt"}));
    Locate("//depot/a/b/g.txt - edit default change (text)");
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/a/b/g.txt"}));
    EXPECT_EQ(CountCommands("dirs"), dirs + 2);
    EXPECT_FALSE(StatusHas(L"not found"));
}

TEST_F(LocateFixture, AMissingFolderSelectsTheDeepestOneFoundAndSaysSoUnlessSilent)
{
    Start();
    Locate("//depot/a/zz/f.txt");
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/a/"}));
    EXPECT_TRUE(StatusHas(NotFound("//depot/a/zz/f.txt").ToStdWstring()));
    Locate("//depot/a/b/missing.txt", true);
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/a/b/"}));
    EXPECT_FALSE(StatusHas(NotFound("//depot/a/b/missing.txt").ToStdWstring()));
    // Without loading, the walk stops at the first folder not loaded.
    Tree().ExpandToPath("//depot/src/util.c", true, false, 0, true);
    Settle();
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/src/"}));
    // An empty path ends a locate and changes nothing.
    Tree().ExpandToPath("", true, true, 0, false);
    EXPECT_FALSE(Tree().IsExpanding());
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/src/"}));
}

TEST_F(LocateFixture, LocalPathsAreConvertedToTheDepotView)
{
    Start();
    // In the depot through fstat, a folder through where, the root itself
    // is the first root item; a path the view does not map changes nothing.
    Locate(wxString(root) + "/a/b/g.txt");
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/a/b/g.txt"}));
    EXPECT_GE(CountCommands("fstat"), 1);
    Locate(wxString(root) + "/a/c/");
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/a/c/"}));
    EXPECT_GE(CountCommands("where"), 1);
    Locate(wxString(root));
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/"}));
    Locate("/elsewhere/x.txt");
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/"}));
    EXPECT_FALSE(StatusHas(L"/elsewhere"));
}

TEST_F(LocateFixture, ABatchOfLocatesEndsWithAllItReachedSelected)
{
    Start();
    CDepotTreeCtrl& tree = Tree();
    tree.BeginLocateBatch();
    tree.ExpandToPath("//depot/a/b/f.txt", true, true, 0, false);
    Settle();
    tree.ExpandToPath("//depot/src/main.c", true, true, 0, false);
    Settle();
    EXPECT_EQ(tree.EndLocateBatch(), 2) << "what the batch found";
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/a/b/f.txt", "//depot/src/main.c"}));
    // A batch that reached nothing leaves the selection alone.
    tree.BeginLocateBatch();
    EXPECT_EQ(tree.EndLocateBatch(), 0);
    EXPECT_FALSE(tree.SelectLocatedItems());
    EXPECT_EQ(Selected().size(), 2u);
    // A walk asked not to select opens the folders, loads included, and
    // leaves the selection as it was.
    static_cast<CQxPaneContent&>(tree).ExpandToPath("//depot/a/c/h.txt", false);
    Settle();
    EXPECT_EQ(Selected().size(), 2u);
    EXPECT_TRUE(tree.IsExpanded(Child(Child(Child(tree.GetRootItem(), "//depot"), " a"), " c")));
}

TEST_F(LocateFixture, SearchBySpecLocatesOneFileListsSeveralAndReportsDeletedOnes)
{
    Start();
    CDepotTreeCtrl& tree = Tree();
    tree.LocateFiles("//depot/src/main.c");
    Settle();
    PumpUntil([&] { return Selected() == std::vector<wxString>{"//depot/src/main.c"}; }, 10000);
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/src/main.c"}));

    // Text that would be an option goes nowhere near the server.
    const int searches = CountCommands("files");
    tree.LocateFiles("-m1");
    tree.ExpandToPath("-m1", true, true, 0, false);
    Settle();
    EXPECT_EQ(CountCommands("files"), searches);
    EXPECT_EQ(CountCommands("fstat -m1"), 0);
    EXPECT_TRUE(StatusHas(L"\"-m1\""));

    // Several: listed in the find dialog, in the server's order, and
    // nothing located.
    tree.LocateFiles("//depot/src/util.*");
    ASSERT_TRUE(PumpUntil([&] { return tree.GetFindDialog() != nullptr; }, 10000));
    Settle();
    std::vector<wxString> listed;
    for (unsigned i = 0; i < tree.GetFindDialog()->GetList()->GetCount(); ++i)
        listed.push_back(tree.GetFindDialog()->GetList()->GetString(i));
    EXPECT_EQ(listed.size(), 2u);
    ASSERT_FALSE(listed.empty());
    EXPECT_TRUE(listed.front().StartsWith("//depot/src/util.c#1"));
    EXPECT_TRUE(listed.back().StartsWith("//depot/src/util.h#1"));
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/src/main.c"}));
    tree.GetFindDialog()->Destroy();
    Settle();

    // Deleted at head with "ShowDeleted" off: the line itself is the
    // warning; several such lines give the deleted-only text.
    app.m_Settings.m_ShowDeleted = 0;
    tree.LocateFiles("//depot/gone/old.txt");
    PumpUntil([&] { return StatusHas(L"//depot/gone/old.txt#2 - delete change 3"); }, 10000);
    EXPECT_TRUE(StatusHas(L"//depot/gone/old.txt#2 - delete change 3"));
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/src/main.c"}));
}

TEST_F(LocateFixture, OtherWindowsAskForTheSelectionThroughTheBus)
{
    Start();
    CDepotTreeCtrl& tree = Tree();
    app.m_Settings.m_ShowEntireDepot = 1;
    tree.Refresh(false, 0);
    ASSERT_TRUE(WaitChain(2));
    Locate("//depot/a/b/f.txt");
    const wxTreeItemId partner = Child(tree.GetRootItem(), "//partner");
    ASSERT_TRUE(partner.IsOk()) << testing::PrintToString(Texts(tree.GetRootItem()));
    tree.SetSelectState(partner, true);
    EXPECT_TRUE(tree.IsRemoteDepotPath("//partner/x.c"));
    EXPECT_FALSE(tree.IsRemoteDepotPath("//partnership/x.c"));
    EXPECT_FALSE(tree.IsRemoteDepotPath("//depot/x.c"));

    std::vector<std::wstring> specs;
    const guiplatform::TargetId target = tree.GetBusTarget();
    EXPECT_EQ(bus.Send(target, WM_GET_DEPOT_SELECTION, reinterpret_cast<uintptr_t>(&specs), 0),
              reinterpret_cast<intptr_t>(&specs));
    EXPECT_EQ(specs, (std::vector<std::wstring>{L"//depot/a/b/f.txt", L"//partner/..."}));
    bus.Send(target, WM_GET_DEPOT_SELECTION, reinterpret_cast<uintptr_t>(&specs), 1);
    EXPECT_EQ(specs, (std::vector<std::wstring>{L"//depot/a/b/f.txt"}));
    EXPECT_EQ(bus.Send(target, WM_GET_DEPOT_SELCOUNT), 2);
}

TEST_F(LocateFixture, AHandedOverPathIsSelectedAfterTheRefresh)
{
    Start();
    // What a second start hands over (CQuorlApp::TakeHandOver).
    startup.m_StartPath = L"//depot/a/b/g.txt";
    startup.m_bStartPathGiven = true;
    frame->OnHandOverPath();
    ASSERT_TRUE(WaitChain(2));
    Settle();
    PumpUntil([&] { return !Selected().empty(); }, 10000);
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/a/b/g.txt"}));
    EXPECT_TRUE(startup.m_StartPath.empty());
}

TEST_F(LocateFixture, TheLocalViewWalksFromTheClientRootAndConvertsDepotPaths)
{
    StartServer(std::string(), {}, "locate.json");
    for (const char* file : {"/a/b/f.txt", "/a/b/g.txt", "/a/c/h.txt"})
    {
        std::filesystem::create_directories(std::filesystem::path(root + file).parent_path());
        std::ofstream(root + file) << "x\n";
    }
    app.m_Settings.SetShowEntireDepot(2);
    OpenConnected();
    Locate(wxString(root) + "/a/b/f.txt");
    EXPECT_EQ(Selected(), (std::vector<wxString>{wxString(root) + "/a/b/f.txt"}));
    Locate("//depot/a/c/h.txt#1");
    EXPECT_EQ(Selected(), (std::vector<wxString>{wxString(root) + "/a/c/h.txt"}));
    Locate(wxString(root) + "/a/zz");
    EXPECT_EQ(Selected(), (std::vector<wxString>{wxString(root) + "/a/"}));
    EXPECT_TRUE(StatusHas(NotFound(wxString(root) + "/a/zz").ToStdWstring()));
    Locate(wxString(root) + "/a/c/h.txt");
    EXPECT_TRUE(PumpUntil(
        [&] {
            return Selected() == std::vector<wxString>{wxString(root) + "/a/c/h.txt"} &&
                   NoEventsPending();
        },
        10000))
        << "the file located";
    // Only the item reached shows as selected: the folders selected on
    // the way and the earlier locates' files do not stay lit.
    CDepotTreeCtrl& t = Tree();
    for (wxTreeItemId i = t.GetFirstVisibleItem(); i.IsOk(); i = t.GetNextVisible(i))
    {
        EXPECT_FALSE(t.wxTreeCtrl::IsSelected(i)) << t.wxTreeCtrl::GetItemText(i);
        EXPECT_EQ(t.GetItemBackgroundColour(i).IsOk(), t.IsSelected(i))
            << t.wxTreeCtrl::GetItemText(i);
    }
    EXPECT_TRUE(t.IsShownOnScreen());
    SaveScreenshot("depot-located-local.png", frame);

    // Depot paths for the command layer: a file's own, a folder's mapped
    // by where with its separator kept.
    EXPECT_EQ(t.ToDepotPath(), "//depot/a/c/h.txt");
    EXPECT_EQ(t.ToDepotPath(t.GetItemParent(t.GetSelectedItem(0))), "//depot/a/c/");
    EXPECT_EQ(t.ToDepotPath(wxString("/elsewhere/x")), "/elsewhere/x");
}

TEST_F(LocateFixture, AnOpenedFileLocatedOnRequestIsShownInThePendingPane)
{
    Start();
    app.m_bShowInPending = true;
    Locate("//depot/a/b/g.txt");
    EXPECT_EQ(Selected(), (std::vector<wxString>{"//depot/a/b/g.txt"}));
    EXPECT_FALSE(app.m_bShowInPending.load());
    CDeltaTreeCtrl* pending = Ops().GetPendingTree();
    ASSERT_TRUE(pending);
    PumpUntil([&] { return pending->GetSelectedCount() > 0; }, 5000);
    const std::vector<std::wstring> texts = pending->GetSelectedItemTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(L"g.txt"), std::wstring::npos) << texts[0];
}
