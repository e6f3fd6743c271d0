// The depot pane's command surface over the state fixture: the update
// rules of its commands asked the way the menu bar asks them, the
// context menu built for a selection, one of its commands run through
// the main window, and the real pop-up on screen.
#include "DepotPaneFixture.h"

#include "CQxListCtrl.h"
#include "CommandIds.h"
#include "QxResourceIds.h"

#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace
{
using guiplatform::LoadStringResource;
using guiplatform::CommandIds::FromWx;
using guiplatform::CommandIds::ToWx;

struct CommandsFixture : DepotPaneFixture
{
    void SetUp() override
    {
        DepotPaneFixture::SetUp();
        std::ifstream in(QUORL_SOURCE_DIR "/tests/server/fixtures/depot-states.json");
        std::stringstream text;
        text << in.rdbuf();
        depotJson = text.str();
        depotJson.replace(depotJson.find("/tmp/quorl-states-ws"), 20, "@ROOT@");
        StartServer();
        OpenConnected();
        // Deleted files shown: the never synced one is a case of the table.
        app.m_Settings.SetShowDeleted(1);
        Tree().OnRefresh();
        ASSERT_TRUE(WaitChain(2));
        Activate();
    }
    void TearDown() override
    {
        CDepotTreeCtrl::SetContextMenuHook(nullptr);
        DepotPaneFixture::TearDown();
    }
    void Activate()
    {
        wxChildFocusEvent focus(&Tree());
        Tree().GetEventHandler()->ProcessEvent(focus);
    }
    void SwitchMode(uint32_t command)
    {
        static int chains = 1;
        chains = CountCommands("changes");
        wxCommandEvent e(wxEVT_MENU, ToWx(command));
        frame->ProcessWindowEvent(e);
        ASSERT_TRUE(WaitChain(chains + 1));
        Activate();
    }
    // The item of a path: its top item, then folders and a file name
    // ("//depot/states/synced.txt"; in the local views the workspace
    // root stands first: "@/depot/states/").
    wxTreeItemId At(wxString path)
    {
        CDepotTreeCtrl& t = Tree();
        wxString top;
        if (path.StartsWith("@"))
        {
            top = wxString(root);
            path = path.Mid(2);
        }
        else
        {
            path = path.Mid(2);
            top = "//" + path.BeforeFirst('/');
            path = path.AfterFirst('/');
        }
        wxTreeItemId item = Child(t.GetRootItem(), top);
        wxArrayString parts = wxSplit(path, '/');
        for (size_t i = 0; item.IsOk() && i < parts.size(); ++i)
        {
            if (parts[i].empty()) continue;
            if (!t.IsExpanded(item)) OpenFolder(item);
            const bool last = i + 1 == parts.size();
            item = Child(item, last ? parts[i] : " " + parts[i]);
        }
        // A folder's children are there to be looked at.
        if (item.IsOk() && path.EndsWith("/") && !t.IsExpanded(item)) OpenFolder(item);
        return item;
    }
    // The folder "empty-folder" below, opened: its text gets the mark.
    wxTreeItemId EmptyFolder(const wxString& parent)
    {
        const wxTreeItemId item = Child(At(parent), " empty-folder");
        if (!item.IsOk()) return item;
        Tree().Expand(item);
        const wxString mark = LoadStringResource(IDS_DEPOT_EMPTY_FOLDER);
        PumpUntil([&] { return Tree().wxTreeCtrl::GetItemText(item).Contains(mark); }, 5000);
        return Tree().wxTreeCtrl::GetItemText(item).Contains(mark) ? item : wxTreeItemId();
    }
    void Select(const std::vector<wxString>& paths)
    {
        CDepotTreeCtrl& t = Tree();
        std::vector<wxTreeItemId> items;
        for (const wxString& p : paths)
        {
            items.push_back(At(p));
            ASSERT_TRUE(items.back().IsOk()) << p;
        }
        t.UnselectAll();
        for (const wxTreeItemId& item : items)
            t.SetSelectState(item, true);
        // The next idle pass: the predicates compute afresh.
        app.m_IdlePass++;
    }
    // The update as the menu bar's item gets it from the main window.
    wxUpdateUIEvent Ask(uint32_t id)
    {
        wxUpdateUIEvent e(ToWx(id));
        e.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(e);
        return e;
    }
    std::string EnabledOf(const std::vector<uint32_t>& ids)
    {
        std::string out;
        for (uint32_t id : ids)
        {
            const wxUpdateUIEvent e = Ask(id);
            if (e.GetSetEnabled() && e.GetEnabled())
                out += (out.empty() ? "" : " ") + std::to_string(id);
        }
        return out;
    }
    // The built menu, one entry a line: "id text", "-" a separator,
    // "[text" ... "]" a submenu, "~" after a disabled entry.
    static std::string Describe(wxMenu& menu, const std::string& indent = "")
    {
        std::string out;
        for (wxMenuItem* item : menu.GetMenuItems())
        {
            const std::string off = item->IsEnabled() ? "" : "~";
            if (item->IsSeparator())
                out += indent + "-\n";
            else if (item->IsSubMenu())
                out += indent + "[" + item->GetItemLabel().ToStdString() + off + "\n" +
                       Describe(*item->GetSubMenu(), indent + "  ") + indent + "]\n";
            else
                out += indent + std::to_string(FromWx(item->GetId())) + " " +
                       item->GetItemLabel().ToStdString() + off + "\n";
        }
        return out;
    }
    // The context menu a click on the item's label would open.
    std::string MenuAt(const wxTreeItemId& item)
    {
        std::string built = "none";
        CDepotTreeCtrl::SetContextMenuHook([&](wxMenu& menu, const wxPoint&)
                                           { built = Describe(menu); });
        wxPoint screen = wxDefaultPosition;
        if (item.IsOk())
        {
            wxRect r;
            Tree().GetBoundingRect(item, r, true);
            screen = Tree().ClientToScreen(r.GetPosition() + wxPoint(4, r.height / 2));
        }
        else
            screen = Tree().ClientToScreen(wxPoint(5, Tree().GetClientSize().y - 5));
        wxContextMenuEvent e(wxEVT_CONTEXT_MENU, Tree().GetId(), screen);
        e.SetEventObject(&Tree());
        Tree().GetEventHandler()->ProcessEvent(e);
        CDepotTreeCtrl::SetContextMenuHook(nullptr);
        return built;
    }
};

// The commands the table looks at.
const std::vector<uint32_t> kProbed = {ID_FILE_GET_LATEST,
                                       ID_FILE_SYNC_CUSTOM,
                                       ID_FILE_FORCE_SYNC_HEAD,
                                       ID_FILE_SYNC_REMOVE,
                                       ID_FILE_OPEN_FOR_EDIT,
                                       ID_FILE_DELETE,
                                       ID_FILE_REVERT,
                                       ID_FILE_LOCK,
                                       ID_FILE_UNLOCK,
                                       ID_FILE_RECOVER_DELETED,
                                       ID_DEPOT_DELETE_LOCAL_FILES,
                                       ID_FILE_DIFF_HAVE,
                                       ID_DEPOT_DIFF_TWO,
                                       ID_FILE_HISTORY,
                                       ID_DEPOT_INTEGRATE_SPECS,
                                       ID_DEPOT_RENAME_MOVE,
                                       ID_PENDING_SUBMIT_SELECTED,
                                       ID_STATUS_FIND_IN_PENDING,
                                       ID_FILE_VIEW,
                                       ID_FILE_OPEN_IN_EDITOR,
                                       ID_DEPOT_COPY_CLIENT_PATHS,
                                       ID_EDIT_SELECT_ALL,
                                       ID_DEPOT_FIND_UNDER_FOLDER,
                                       ID_FRAME_EXPLORER,
                                       ID_DEPOT_FORWARD_USERS,
                                       ID_DEPOT_FILTER_CLEAR};

// The sync submenu with all its entries.
const std::string kSyncMenu = R"([&Get Revisions
  32788 Get &Latest Revision
  32789 &Preview Get Latest Revision
  32894 Get &Revision...
  32896 &Force Get of Have Revisions
  456 Force Get of &Head Revisions
]
)";
} // namespace

