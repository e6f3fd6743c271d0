// The depot tree against the test server: the start, folder loads, the
// refresh that keeps what the user had open and selected, the sort
// orders, the local views and the depots reply's failures.
#include "DepotPaneFixture.h"

#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "QxFileHelpers.h"
#include "QxResourceIds.h"

#include <wx/timer.h>

#include <chrono>
#include <filesystem>

namespace
{
using Fixture = DepotPaneFixture;

bool Contains(const std::vector<std::string>& commands, const std::string& command)
{
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}
} // namespace

TEST_F(Fixture, StartListsDepotsReadsTheClientThenStartsThePendingChain)
{
    StartServer();
    OpenConnected();
    const std::vector<std::string> commands = Commands();
    auto at = [&](const std::string& c)
    { return std::find(commands.begin(), commands.end(), c) - commands.begin(); };
    ASSERT_TRUE(Contains(commands, "depots")) << ::testing::PrintToString(commands);
    ASSERT_TRUE(Contains(commands, "client -o ws"));
    ASSERT_TRUE(Contains(commands, "changes -s pending")) << ::testing::PrintToString(commands);
    EXPECT_LT(at("depots"), at("client -o ws"));
    EXPECT_LT(at("client -o ws"), at("changes -s pending"));

    // The client view maps two depots; the other and remote ones stay out.
    CDepotTreeCtrl& tree = Tree();
    EXPECT_EQ(Texts(tree.GetRootItem()), (std::vector<wxString>{"//depot", "//other"}));
    EXPECT_EQ(tree.GetRootCount(), 2);
    EXPECT_EQ(app.m_bOverlayMappings.load(), 1);
    EXPECT_EQ(tree.GetCaption(), guiplatform::LoadStringResource(IDS_DEPOT_CAPTION_CLIENT));
    // Nothing was opened yet: the folders load when opened.
    EXPECT_EQ(CountCommands("dirs"), 0);
    EXPECT_EQ(CountCommands("changes"), 1);
    // One key from the depots to the changes, given back once.
    EXPECT_EQ(app.m_ServerState.StaleReleases(), 0);
    EXPECT_FALSE(app.m_ServerState.IsBusy());
}

TEST_F(Fixture, OpeningAFolderListsItsSubfoldersAndFilesWithRevisions)
{
    StartServer();
    OpenConnected();
    CDepotTreeCtrl& tree = Tree();
    const wxTreeItemId depot = OpenFolder(Child(tree.GetRootItem(), "//depot"));
    const wxTreeItemId main = OpenFolder(Child(depot, " main"));
    EXPECT_TRUE(Contains(Commands(), "dirs -C //depot/main/*"))
        << ::testing::PrintToString(Commands());
    EXPECT_TRUE(Contains(Commands(), "fstat -Ol -Oh -C //depot/main/*"));
    EXPECT_EQ(Texts(main), (std::vector<wxString>{" sub1", " sub2", " sub3", "a.c #2/2 <text>",
                                                  "f1.txt #1/1 <text>", "f2.txt #1/1 <text>",
                                                  "f3.txt #1/1 <text>"}));
    EXPECT_EQ(tree.GetItemValue(main), CDepotTreeCtrl::kLoaded);
    for (const char* sub : {" sub1", " sub2", " sub3"})
    {
        const wxTreeItemId item = Child(main, sub);
        EXPECT_EQ(tree.GetItemValue(item), CDepotTreeCtrl::kNotLoaded) << sub;
        EXPECT_TRUE(tree.ItemHasChildren(item)) << sub;
        EXPECT_EQ(tree.GetItemPath(item), wxString("//depot/main/") + wxString(sub).Mid(1) + "/");
    }
    const wxTreeItemId a = Child(main, "a.c");
    EXPECT_EQ(tree.GetItemPath(a), "//depot/main/a.c");
    EXPECT_EQ(tree.GetItemHaveRev(a), "2");
    EXPECT_EQ(tree.GetItemHeadRev(a), "2");
    EXPECT_EQ(tree.GetItemFileType(a), "text");
    EXPECT_TRUE(tree.IsOpenedItem(Child(main, "f1.txt")));
    EXPECT_FALSE(tree.IsOpenedItem(a));

    // A folder of subfolders only shows them closed, not loaded.
    const wxTreeItemId nest = OpenFolder(Child(depot, " nest"));
    EXPECT_EQ(Texts(nest), (std::vector<wxString>{" one", " two"}));
    for (const wxTreeItemId& item : {Child(nest, " one"), Child(nest, " two")})
    {
        EXPECT_EQ(tree.GetItemValue(item), CDepotTreeCtrl::kNotLoaded);
        EXPECT_TRUE(tree.ItemHasChildren(item));
    }
    EXPECT_EQ(tree.CountFilesBelow(nest), -1);
    EXPECT_EQ(tree.CountFilesBelow(main), -1);
    EXPECT_EQ(tree.CountFilesBelow(Child(main, "a.c")), 1);
}

