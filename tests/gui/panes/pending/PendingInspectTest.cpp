// The pending pane's file inspection against the test server: when the
// diff, file information, history, annotation, viewing and the file
// manager are offered, what each sends or starts, the diff's report,
// and the double click by its setting.
#include "CCmd_History.h"
#include "CQxFrameDialogs.h"
#include "CQxLivePaneOperations.h"
#include "CQxPaneView.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "UserProgram.h"

#include "PendingFixture.h"

#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <set>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

namespace
{
// Records the windows the replies open instead of showing them.
struct RecordingDialogs : CQxFrameDialogs
{
    using CQxFrameDialogs::CQxFrameDialogs;
    wxWindow* OpenFileInfoWindow(wxWindow*, const FileInfo& info) override
    {
        infos.push_back(info);
        return nullptr;
    }
    bool OpenDepotHistory(wxWindow*, const DepotHistory& setup,
                          std::unique_ptr<CCmd_History>&) override
    {
        histories.push_back(setup);
        return false;
    }
    std::vector<FileInfo> infos;
    std::vector<DepotHistory> histories;
};

struct Inspect : PendingFixture
{
    void TearDown() override
    {
        platform::SetUserProgramHooks();
        PendingFixture::TearDown();
    }
    // The window with recording dialogs, the workspace's a.txt unchanged
    // and b.txt edited, the tree loaded.
    void Start(int level = 19)
    {
        Open();
        auto recording = std::make_unique<RecordingDialogs>(*frame);
        dialogs = recording.get();
        frame->SetFrameDialogs(std::move(recording));
        platform::SetUserProgramHooks({[this](const platform::UserProgram& p)
                                       {
                                           started.push_back(p);
                                           return 0;
                                       },
                                       [](const std::vector<std::string>&)
                                       { return std::string(); }});
        std::filesystem::create_directories(home + "/ws");
        // The server's digest of an opened file is its latest revision's.
        std::ofstream(home + "/ws/a.txt") << "a2\n";
        std::ofstream(home + "/ws/b.txt") << "b edited\n";
        StartServer(level);
        app.m_Settings.SetDiffApp(L"true");
        Reload();
        ASSERT_TRUE(Settle());
    }
    bool Settle()
    {
        return PumpUntil(
            [&]
            {
                return CQxCommandRunner::Get().Running() == 0 && !app.m_ServerState.IsBusy() &&
                       LockFree() && NoEventsPending();
            },
            20000);
    }
    void Command(uint32_t id)
    {
        wxCommandEvent event(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
        Tree()->GetEventHandler()->ProcessEvent(event);
    }
    void Select(const wxTreeItemId& item, bool settle = true)
    {
        Tree()->UnselectAll();
        Tree()->SetSelectState(item, true);
        Tree()->Logic().m_hAnchor = Tree()->ToItem(item);
        // A changelist coming into view loads its fixes, which keeps the
        // server busy for a moment: the tests look at the quiet state.
        if (settle)
        {
            EXPECT_TRUE(Settle()) << "what the selection shows has loaded";
        }
    }
    bool Enabled(uint32_t id, wxString* text = nullptr)
    {
        wxUpdateUIEvent e(guiplatform::CommandIds::ToWx(id));
        e.SetEventObject(Tree());
        Tree()->GetEventHandler()->ProcessEvent(e);
        if (text) *text = e.GetText();
        return e.GetSetEnabled() && e.GetEnabled();
    }
    bool StatusHas(const wxString& text)
    {
        CStatusView* status = frame->GetStatusPane();
        for (int i = 0; i < status->GetRowCount(); ++i)
            if (status->GetRowText(i).find(text.ToStdWstring()) != std::wstring::npos) return true;
        return false;
    }
    int CountNamed(const std::string& name)
    {
        int n = 0;
        for (const auto& c : Sent())
            n += !c.empty() && c[0] == name;
        return n;
    }
    std::vector<std::string> LastNamed(const std::string& name)
    {
        std::vector<std::string> last;
        for (const auto& c : Sent())
            if (!c.empty() && c[0] == name) last = c;
        return last;
    }
    wxTreeItemId File(const wchar_t* path) { return Tree()->FindFileItem(path); }
    // Every item of the item's context menu, its submenus' too, with its text.
    std::map<int, wxString> MenuOf(const wxTreeItemId& item, bool settle = true)
    {
        std::map<int, wxString> shown;
        std::function<void(wxMenu&)> walk = [&](wxMenu& m)
        {
            for (wxMenuItem* i : m.GetMenuItems())
            {
                shown[i->GetId()] = i->GetItemLabel();
                if (i->GetSubMenu()) walk(*i->GetSubMenu());
            }
        };
        CDeltaTreeCtrl::SetContextMenuHook([&](wxMenu& menu, const wxPoint&) { walk(menu); });
        Select(item, settle);
        Tree()->ShowContextMenu(wxDefaultPosition);
        CDeltaTreeCtrl::SetContextMenuHook(nullptr);
        return shown;
    }
    static bool Has(const std::map<int, wxString>& menu, uint32_t id)
    {
        return menu.count(guiplatform::CommandIds::ToWx(id)) > 0;
    }

    RecordingDialogs* dialogs = nullptr;
    std::vector<platform::UserProgram> started;
};

constexpr uint32_t kAnnotate[] = {ID_DEPOT_ANNOTATE, ID_DEPOT_ANNOTATE_ALL,
                                  ID_DEPOT_ANNOTATE_CHANGES, ID_DEPOT_ANNOTATE_ALL_CHANGES};
} // namespace

TEST_F(Inspect, TheInspectionsAreOfferedByWhatIsSelected)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    const uint32_t ids[] = {
        ID_FILE_DIFF_HAVE,      ID_DEPOT_FILE_INFO,     ID_FILE_HISTORY,   ID_DEPOT_ANNOTATE,
        ID_FILE_VIEW,           ID_FILE_OPEN_IN_EDITOR, ID_FRAME_EXPLORER, ID_FRAME_COMMAND_PROMPT,
        ID_STATUS_FIND_IN_DEPOT};
    struct Row
    {
        const char* what;
        wxTreeItemId item;
        std::vector<bool> enabled; // in the order of ids
    } rows[] = {
        {"the default changelist, with files", tree->m_DefaultItem, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"an empty changelist", tree->FindChangeItem(15), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"an own edited file", File(L"//depot/b.txt"), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"an own file opened for add", File(L"//depot/new.txt"), {1, 0, 0, 0, 1, 1, 1, 1, 1}},
        {"another user's file here", File(L"//depot/c.txt"), {0, 1, 1, 1, 0, 0, 0, 0, 1}},
        {"the own root", tree->m_MyRoot, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.item.IsOk());
        // The own changelists' fixes load as they are first shown.
        ASSERT_TRUE(Settle());
        Select(row.item);
        for (size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(Enabled(ids[i]), row.enabled[i]) << ids[i];
    }
    // The diff's text counts what it compares.
    wxString text;
    Select(File(L"//depot/b.txt"));
    Enabled(ID_FILE_DIFF_HAVE, &text);
    EXPECT_EQ(text, LoadStringResource(IDS_PENDING_MENU_DIFF_FILE));
    Select(tree->m_DefaultItem);
    Enabled(ID_FILE_DIFF_HAVE, &text);
    EXPECT_EQ(text, LoadStringResource(IDS_PENDING_MENU_DIFF_FILES));
    // A recent viewer's slot is offered only while it holds a program.
    Select(File(L"//depot/b.txt"));
    EXPECT_FALSE(Enabled(ID_DEPOT_EDIT_RECENT_0));
    app.m_Settings.AddRecentViewer(L"myeditor");
    EXPECT_TRUE(Enabled(ID_DEPOT_EDIT_RECENT_0));

    // Nothing runs against a busy server; the file manager needs none.
    int key = 0;
    ASSERT_TRUE(app.GetServerLock(key));
    for (uint32_t id :
         {ID_FILE_DIFF_HAVE, ID_DEPOT_FILE_INFO, ID_FILE_HISTORY, ID_DEPOT_ANNOTATE, ID_FILE_VIEW})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(ID_FRAME_EXPLORER));
    app.ReleaseServerLock(key);
}