TEST_F(CommandsFixture, UpdateRulesOverATableOfSelections)
{
    // 32788 sync, 32894 custom sync, 456 force head, 32790 remove, 32785
    // edit, 32786 delete, 32787 revert, 32791 lock, 32792 unlock, 32991
    // recover, 33078 delete local, 404 diff, 33088 diff two, 413
    // history, 32957 integrate, 33084 rename, 32806 submit, 33079 show
    // in pending, 32888 view, 32929 editor, 32990 copy client paths,
    // 57642 select siblings, 33045 find in folder, 33009 file manager,
    // 33036 users, 33039 clear filter.
    struct Case
    {
        const char* what;
        std::vector<wxString> selection;
        const char* enabled;
        std::map<uint32_t, uint32_t> texts = {};
    };
    const wxString s = "//depot/states/";
    const Case depotCases[] = {
        {"synced",
         {s + "synced.txt"},
         "32894 456 32790 32785 32786 404 33088 413 32957 33084 32888 32929 32990 57642 "
         "33009 33036",
         {{ID_FILE_OPEN_FOR_EDIT, IDS_DEPOTCMD_OPEN_FOR_EDIT_BAR},
          {ID_STATUS_FIND_IN_PENDING, IDS_DEPOTCMD_FIND_IN_PENDING}}},
        {"out of date",
         {s + "out-of-date.txt"},
         "32788 32894 456 32790 32785 32786 404 33088 413 "
         "32957 33084 32888 32929 32990 57642 33009 33036"},
        {"opened here",
         {s + "edit.txt"},
         "32894 456 32787 32791 404 33088 413 32957 33084 32806 33079 32888 32929 32990 57642 "
         "33009 33036"},
        {"locked here",
         {s + "edit-locked.txt"},
         "32894 456 32787 32792 404 33088 413 32957 33084 32806 33079 32888 32929 32990 57642 "
         "33009 33036"},
        {"opened for delete",
         {s + "delete.txt"},
         "32894 456 32787 32791 404 33088 413 32957 33084 32806 33079 32888 32929 32990 57642 "
         "33009 33036"},
        // Opened for integrate: open for edit stays on.
        {"opened for integrate",
         {s + "integrate.txt"},
         "32894 456 32785 32787 32791 404 33088 413 32957 33084 32806 33079 32888 32929 32990 "
         "57642 33009 33036"},
        {"locked by another",
         {s + "other-locked.txt"},
         "32894 456 32790 32785 32786 404 33088 413 32957 33084 33079 32888 32929 32990 57642 "
         "33009 33036"},
        // Opened exclusively elsewhere: neither to edit nor for the editor.
        {"exclusive elsewhere",
         {s + "exclusive.bin"},
         "32894 456 32790 404 33088 413 32957 33084 33079 32888 32990 57642 33009 33036"},
        {"deleted, synced",
         {s + "deleted-synced.txt"},
         "32788 32894 456 32790 32785 32786 32991 404 33088 413 32957 33084 32888 32929 32990 "
         "57642 33009 33036"},
        // Never synced: no view, no editor, no diff; a sync or recover may.
        {"deleted, unsynced",
         {s + "deleted-unsynced.txt"},
         "32788 32894 456 32991 33088 413 32957 33084 32990 57642 33009 33036"},
        {"remote depot",
         {"//remote/lib/remote.c"},
         "32894 456 32790 404 33088 413 32957 32888 32929 32990 57642 33009 33036"},
        {"a folder",
         {s},
         "32788 32894 456 32790 32785 32786 32791 32792 33088 32957 33084 32990 57642 33045 "
         "33009 33036"},
        {"two folders",
         {s, "//depot/source/"},
         "32788 32894 456 32790 32785 32786 32791 32792 33088 32957 33084 32990 57642 33036"},
        // A file and a folder: no diff of two.
        {"a file and a folder",
         {s + "synced.txt", "//depot/source/"},
         "32788 32894 456 32790 32785 32786 32791 32792 32957 33084 32990 33036"},
        {"nothing", {}, ""},
    };
    auto run = [&](const Case& c)
    {
        SCOPED_TRACE(c.what);
        Select(c.selection);
        EXPECT_EQ(EnabledOf(kProbed), c.enabled);
        for (const auto& [id, text] : c.texts)
            EXPECT_EQ(Ask(id).GetText(), LoadStringResource(text)) << id;
    };
    for (const Case& c : depotCases)
        run(c);

    // Busy: only what needs no server stays.
    Select({s + "synced.txt"});
    app.m_ServerState.SetBusyFlag(true);
    EXPECT_EQ(EnabledOf(kProbed), "32990 57642 33009");
    app.m_ServerState.SetBusyFlag(false);

    // Filtered: a folder offers no sync, edit, delete, lock or integrate.
    Select({s});
    Tree().UseAsFilter({L"//depot/states/synced.txt"}, CDepotTreeCtrl::kFilterSpecList);
    app.m_IdlePass++;
    EXPECT_EQ(EnabledOf(kProbed), "33088 32990 57642 33045 33009 33036 33039");
    Tree().ClearFilter(false);

    // The local view with the files the depot lacks.
    SwitchMode(ID_VIEW_DEPOT_FILES);
    const wxString l = "@/depot/states/";
    const Case localCases[] = {
        {"local only",
         {l + "local-only.txt"},
         "32785 33078 33088 32957 32888 32929 32990 57642 33009",
         {{ID_FILE_OPEN_FOR_EDIT, IDS_DEPOTCMD_MARK_FOR_ADD},
          {ID_FILE_ADD_OR_EDIT, IDS_DEPOTCMD_MARK_FOR_ADD}}},
        {"local only and synced",
         {l + "local-only.txt", l + "synced.txt"},
         "32894 456 32790 32785 32786 33088 32957 33084 32990 57642 33009",
         {{ID_FILE_OPEN_FOR_EDIT, IDS_DEPOTCMD_EDIT_OR_ADD_BAR}}},
        {"opened for add",
         {l + "add.txt"},
         "32787 32791 404 33088 32957 32806 33079 32888 32929 32990 57642 33009"},
    };
    for (const Case& c : localCases)
        run(c);
    // Not in view mode 3's sense of the depot: the users entry is off.
    Select({l + "synced.txt"});
    EXPECT_FALSE(Ask(ID_DEPOT_FORWARD_USERS).GetEnabled());
}