TEST_F(Fixture, RefreshKeepsOpenFoldersTheTopItemAndTheSelection)
{
    StartServer();
    OpenConnected();
    CDepotTreeCtrl& tree = Tree();
    frame->SetSize(700, 900);
    wxTreeItemId depot = OpenFolder(Child(tree.GetRootItem(), "//depot"));
    wxTreeItemId main = OpenFolder(Child(depot, " main"));
    OpenFolder(Child(main, " sub1"));
    OpenFolder(Child(main, " sub2"));
    tree.UnselectAll();
    for (const char* name : {"f1.txt", "f2.txt", "f3.txt"})
        tree.SetSelectState(Child(main, name), true);
    tree.ScrollToTop(Child(depot, " main"));
    EXPECT_TRUE(PumpPending()) << "the scroll handled";
    const wxString top = tree.GetItemPath(tree.GetFirstVisibleItem());
    const int dirsBefore = CountCommands("dirs");

    tree.OnRefresh();
    ASSERT_TRUE(WaitChain(2));
    EXPECT_TRUE(PumpPending()) << "the chain's replies handled";
    // One listing of the open folders, no folder loads of its own.
    const std::vector<std::string> commands = Commands();
    EXPECT_EQ(CountCommands("dirs"), dirsBefore + 1);
    EXPECT_TRUE(Contains(commands, "dirs -C //depot/main/sub2/* //depot/main/sub1/* //depot/main/* "
                                   "//depot/*"))
        << ::testing::PrintToString(commands);

    depot = Child(tree.GetRootItem(), "//depot");
    main = Child(depot, " main");
    ASSERT_TRUE(main.IsOk());
    for (const wxTreeItemId& item : {depot, main, Child(main, " sub1"), Child(main, " sub2")})
    {
        EXPECT_TRUE(tree.IsExpanded(item)) << tree.GetItemPath(item);
        EXPECT_EQ(tree.GetItemValue(item), CDepotTreeCtrl::kLoaded);
    }
    EXPECT_FALSE(tree.IsExpanded(Child(main, " sub3")));
    EXPECT_EQ(Texts(Child(main, " sub1")), (std::vector<wxString>{"x.txt #1/1 <text>"}));
    EXPECT_EQ(tree.GetItemPath(tree.GetFirstVisibleItem()), top);
    ASSERT_EQ(tree.CMultiSelTreeCtrl::GetSelectedCount(), 3);
    std::vector<wxString> selected;
    for (int i = 0; i < 3; ++i)
        selected.push_back(tree.GetItemPath(tree.GetSelectedItem(i)));
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<wxString>{"//depot/main/f1.txt", "//depot/main/f2.txt",
                                               "//depot/main/f3.txt"}));

    // A selected folder comes back from its "..." spec.
    tree.UnselectAll();
    tree.SetSelectState(Child(main, " sub2"), true);
    tree.OnRefresh();
    ASSERT_TRUE(WaitChain(3));
    main = Child(Child(tree.GetRootItem(), "//depot"), " main");
    ASSERT_EQ(tree.CMultiSelTreeCtrl::GetSelectedCount(), 1);
    EXPECT_EQ(tree.GetItemPath(tree.GetSelectedItem(0)), "//depot/main/sub2/");
    EXPECT_EQ(app.m_ServerState.StaleReleases(), 0);
}