TEST_F(Inspect, AnOwnFilesMenuOffersItsProgramsInformationAndFolder)
{
    Start();
    app.m_Settings.AddRecentViewer(L"myeditor");
    const auto own = MenuOf(File(L"//depot/b.txt"));
    for (uint32_t id :
         {ID_FILE_DIFF_HAVE, ID_DEPOT_FILE_INFO, ID_FILE_HISTORY, ID_FILE_OPEN_IN_EDITOR,
          ID_DEPOT_EDIT_RECENT_0, ID_DEPOT_EDIT_BROWSE, ID_FRAME_EXPLORER, ID_FRAME_COMMAND_PROMPT})
        EXPECT_TRUE(Has(own, id)) << id;
    for (uint32_t id : kAnnotate)
        EXPECT_TRUE(Has(own, id)) << id;
    ASSERT_TRUE(Has(own, ID_DEPOT_EDIT_RECENT_0));
    EXPECT_EQ(own.at(guiplatform::CommandIds::ToWx(ID_DEPOT_EDIT_RECENT_0)), "&myeditor");
    // The view submenu is for integrated files only; no unused slot shows.
    EXPECT_FALSE(Has(own, ID_FILE_VIEW));
    EXPECT_FALSE(Has(own, ID_DEPOT_EDIT_RECENT_0 + 1));
    // Another user's file: its information and history only.
    const auto other = MenuOf(File(L"//depot/c.txt"));
    EXPECT_TRUE(Has(other, ID_DEPOT_FILE_INFO));
    EXPECT_TRUE(Has(other, ID_FILE_HISTORY));
    for (uint32_t id : {ID_FILE_DIFF_HAVE, ID_FILE_OPEN_IN_EDITOR, ID_FRAME_EXPLORER})
        EXPECT_FALSE(Has(other, id)) << id;
    // A changelist with files offers the diff of them all.
    EXPECT_TRUE(Has(MenuOf(Tree()->m_DefaultItem), ID_FILE_DIFF_HAVE));
    // While busy no submenu at all.
    int key = 0;
    ASSERT_TRUE(app.GetServerLock(key));
    const auto busy = MenuOf(File(L"//depot/b.txt"), false);
    app.ReleaseServerLock(key);
    EXPECT_FALSE(Has(busy, ID_FILE_OPEN_IN_EDITOR));
    EXPECT_FALSE(Has(busy, ID_DEPOT_ANNOTATE));
}