TEST_F(CommandsFixture, ContextMenuHoldsTheEntriesOfTheSelection)
{
    const wxString s = "//depot/states/";
    struct Case
    {
        const char* what;
        std::vector<wxString> selection; // before the click
        wxString clicked;                // empty: no item under the point
        std::string menu;
    };
    const Case cases[] = {
        // Out of date and unopened: the head revision is the one to view.
        {"a file", {}, s + "out-of-date.txt", kSyncMenu + R"(-
32785 Open for &Edit
[I&ntegrate
  32957 &Integrate...
  32954 Integrate Using &Branch...
]
33084 Re&name/Move...
32786 Mark for &Delete
32790 Remove from &Workspace
-
404 Di&ff Workspace File Against Have Revision
33088 Diff T&wo Files...
[&View Head Revision With
  32888 View with the &Associated Program
  32887 &Browse for a Viewer...
  33047 Re&move a Viewer...~
  -
  398 &Annotate
  399 Annotate A&ll Revisions
  445 Annotate with &Changelists
  446 Annotate All Revisions with C&hangelists
]
[&Open for Edit With
  32929 Edit with the &Associated Program
  33015 &Browse for an Editor...
  33046 Re&move an Editor...~
]
32923 File &Information
413 Revision &History
-
33053 Add &Bookmark...
33009 Open File &Manager
33022 Open &Terminal
)"},
        {"two folders", {s, "//depot/source/"}, s, kSyncMenu + R"(-
32785 Open for &Edit
[I&ntegrate
  32957 &Integrate...
  32954 Integrate Using &Branch...
]
33084 Re&name/Move...
32786 Mark for &Delete
32790 Remove from &Workspace
32791 &Lock
32792 &Unlock
-
33088 Diff T&wo Folders...
)"},
        // Nothing under the point: only the user's tools (none here).
        {"no target", {s + "synced.txt"}, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Select(c.selection);
        EXPECT_EQ(MenuAt(c.clicked.empty() ? wxTreeItemId() : At(c.clicked)), c.menu);
    }
    // The clicked item outside the selection becomes the selection.
    Select({s + "synced.txt", s + "edit.txt"});
    MenuAt(At(s + "out-of-date.txt"));
    ASSERT_EQ(Tree().GetSelectedCount(), 1);
    EXPECT_EQ(Tree().GetSelectedItem(0), At(s + "out-of-date.txt"));
}

TEST_F(CommandsFixture, ContextMenuOfLocalViewsEmptyFolderAndLocalOnlyFile)
{
    std::filesystem::create_directories(root + "/depot/states/empty-folder");
    SwitchMode(ID_VIEW_DEPOT_FILES);
    const wxString l = "@/depot/states/";
    const wxTreeItemId empty = EmptyFolder(l);
    ASSERT_TRUE(empty.IsOk());
    // No add files in view mode 3; the sync submenu of the local views.
    EXPECT_EQ(MenuAt(empty), kSyncMenu + R"(-
33024 Show &Deleted Depot Files
)");
    // Add, not edit; deleting from the disk; nothing that asks the depot.
    EXPECT_EQ(MenuAt(At(l + "local-only.txt")), R"(32794 Mark for &Add
-
33078 Delete Local Files from &Disk...
-
[&View With
  32888 View with the &Associated Program
  32887 &Browse for a Viewer...
  33047 Re&move a Viewer...~
  -
  398 &Annotate~
  399 Annotate A&ll Revisions~
  445 Annotate with &Changelists~
  446 Annotate All Revisions with C&hangelists~
]
[&Open for Edit With
  32929 Edit with the &Associated Program
  33015 &Browse for an Editor...
  33046 Re&move an Editor...~
]
32923 File &Information
-
33053 Add &Bookmark...
33009 Open File &Manager
33022 Open &Terminal
)");
}

TEST_F(CommandsFixture, ContextMenuCommandReachesTheTreeThroughTheMainWindow)
{
    Select({"//depot/states/out-of-date.txt"});
    CDepotTreeCtrl::SetContextMenuHook(
        [&](wxMenu& menu, const wxPoint&)
        {
            // What a pick in the tracked menu sends its owner.
            wxCommandEvent pick(wxEVT_MENU, ToWx(ID_FILE_SYNC_PREVIEW));
            pick.SetEventObject(&menu);
            frame->GetEventHandler()->ProcessEvent(pick);
        });
    wxContextMenuEvent e(wxEVT_CONTEXT_MENU, Tree().GetId(), wxDefaultPosition);
    Tree().GetEventHandler()->ProcessEvent(e);
    EXPECT_TRUE(PumpUntil([&] { return CountCommands("sync") > 0; }, 10000));
    EXPECT_FALSE(Tree().IsContextMenuActive());
}

TEST_F(CommandsFixture, RealPopupOfAFileAndOfAnEmptyFolder)
{
    std::filesystem::create_directories(root + "/depot/states/empty-folder");
    Resize(1000, 700);
    SwitchMode(ID_VIEW_DEPOT_LOCAL);
    const wxString l = "@/depot/states/";
    const wxTreeItemId empty = EmptyFolder(l);
    const std::pair<wxTreeItemId, const char*> shots[] = {
        {At(l + "edit.txt"), "depot-context-menu-file.png"},
        {empty, "depot-context-menu-empty-folder.png"}};
    for (const auto& [item, name] : shots)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(item.IsOk());
        Tree().wxTreeCtrl::EnsureVisible(item);
        EXPECT_TRUE(PumpPending()) << "the scroll handled";
        wxRect r;
        Tree().GetBoundingRect(item, r, true);
        const wxPoint screen = Tree().ClientToScreen(r.GetPosition() + wxPoint(8, r.height / 2));
        int ticks = 0;
        bool active = false;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       // Runs inside the menu's own loop.
                       if (++ticks != 4) return;
                       active = Tree().IsContextMenuActive();
                       SaveScreenshot(name);
                       wxUIActionSimulator keys;
                       keys.Char(WXK_ESCAPE);
                   });
        timer.Start(150);
        wxContextMenuEvent e(wxEVT_CONTEXT_MENU, Tree().GetId(), screen);
        e.SetEventObject(&Tree());
        Tree().GetEventHandler()->ProcessEvent(e);
        ASSERT_TRUE(PumpUntil([&] { return ticks >= 4; }));
        timer.Stop();
        EXPECT_TRUE(active);
        EXPECT_FALSE(Tree().IsContextMenuActive());
    }
}