TEST_F(Fixture, SortByExtensionAndItsGuardForLargeReplies)
{
    StartServer();
    app.m_Settings.SetSortByExtension(1);
    OpenConnected();
    CDepotTreeCtrl& tree = Tree();
    const wxTreeItemId depot = OpenFolder(Child(tree.GetRootItem(), "//depot"));
    const wxTreeItemId ext = OpenFolder(Child(depot, " ext"));
    EXPECT_EQ(Texts(ext),
              (std::vector<wxString>{"b.c #1/1 <text>", "c.c #1/1 <text>", "a.h #1/1 <text>"}));
    // Folders stay first, files after them by extension.
    const wxTreeItemId main = OpenFolder(Child(depot, " main"));
    EXPECT_EQ(Texts(main)[3], "a.c #2/2 <text>");
    EXPECT_EQ(Texts(main)[4], "f1.txt #1/1 <text>");

    // Past "ExtSortMax" files a reply goes by name with a warning, and the
    // user's setting is the same throughout and afterwards.
    app.m_Settings.SetExtSortMax(L"2");
    // What the setting says while the reply runs, seen when its warning
    // comes.
    std::vector<int> seen;
    frame->Bind(
        wxEVT_QX_MESSAGE,
        [&](guiplatform::QxMessageEvent& e)
        {
            seen.push_back(app.m_Settings.m_SortByExtension.load());
            e.Skip();
        },
        int(WM_STATUS_TEXT));
    tree.OnRefresh();
    ASSERT_TRUE(WaitChain(2));
    const wxTreeItemId again = Child(Child(tree.GetRootItem(), "//depot"), " ext");
    EXPECT_EQ(Texts(again),
              (std::vector<wxString>{"a.h #1/1 <text>", "b.c #1/1 <text>", "c.c #1/1 <text>"}));
    EXPECT_TRUE(
        StatusHas(guiplatform::FormatStringResource(IDS_DEPOT_EXT_SORT_OFF, {"7"}).ToStdWstring()));
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);
    EXPECT_EQ(app.m_Settings.m_SortByExtension.load(), 1);
    CQxSettings fresh;
    fresh.Profile().SetRegistryKey("Tessaryn");
    fresh.LoadSettings();
    EXPECT_EQ(fresh.m_SortByExtension.load(), 1);
}