TEST_F(Inspect, BelowLevel14NothingIsAnnotated)
{
    Start(13);
    Select(File(L"//depot/b.txt"));
    const auto menu = MenuOf(File(L"//depot/b.txt"));
    for (uint32_t id : kAnnotate)
    {
        EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_FALSE(Has(menu, id)) << id;
    }
    EXPECT_TRUE(Has(menu, ID_DEPOT_FILE_INFO));
}

TEST_F(Inspect, TheDiffComparesOnlyChangedFilesAndTellsWhatItLeftOut)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    // Change 12's one file is as the depot has it: nothing to compare.
    const wxTreeItemId twelve = tree->FindChangeItem(12);
    Select(twelve);
    Command(ID_FILE_DIFF_HAVE);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(CountNamed("diff"), 0);
    EXPECT_TRUE(StatusHas(LoadStringResource(IDS_DIFF_NOTHING_SHOWN)));
    ASSERT_EQ(tree->GetSelectedCount(), 1);
    EXPECT_EQ(tree->GetSelectedItem(0), twelve);

    // The default changelist: the edited file, not the one opened for add.
    Select(tree->m_DefaultItem);
    Command(ID_FILE_DIFF_HAVE);
    ASSERT_TRUE(PumpUntil([&] { return CountNamed("diff") == 1; }, 10000));
    ASSERT_TRUE(Settle());
    const std::vector<std::string> diff = LastNamed("diff");
    EXPECT_EQ(diff.back(), "//depot/b.txt");
    EXPECT_EQ(std::count(diff.begin(), diff.end(), "//depot/new.txt"), 0);
    EXPECT_EQ(tree->GetSelectedItem(0), tree->m_DefaultItem) << "the changelist selected again";

    // A file opened for add alone has nothing to compare, and says so.
    Select(File(L"//depot/new.txt"));
    Command(ID_FILE_DIFF_HAVE);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(CountNamed("diff"), 1);
    EXPECT_TRUE(StatusHas(LoadStringResource(IDS_PENDING_DIFF_ADDS_LEFT_OUT)));

    // More files than "WarnLimitDiff" are asked about first; No runs nothing.
    app.m_Settings.SetWarnLimitDiff(L"0");
    guiplatform::SetMessageBoxHook(
        [this](const wxString& text, const wxString&, unsigned)
        {
            boxes.push_back(text.ToStdWstring());
            return int(guiplatform::IDNO);
        });
    Select(File(L"//depot/b.txt"));
    Command(ID_FILE_DIFF_HAVE);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(CountNamed("diff"), 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), FormatStringResource(IDS_PENDING_DIFF_MANY_QUESTION, {"1"}));
}