TEST_F(CommandsFixture, ForwardedCommandsGoToTheLinkedPaneWithTheirTextsAndRules)
{
    CDepotTreeCtrl& tree = Tree();
    ASSERT_NE(tree.m_hUserWnd, nullptr);
    ASSERT_NE(tree.m_hDeltaWnd, nullptr);
    std::vector<std::pair<wxWindow*, uint32_t>> received;
    for (wxWindow* pane : {tree.m_hUserWnd, tree.m_hClientWnd, tree.m_hLabelWnd, tree.m_hJobWnd})
        pane->Bind(wxEVT_MENU, [&received, pane](wxCommandEvent& e)
                   { received.emplace_back(pane, FromWx(e.GetId())); });
    Select({"//depot/states/synced.txt"});
    EXPECT_EQ(Ask(ID_DEPOT_FORWARD_USERS).GetText(),
              guiplatform::FormatStringResource(IDS_DEPOTCMD_FORWARD_USERS, {"alice"}));
    EXPECT_EQ(Ask(ID_DEPOT_FORWARD_CLIENTS).GetText(),
              guiplatform::FormatStringResource(IDS_DEPOTCMD_FORWARD_CLIENTS, {"ws"}));
    // The pending pane is the one shown: its texts, its own answer.
    EXPECT_EQ(Ask(ID_PANE_FILTER_C).GetText(), LoadStringResource(IDS_DEPOTCMD_FILTER_PENDING));
    app.m_Settings.m_EnablePendingChgsOtherClients = 1;
    app.m_Settings.m_FilterPendChgsByMyClient = 1;
    EXPECT_TRUE(Ask(ID_PANE_FILTER_CLEAR_C).GetEnabled());
    app.m_Settings.m_FilterPendChgsByMyClient = 0;
    EXPECT_FALSE(Ask(ID_PANE_FILTER_CLEAR_C).GetEnabled());

    // Picked from the menu bar: each reaches its pane's control once.
    for (uint32_t id : {ID_DEPOT_FORWARD_USERS, ID_DEPOT_FORWARD_CLIENTS, ID_PANE_FILTER_D,
                        ID_DEPOT_FORWARD_JOBS})
    {
        wxCommandEvent pick(wxEVT_MENU, ToWx(id));
        pick.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(pick);
    }
    const std::vector<std::pair<wxWindow*, uint32_t>> expected = {
        {tree.m_hUserWnd, ID_DEPOT_FORWARD_USERS},
        {tree.m_hClientWnd, ID_DEPOT_FORWARD_CLIENTS},
        {tree.m_hLabelWnd, ID_PANE_FILTER_D},
        {tree.m_hJobWnd, ID_DEPOT_FORWARD_JOBS}};
    EXPECT_EQ(received, expected);
}