TEST_F(Fixture, LocalViewListsTheWorkspaceFilesOnDisk)
{
    StartServer();
    std::filesystem::create_directories(root + "/main/sub1");
    std::ofstream(root + "/main/a.c") << "a2\n";
    std::ofstream(root + "/main/f1.txt") << "1\n";
    std::ofstream(root + "/main/f2.txt") << "2\n";
    std::ofstream(root + "/main/f3.txt") << "3\n";
    std::ofstream(root + "/main/sub1/x.txt") << "x\n";
    std::ofstream(root + "/main/local-only.txt") << "l\n";
    app.m_Settings.SetShowEntireDepot(2);
    OpenConnected();
    CDepotTreeCtrl& tree = Tree();
    EXPECT_EQ(Texts(tree.GetRootItem()), (std::vector<wxString>{wxString(root)}));
    EXPECT_EQ(tree.GetCaption(), guiplatform::LoadStringResource(IDS_DEPOT_CAPTION_LOCAL));
    const wxTreeItemId top = OpenFolder(Child(tree.GetRootItem(), wxString(root)));
    EXPECT_EQ(Texts(top), (std::vector<wxString>{" main"}));
    const wxTreeItemId main = OpenFolder(Child(top, " main"));
    // The depot's files the workspace holds, not the one the depot lacks.
    EXPECT_EQ(Texts(main), (std::vector<wxString>{" sub1", "a.c #2/2 <text>", "f1.txt #1/1 <text>",
                                                  "f2.txt #1/1 <text>", "f3.txt #1/1 <text>"}));
    EXPECT_EQ(tree.GetItemPath(Child(main, "a.c")), wxString(root + "/main/a.c"));
    EXPECT_EQ(tree.GetItemPath(Child(main, " sub1")), wxString(root + "/main/sub1/"));

    // Mode 3 adds the local file the depot lacks.
    wxCommandEvent files(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_VIEW_DEPOT_FILES));
    frame->ProcessWindowEvent(files);
    ASSERT_TRUE(WaitChain(2));
    EXPECT_EQ(tree.GetCaption(), guiplatform::LoadStringResource(IDS_DEPOT_CAPTION_LOCAL_ALL));
    const wxTreeItemId all =
        OpenFolder(Child(OpenFolder(Child(tree.GetRootItem(), wxString(root))), " main"));
    const wxTreeItemId localOnly = Child(all, "local-only.txt");
    ASSERT_TRUE(localOnly.IsOk()) << ::testing::PrintToString(Texts(all));
    EXPECT_TRUE(tree.GetFileRecord(localOnly)->m_NotInDepot);
}

TEST_F(Fixture, LocalViewOfARootThatIsNoLocalPathFallsBackToTheClientView)
{
    StartServer("relative/ws");
    app.m_Settings.SetShowEntireDepot(2);
    OpenConnected();
    const std::wstring warning =
        guiplatform::LoadStringResource(IDS_DEPOT_ROOT_NOT_LOCAL).ToStdWstring();
    ASSERT_TRUE(PumpUntil([&] { return StatusHas(warning); }, 10000));
    // The posted client-view command refreshes in the client view.
    ASSERT_TRUE(PumpUntil([&] { return app.m_Settings.m_ShowEntireDepot.load() == 0; }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return Tree().GetRootCount() == 2 && !app.m_ServerState.IsBusy(); },
                          10000));
    EXPECT_EQ(Texts(Tree().GetRootItem()), (std::vector<wxString>{"//depot", "//other"}));
}

TEST_F(Fixture, WrongStoredPasswordIsRetriedOnceThenTheErrorStands)
{
    StartServer();
    // The stored password is wrong and every prompt gives it again.
    host.answer = L"wrong";
    setenv("QXPASSWD", "wrong", 1);
    setenv("QXPORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    setenv("QXUSER", "carol", 1);
    setenv("QXCLIENT", "ws", 1);
    useSettings = &app.m_Settings;
    beforeCreate = [](CMainFrame& f)
    { f.SetPaneOperations(std::make_unique<CQxLivePaneOperations>(f)); };
    Open();
    // Quiet for a while on purpose: that no further retry comes is what
    // is tested.
    auto settle = [&]
    {
        for (int i = 0; i < 3; ++i)
        {
            PumpUntil([] { return false; }, 700);
            PumpUntil([&] { return !app.m_ServerState.IsBusy(); }, 10000);
        }
    };
    // Each refresh is a connection of its own.
    auto refreshes = [&]
    {
        std::ifstream in(record);
        int accepts = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("accept\t", 0) == 0) ++accepts;
        return accepts;
    };
    settle();
    // The start's refresh and one retry (each run tries a few answers of
    // the prompt, one connection each), and then no more.
    const int first = refreshes();
    EXPECT_GT(host.prompts, 0);
    EXPECT_EQ(first % 2, 0) << ::testing::PrintToString(Commands());
    settle();
    EXPECT_EQ(refreshes(), first);
    EXPECT_EQ(Tree().GetRootCount(), 0);
    // A refresh of the user's earns one retry again.
    Tree().OnRefresh();
    settle();
    EXPECT_EQ(refreshes(), 2 * first);
    // A cancelled prompt is the user's answer: no retry.
    host.answer.clear();
    Tree().OnRefresh();
    settle();
    EXPECT_EQ(refreshes(), 2 * first + 1);
}