TEST_F(Inspect, InformationHistoryAndAnnotationReachTheirWindows)
{
    Start();
    Select(File(L"//depot/b.txt"));
    Command(ID_DEPOT_FILE_INFO);
    ASSERT_TRUE(PumpUntil([&] { return dialogs->infos.size() == 1; }, 10000));
    ASSERT_TRUE(Settle()) << "the lock given back";
    EXPECT_EQ(dialogs->infos[0].depotPath, L"//depot/b.txt");
    EXPECT_FALSE(dialogs->infos[0].openers.empty());
    EXPECT_EQ(LastNamed("opened"), (std::vector<std::string>{"opened", "-a", "//depot/b.txt"}));

    // Another user's file has its information too.
    Select(File(L"//depot/c.txt"));
    Command(ID_FILE_HISTORY);
    ASSERT_TRUE(PumpUntil([&] { return dialogs->histories.size() == 1; }, 10000));
    EXPECT_EQ(dialogs->histories[0].spec, L"//depot/c.txt");
    EXPECT_EQ(dialogs->histories[0].startRev, -1);

    // The annotation goes to the depot pane, which shows the copy.
    Select(File(L"//depot/b.txt"));
    Command(ID_DEPOT_ANNOTATE_ALL_CHANGES);
    ASSERT_TRUE(PumpUntil([&] { return CountNamed("annotate") == 1; }, 10000));
    ASSERT_TRUE(Settle());
    const std::vector<std::string> annotate = LastNamed("annotate");
    EXPECT_EQ(std::count(annotate.begin(), annotate.end(), "-a"), 1);
    EXPECT_EQ(std::count(annotate.begin(), annotate.end(), "-c"), 1);
    EXPECT_EQ(annotate.back().rfind("//depot/b.txt", 0), 0u) << annotate.back();
}

TEST_F(Inspect, ADoubleClickDoesWhatItsSettingSays)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    const wxTreeItemId file = File(L"//depot/b.txt");
    tree->wxTreeCtrl::EnsureVisible(file);
    ASSERT_TRUE(PumpPending());
    wxRect r;
    ASSERT_TRUE(tree->GetBoundingRect(file, r, true));
    const wxPoint at = tree->ClientToScreen(r.GetPosition() + wxPoint(4, r.height / 2));
    wxUIActionSimulator sim;
    const auto doubleClick = [&](int modifier)
    {
        tree->SetFocus();
        sim.MouseMove(at);
        ASSERT_TRUE(PumpPending());
        if (modifier) sim.KeyDown(modifier);
        sim.MouseDblClick();
        if (modifier) sim.KeyUp(modifier);
        ASSERT_TRUE(PumpPending());
    };
    struct Row
    {
        int option;
        std::function<bool()> done;
    } rows[] = {
        {5, [&] { return CountNamed("diff") == 1; }},
        {6, [&] { return dialogs->infos.size() == 1; }},
        {7, [&] { return dialogs->histories.size() == 1; }},
        // Any other value opens the workspace file with its program.
        {0, [&] { return !started.empty() && started.back().argv.back() == home + "/ws/b.txt"; }},
    };
    // The first by a double click, the others by Enter (a second double
    // click at once would be the toolkit's triple click).
    bool first = true;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.option);
        app.m_Settings.SetDoubleClickOption(row.option);
        if (first)
            doubleClick(0);
        else
        {
            tree->SetFocus();
            sim.Char(WXK_RETURN);
        }
        first = false;
        EXPECT_TRUE(PumpUntil(row.done, 10000));
        ASSERT_TRUE(Settle());
    }
    // With Ctrl held it is the control's double click only.
    app.m_Settings.SetDoubleClickOption(5);
    doubleClick(WXK_CONTROL);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(CountNamed("diff"), 1);
}

TEST_F(Inspect, TheFileManagerAndTheTerminalOpenAtTheFilesFolder)
{
    Start();
    setenv("SHELL", "/bin/sh", 1);
    Select(File(L"//depot/b.txt"));
    Command(ID_FRAME_EXPLORER);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv.back(), home + "/ws") << "the folder, never the file";
    Command(ID_FRAME_COMMAND_PROMPT);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_FALSE(started[1].argv.empty());
    EXPECT_EQ(started[1].directory, home + "/ws");
}

TEST_F(Inspect, AFileIsFoundInTheNextOtherClientsChangelistThatHasItOpen)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    // c.txt: bob has it open here (change 16) and on bobws (change 20).
    wxTreeItemId here;
    for (const wxTreeItemId& item : {tree->FindChangeItem(16)})
    {
        tree->Expand(item);
        ASSERT_TRUE(Settle());
        wxTreeItemIdValue cookie;
        here = tree->GetFirstChild(item, cookie);
    }
    ASSERT_TRUE(here.IsOk() && tree->IsFileItem(here));
    Select(here);
    ASSERT_TRUE(Enabled(ID_STATUS_FIND_IN_PENDING));
    Command(ID_STATUS_FIND_IN_PENDING);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(tree->GetSelectedCount(), 1);
    const wxTreeItemId found = tree->GetSelectedItem(0);
    EXPECT_EQ(tree->GetItemParent(tree->GetItemParent(found)), tree->m_OtherRoot);
    EXPECT_EQ(tree->GetChangeNumber(tree->GetItemParent(found)), 20);
    EXPECT_TRUE(tree->m_FindPath.empty());

    // A file no other client has open is remembered for their next load.
    Select(File(L"//depot/b.txt"));
    EXPECT_FALSE(Enabled(ID_STATUS_FIND_IN_PENDING));
    tree->FindInOtherClients();
    EXPECT_EQ(tree->m_FindPath, L"//depot/b.txt");
}