TEST_F(DepotPaneFixture, MenuKeyOnADemoFileOpensTheMenuWithSubmenusAndTools)
{
    StartDemoServer();
    OpenConnected();
    wxString error;
    frame->ImportToolsFile(QUORL_SOURCE_DIR "/tests/server/demo-tools.txt", error);
    ASSERT_TRUE(error.empty()) << error;
    CDepotTreeCtrl& tree = Tree();
    const wxTreeItemId src =
        OpenFolder(Child(OpenFolder(Child(tree.GetRootItem(), "//depot")), " src"));
    const wxTreeItemId mainC = Child(src, "main.c");
    ASSERT_TRUE(mainC.IsOk());
    tree.UnselectAll();
    tree.SetSelectState(mainC, true);
    tree.SetFocus();
    PumpUntil([&] { return tree.HasFocus(); }, 2000);
    std::vector<std::string> labels;
    CDepotTreeCtrl::SetContextMenuHook(
        [&](wxMenu& menu, const wxPoint&)
        {
            for (wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator())
                    labels.push_back((item->IsSubMenu() ? "[" : "") +
                                     item->GetItemLabelText().ToStdString());
        });
    // The workspace has main.c open in a changelist of its own, and bob
    // has it open too: it shows in the pending changelists and offers its
    // editors. The per-file tool is offered for the file.
    wxUIActionSimulator keys;
    keys.Char(WXK_MENU);
    EXPECT_TRUE(PumpUntil([&] { return !labels.empty(); }, 3000));
    CDepotTreeCtrl::SetContextMenuHook(nullptr);
    for (const char* wanted :
         {"[Get Revisions", "[Integrate", "[View With", "[Edit With", "Show in Pending Changelists",
          "Revision History", "Count Bytes Per File"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), wanted), labels.end())
            << wanted << " in " << testing::PrintToString(labels);
}

TEST_F(CommandsFixture, IntegrateUsingABranchNeedsABranchList)
{
    // The branches pane's list answers the request for a branch.
    Select({"//depot/states/synced.txt"});
    EXPECT_TRUE(Ask(ID_DEPOT_INTEGRATE_SPECS).GetEnabled());
    EXPECT_TRUE(Ask(ID_DEPOT_INTEGRATE_BRANCH).GetEnabled());

    // Without a list there nothing would answer it.
    auto* other = new wxPanel(frame);
    wxWindow* branches = Tree().m_hBranchWnd;
    Tree().m_hBranchWnd = other;
    app.m_IdlePass++;
    EXPECT_FALSE(Ask(ID_DEPOT_INTEGRATE_BRANCH).GetEnabled());
    Tree().m_hBranchWnd = branches;
    app.m_IdlePass++;
    other->Destroy();
}