TEST_F(Fixture, DemoDepotAsTheRunCommandShowsIt)
{
    StartDemoServer();
    OpenConnected();
    frame->SetSize(1100, 760);
    CDepotTreeCtrl& tree = Tree();
    EXPECT_EQ(Texts(tree.GetRootItem()), (std::vector<wxString>{"//depot", "//projects"}));
    const wxTreeItemId depot = OpenFolder(Child(tree.GetRootItem(), "//depot"));
    EXPECT_EQ(Texts(depot), (std::vector<wxString>{" dist", " doc", " scripts", " src", " tool",
                                                   " work", "README.txt #1/1 <text>"}));
    const wxTreeItemId readme = Child(depot, "README.txt");
    const CQxFileStats* record = tree.GetFileRecord(readme);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_MyOpenAction, CQxFileStats::kActionEdit);
    EXPECT_EQ(tree.GetImage(readme), GetFileStateImage(record->GetFileFacts(), kFileFormDepot));
    EXPECT_TRUE(GetFileStateFlags(record->GetFileFacts(), kFileFormDepot) & kFileStateMyEdit);

    const wxTreeItemId src = OpenFolder(Child(depot, " src"));
    EXPECT_EQ(Texts(src), (std::vector<wxString>{"main.c #2/2 <text>", "util.c #1/1 <text>",
                                                 "util.h #1/2 <text>"}));
    EXPECT_EQ(tree.GetFileRecord(Child(src, "main.c"))->m_OtherOpenAction,
              CQxFileStats::kActionEdit);
    EXPECT_TRUE(tree.GetFileRecord(Child(src, "util.h"))->m_OtherLock);
    // The workspace still has a file deleted at head.
    const wxTreeItemId doc = OpenFolder(Child(depot, " doc"));
    EXPECT_EQ(Texts(doc), (std::vector<wxString>{"logo.bin #1/1 <binary>", "manual.txt #1/1 <text>",
                                                 "old.txt #1/2 <text> (deleted at head)"}));
    tree.SelectItem(Child(src, "main.c"));
    tree.SetSelectState(Child(src, "main.c"), true);
    EXPECT_TRUE(tree.IsShownOnScreen());
    SaveScreenshot("depot-pane-demo.png", frame);

    // The entire depot adds the spec and remote roots.
    wxCommandEvent entire(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_VIEW_DEPOT_ENTIRE));
    frame->ProcessWindowEvent(entire);
    ASSERT_TRUE(WaitChain(2));
    EXPECT_EQ(Texts(tree.GetRootItem()),
              (std::vector<wxString>{"//depot", "//partner", "//projects", "//spec"}));
    EXPECT_EQ(tree.GetImage(Child(tree.GetRootItem(), "//partner")),
              CDepotTreeCtrl::kImageRemoteDepot);
    EXPECT_EQ(tree.GetImage(Child(tree.GetRootItem(), "//depot")), CDepotTreeCtrl::kImageDepot);
    EXPECT_EQ(tree.GetRemoteDepots().size(), 2u);

    // The local view lists the workspace written at the server's start.
    wxCommandEvent local(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_VIEW_DEPOT_LOCAL));
    frame->ProcessWindowEvent(local);
    ASSERT_TRUE(WaitChain(3));
    EXPECT_EQ(Texts(tree.GetRootItem()), (std::vector<wxString>{wxString(root)}));
    const wxTreeItemId top = OpenFolder(Child(tree.GetRootItem(), wxString(root)));
    // //projects waits for a sync.
    EXPECT_EQ(Texts(top), (std::vector<wxString>{" depot"}));
    const wxTreeItemId localSrc = OpenFolder(Child(OpenFolder(Child(top, " depot")), " src"));
    EXPECT_EQ(Texts(localSrc), (std::vector<wxString>{"main.c #2/2 <text>", "util.c #1/1 <text>",
                                                      "util.h #1/2 <text>"}));
}