TEST_F(Inspect, FindInTheDepotPaneSelectsTheFilesThere)
{
    Start();
    // The depot pane's own refresh, as the program has it.
    frame->SetPaneOperations(std::make_unique<CQxLivePaneOperations>(*frame));
    wxWindow* depot = static_cast<CQxPaneView*>(frame->GetDepotView())->GetContent();
    ASSERT_NE(depot, nullptr);
    auto depotSelection = [&]
    {
        std::vector<std::wstring> selected;
        bus->Send(guiplatform::WindowTarget::Attach(depot, *bus), WM_GET_DEPOT_SELECTION,
                  reinterpret_cast<uintptr_t>(&selected), 0);
        return selected;
    };
    // The depot pane loaded first, as at the program's start.
    frame->UpdateDepotView(false, 0);
    ASSERT_TRUE(PumpUntil([&] { return static_cast<wxTreeCtrl*>(depot)->GetCount() > 0; }, 20000));
    ASSERT_TRUE(Settle());
    Select(File(L"//depot/b.txt"));
    Command(ID_STATUS_FIND_IN_DEPOT);
    EXPECT_TRUE(PumpUntil([&] { return depotSelection().size() == 1; }, 20000));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(depotSelection(), (std::vector<std::wstring>{L"//depot/b.txt"}));
}

TEST_F(Inspect, TheChangelistsChangedOrUnchangedFilesBecomeTheSelection)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    auto selectedTexts = [&]
    {
        std::set<std::wstring> texts;
        for (int i = 0; i < tree->GetSelectedCount(); ++i)
            texts.insert(tree->GetItemText(tree->GetSelectedItem(i)).ToStdWstring());
        return texts;
    };
    auto selectedHas = [&](const wchar_t* path)
    {
        for (const std::wstring& t : selectedTexts())
            if (t.rfind(path, 0) == 0) return true;
        return false;
    };
    // The default changelist holds the edited b.txt and the added new.txt;
    // change 12 holds a.txt as the depot has it.
    Select(tree->m_DefaultItem);
    ASSERT_TRUE(Enabled(ID_PENDING_SELECT_CHANGED));
    Command(ID_PENDING_SELECT_CHANGED);
    EXPECT_EQ(selectedTexts().size(), 2u);
    EXPECT_TRUE(selectedHas(L"//depot/b.txt")) << "the edited file";
    EXPECT_TRUE(selectedHas(L"//depot/new.txt")) << "a file opened for add counts as changed";

    // From a file of the changelist as from the changelist itself.
    Select(File(L"//depot/a.txt"));
    ASSERT_TRUE(Enabled(ID_PENDING_SELECT_UNCHANGED));
    Command(ID_PENDING_SELECT_UNCHANGED);
    EXPECT_EQ(selectedTexts().size(), 1u);
    EXPECT_TRUE(selectedHas(L"//depot/a.txt"));

    // None to select: the changelist stays selected and the pane says so.
    const wxTreeItemId twelve = tree->FindChangeItem(12);
    Select(twelve);
    Command(ID_PENDING_SELECT_CHANGED);
    ASSERT_EQ(tree->GetSelectedCount(), 1);
    EXPECT_EQ(tree->GetSelectedItem(0), twelve);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0),
              LoadStringResource(IDS_PENDING_NO_CHANGED_FILES));

    // With nothing selected neither is offered.
    Select(tree->m_DefaultItem);
    EXPECT_TRUE(Enabled(ID_PENDING_SELECT_UNCHANGED));
    Tree()->UnselectAll();
    EXPECT_FALSE(Enabled(ID_PENDING_SELECT_CHANGED));
}

TEST_F(Inspect, BelowLevel19TheChangedFilesAreNotCompared)
{
    Start(18);
    Select(Tree()->m_DefaultItem);
    EXPECT_FALSE(Enabled(ID_PENDING_SELECT_CHANGED));
    EXPECT_FALSE(Enabled(ID_PENDING_SELECT_UNCHANGED));
}