TEST_F(Fixture, FolderLoadsWaitForABusyServerAndFollowSingleFolders)
{
    StartServer();
    app.m_Settings.SetAutoTreeExpand(1);
    OpenConnected();
    CDepotTreeCtrl& tree = Tree();
    const wxTreeItemId depot = OpenFolder(Child(tree.GetRootItem(), "//depot"));

    // Another command holds the server: the open waits "BusyWaitTime",
    // then loads nothing and the folder stays loadable.
    app.m_Settings.SetBusyWaitTime(100);
    int key = 0;
    ASSERT_TRUE(app.GetServerLock(key));
    const int dirs = CountCommands("dirs");
    const wxTreeItemId main = Child(depot, " main");
    const auto start = std::chrono::steady_clock::now();
    tree.Expand(main);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
    // A fixed time on purpose: no load may start within it.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(CountCommands("dirs"), dirs);
    EXPECT_EQ(tree.GetItemValue(main), CDepotTreeCtrl::kNotLoaded);
    EXPECT_EQ(tree.GetChildrenCount(main, false), 0u);
    app.ReleaseServerLock(key);
    tree.Collapse(main);

    // Freed while the open waits: the window goes on meanwhile (the
    // timer that frees it runs) and the folder loads.
    app.m_Settings.SetBusyWaitTime(5000);
    ASSERT_TRUE(app.GetServerLock(key));
    bool freed = false;
    wxTimer release;
    release.Bind(wxEVT_TIMER,
                 [&](wxTimerEvent&)
                 {
                     freed = true;
                     app.ReleaseServerLock(key);
                 });
    release.StartOnce(200);
    tree.Expand(main);
    EXPECT_TRUE(freed);
    EXPECT_TRUE(PumpUntil(
        [&] { return tree.GetChildrenCount(main, false) > 0 && !app.m_ServerState.IsBusy(); },
        10000));
    EXPECT_GT(CountCommands("dirs"), dirs);
    tree.Collapse(main);

    // A chain of single folders opens down to the first level with more.
    const wxTreeItemId chain = OpenFolder(Child(depot, " chain"));
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            const wxTreeItemId c = Child(Child(chain, " b"), " c");
            return c.IsOk() && tree.GetChildrenCount(c, false) == 1 && !app.m_ServerState.IsBusy();
        },
        10000));
    const wxTreeItemId b = Child(chain, " b"), c = Child(b, " c");
    EXPECT_TRUE(tree.IsExpanded(b));
    EXPECT_TRUE(tree.IsExpanded(c));
    EXPECT_EQ(Texts(c), (std::vector<wxString>{"leaf.txt #1/1 <text>"}));
}

TEST_F(Fixture, OldServerLoadsEveryFileAtOnce)
{
    StartServer(std::string(), {"--level", "3"});
    OpenConnected();
    CDepotTreeCtrl& tree = Tree();
    EXPECT_TRUE(PumpUntil([&] { return tree.GetFileCount() > 0; }, 5000));
    EXPECT_TRUE(Contains(Commands(), "fstat //ws/...")) << ::testing::PrintToString(Commands());
    EXPECT_EQ(CountCommands("dirs"), 0);
    // The first root opens with the first file; every folder is there.
    const wxTreeItemId depot = Child(tree.GetRootItem(), "//depot");
    EXPECT_TRUE(tree.IsExpanded(depot));
    const wxTreeItemId main = Child(depot, " main");
    ASSERT_TRUE(main.IsOk());
    EXPECT_EQ(Texts(Child(main, " sub1")), (std::vector<wxString>{"x.txt #1/1 <text>"}));
    EXPECT_EQ(tree.GetItemPath(Child(Child(Child(Child(depot, " chain"), " b"), " c"), "leaf.txt")),
              "//depot/chain/b/c/leaf.txt");
}
