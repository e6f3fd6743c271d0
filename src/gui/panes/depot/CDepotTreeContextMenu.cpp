// CDepotTreeCtrl's context menu: built for the selection each time, with
// its sync, integrate, view and edit submenus, the short menu of a
// folder marked empty, and the user's tools. The main window owns the
// tracked menu, so its commands and update questions take the frame's
// road to the active pane, which the menu makes the depot pane first.
#include "CDepotTreeCtrl.h"

#include "CQxAppState.h"
#include "CQxMenu.h"
#include "CQxPaneView.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "SystemMetrics.h"

#include <wx/settings.h>

using guiplatform::LoadStringResource;
using guiplatform::CommandIds::ToWx;

namespace
{
// Used where the system has no frame width (GTK answers -1).
constexpr int kFrameWidthFallback = 4;

// One hook serves the whole process: the static is made on the first call, and both the setter and
// TrackContextMenu reach the same object through this reference. While it is empty, menus are
// tracked on screen.
std::function<void(wxMenu&, const wxPoint&)>& MenuHook()
{
    static std::function<void(wxMenu&, const wxPoint&)> hook;
    return hook;
}

wxString Text(uint32_t id)
{
    return LoadStringResource(id);
}

// A menu filled in order, with a separator that may be owed: it goes in
// before the next entry, never first and never twice.
class MenuFiller
{
public:
    // Keeps a reference only, so the menu has to outlive the filler.
    explicit MenuFiller(wxMenu& menu) : m_Menu(menu) {}
    // Pays the owed separator first. A group whose entries are all left out therefore leaves its
    // debt standing for the next entry that does go in.
    void Item(uint32_t id, const wxString& text, wxItemKind kind = wxITEM_NORMAL)
    {
        PayOwed();
        m_Menu.Append(ToWx(id), text, wxString(), kind);
    }
    // The menu takes ownership of the submenu here, so a caller must not delete it afterwards. The
    // returned item lets the caller disable the entry.
    wxMenuItem* Sub(wxMenu* sub, const wxString& text)
    {
        PayOwed();
        return m_Menu.AppendSubMenu(sub, text);
    }
    // Appends nothing to an empty menu or right after another separator, but settles the debt in
    // each case.
    void Separator()
    {
        const size_t n = m_Menu.GetMenuItemCount();
        if (n > 0 && !m_Menu.FindItemByPosition(n - 1)->IsSeparator()) m_Menu.AppendSeparator();
        m_bOwed = false;
    }
    // Only sets a flag, so two debts in a row, with no entry between them, end as one separator.
    void Owe() { m_bOwed = true; }
    void PayOwed()
    {
        if (m_bOwed) Separator();
    }
    bool Empty() const { return m_Menu.GetMenuItemCount() == 0; }

private:
    wxMenu& m_Menu;
    bool m_bOwed = false;
};
} // namespace

// Passing an empty function brings back normal tracking, since TrackContextMenu tests the hook
// each time.
void CDepotTreeCtrl::SetContextMenuHook(std::function<void(wxMenu&, const wxPoint&)> hook)
{
    MenuHook() = std::move(hook);
}

void CDepotTreeCtrl::OnContextMenu(wxContextMenuEvent& event)
{
    // wxWidgets gives wxDefaultPosition as the position when the menu was asked for from the
    // keyboard; ShowContextMenu chooses its branch by that value.
    ShowContextMenu(event.GetPosition());
}

// Settles the target and the selection first, then builds the menu from that selection, then
// tracks it. The order matters because the row tests ask the tree about what is selected at that
// moment. An item is not required: without one, only the host's tools can fill the menu.
void CDepotTreeCtrl::ShowContextMenu(const wxPoint& screen)
{
    m_ContextMenuPoint = screen;
    // The depot pane becomes the active one: the frame hands the menu's
    // commands and update questions to the active pane.
    if (CQxPaneView* view = GetPaneView(); view && CQxPaneView::GetActiveView() != view)
    {
        // Taking the focus may already switch the active view. If it did not, for instance because
        // the tree had the focus before, a child focus event is handed to the view directly;
        // ProcessEvent runs it at once, before the menu's update questions are asked.
        SetFocus();
        if (CQxPaneView::GetActiveView() != view)
        {
            wxChildFocusEvent focus(this);
            view->GetEventHandler()->ProcessEvent(focus);
        }
    }
    m_bLocatePending = false;

    wxTreeItemId item;
    wxPoint at = screen;
    if (screen == wxDefaultPosition)
    {
        // From the keyboard: the first selected item, the menu below it
        // while it is in view, else near the tree's corner.
        GetContextMenuTarget(item, at);
        // With the fallback width of 4 the menu opens 6 pixels in from the top left corner of the
        // tree's client area.
        int frameWidth = wxSystemSettings::GetMetric(wxSYS_FRAMESIZE_X);
        if (frameWidth < 0) frameWidth = kFrameWidthFallback;
        at = ClientToScreen(wxPoint(frameWidth + 2, frameWidth + 2));
        wxRect shown;
        // The bounding rectangle can reach below the visible part. In a client area 200 pixels
        // high, an item at y 190 with height 20 has its bottom at 209, so the corner position
        // computed above stays in use.
        if (item.IsOk() && GetBoundingRect(item, shown, true) &&
            GetClientRect().Contains(shown.GetBottomLeft()))
            at = ClientToScreen(shown.GetBottomLeft());
    }
    else
    {
        // A click: the item under the point, which becomes the only
        // selected one when it was not selected.
        Logic().m_bMenuAtClick = true;
        // The point comes back in the tree's client coordinates, hence the conversion to screen
        // coordinates before it is used for tracking.
        GetContextMenuTarget(item, at);
        at = ClientToScreen(at);
        // A click on an item that is already selected leaves a multiple selection alone, so the
        // menu acts on all of it. A click on any other item replaces the selection before the menu
        // is built.
        if (item.IsOk() && !IsSelected(item))
        {
            UnselectAll();
            SetSelectState(item, true);
            ApplySelectionState(Logic().m_nSelState);
        }
    }

    // The selection may have changed since this idle pass's answers.
    for (CachedAnswer& answer : m_SelectionCache)
        answer.stamp = 0;
    // The menu lives on the stack and takes its submenus with it when it goes, so nothing may hold
    // on to it after TrackContextMenu returns.
    CQxMenu menu;
    // The mark in the item's text is what identifies such a folder; InsertTreeItem cuts the mark
    // off as soon as the folder gets a child. This road looks at the one item only, and the host's
    // tools are not appended.
    if (item.IsOk() &&
        wxTreeCtrl::GetItemText(item).Contains(LoadStringResource(IDS_DEPOT_EMPTY_FOLDER)))
    {
        BuildEmptyFolderMenu(menu);
        TrackContextMenu(menu, at);
        return;
    }
    // The point is passed by reference because a row of the table may move it before the menu is
    // tracked.
    if (item.IsOk()) BuildSelectionMenu(menu, true, at);
    if (IQxPaneHost* host = QxPaneHost()) host->AppendToolsToContextMenu(&menu);
    TrackContextMenu(menu, at);
}

// Works from the view mode alone and asks nothing about the selection. Modes below 2 get no sync
// submenu, so their menu is just the add entry and the check entry for deleted files.
void CDepotTreeCtrl::BuildEmptyFolderMenu(CQxMenu& menu)
{
    const int mode = ViewMode();
    MenuFiller fill(menu);
    if (mode != kModeLocalAll) fill.Item(ID_FILE_ADD, Text(IDS_DEPOTCMD_ADD_FILES));
    if (mode >= 2)
    {
        auto* sync = new CQxMenu;
        bool on = false;
        wxString text;
        sync->Append(ToWx(ID_FILE_GET_LATEST), Text(IDS_DEPOTCMD_SYNC));
        sync->Append(ToWx(ID_FILE_SYNC_PREVIEW), Text(IDS_DEPOTCMD_SYNC_PREVIEW));
        // GetCommandState supplies the label for this entry and for the one after next. Its
        // enabled answer is not used here, since the update pass in TrackContextMenu asks for the
        // states of the entries.
        GetCommandState(ID_FILE_SYNC_CUSTOM, on, text);
        sync->Append(ToWx(ID_FILE_SYNC_CUSTOM), text);
        GetCommandState(ID_FILE_FORCE_SYNC_HAVE, on, text);
        sync->Append(ToWx(ID_FILE_FORCE_SYNC_HAVE), text);
        sync->Append(ToWx(ID_FILE_FORCE_SYNC_HEAD), Text(IDS_DEPOTCMD_FORCE_SYNC_HEAD));
        fill.Sub(sync, Text(IDS_DEPOTCMD_SYNC_MENU));
        fill.Separator();
    }
    // The frame's rule checks it.
    fill.Item(ID_VIEW_SHOW_DELETED, Text(IDS_DEPOTCMD_SHOW_DELETED), wxITEM_CHECK);
}

// A row of the selection menu, in menu order: an entry shown when its test
// holds (no test: always) with the id of its text, or of the text its
// chooser picks; a separator placed or owed; or a part built by a function
// of its own (the submenus).
struct CDepotTreeCtrl::MenuRow
{
    // What the rows read, gathered once for the whole menu.
    struct Ask
    {
        // The first three members are set by position in BuildSelectionMenu, so they have to stay
        // first and in this order.
        CDepotTreeCtrl& tree;
        // Refers to the point ShowContextMenu will track at, so a change made by a build function
        // reaches the screen.
        wxPoint& at;
        bool target;
        // May be null, as may the host; the tests and build functions check before they use
        // either.
        CQxAppState* app = nullptr;
        IQxPaneHost* host = nullptr;
        bool busy = false;
        int level = 0;
        int mode = 0;
        bool filtered = false;
        int count = 0;
        // The second item is valid only when exactly two are selected, so a test must look at the
        // count before it uses it.
        wxTreeItemId first{}, second{};
        // Null when the first item is a folder or has no record. Code that reads through it must
        // run behind OneFile or OneFileInDepot, which both require the record.
        CQxFileStats* firstFile = nullptr;
        bool folder = false, local = false, addable = false, editable = false;
        bool outOfDate = false, allOutside = false, syncedUnopened = false;
        bool remote = false;     // a folder selected and the first item in a remote depot
        bool folderEdit = false; // folders that may be opened
        bool oneFile = false;
    };
    using Test = bool (*)(const Ask&);
    enum Kind
    {
        kEntry,
        kSeparator,
        kOwe,
        kPayOwed,
        kBuild
    };
    // The factories below fill these fields by position, so a new field belongs at the end, or
    // every factory has to change with it.
    Kind kind;
    Test when = nullptr;
    uint32_t id = 0;
    uint32_t textId = 0;
    // When set, it wins over textId, and it is called while the menu is being built, so the text
    // can follow the selection.
    uint32_t (*chooseText)(const Ask&) = nullptr;
    void (*build)(const Ask&, MenuFiller&) = nullptr;

    static MenuRow Entry(uint32_t id, uint32_t textId, Test when = nullptr)
    {
        return {kEntry, when, id, textId};
    }
    static MenuRow Choose(uint32_t id, uint32_t (*chooseText)(const Ask&), Test when)
    {
        return {kEntry, when, id, 0, chooseText};
    }
    static MenuRow Separator(Test when) { return {kSeparator, when}; }
    static MenuRow Owe(Test when = nullptr) { return {kOwe, when}; }
    static MenuRow PayOwed() { return {kPayOwed}; }
    static MenuRow Build(void (*build)(const Ask&, MenuFiller&), Test when = nullptr)
    {
        return {kBuild, when, 0, 0, nullptr, build};
    }

    // The tests several rows share.
    static bool OneFolder(const Ask& a) { return a.count == 1 && a.folder; }
    // The gathered flags come first and the question to the tree last, so the tree is asked only
    // when none of the flags has decided.
    static bool Openable(const Ask& a)
    {
        return a.folderEdit || a.editable || a.addable || a.tree.SelectionHasIntegrateEditable();
    }
    // In the local view's all-files mode, files not in the depot are added.
    static bool AddsHere(const Ask& a) { return a.mode == kModeLocalAll && !a.folder && a.addable; }
    // A busy server rules it out altogether. A folder also needs the filter to be off, while files
    // need at least one among them that is in the depot.
    static bool Integrable(const Ask& a)
    {
        return !a.busy && (a.folder ? !a.filtered : !a.allOutside);
    }
    static bool Deletable(const Ask& a) { return a.folderEdit || a.editable; }
    // Excludes whatever Deletable accepts, so the depot's delete entry and the local delete entry
    // never stand in the same menu.
    static bool LocalOnly(const Ask& a) { return !Deletable(a) && a.tree.SelectionAllLocalOnly(); }
    static bool TwoLocalOnly(const Ask& a) { return LocalOnly(a) && a.count == 2; }
    static bool OneFile(const Ask& a) { return a.oneFile && !a.folder; }
    static bool OneFileInDepot(const Ask& a) { return OneFile(a) && !a.allOutside; }
    // Reads the record without a check. Callers test OneFile or OneFileInDepot first, or are
    // themselves built only under such a test.
    static bool RemoteFile(const Ask& a)
    {
        return a.tree.IsRemoteDepotPath(wxString(a.firstFile->m_DepotPath));
    }
    // The count is tested first because the second item is valid only for a pair. Two folders or
    // two files pass; a folder with a file does not, nor does a pair with a top-level item in it.
    static bool TwoAlike(const Ask& a)
    {
        return a.count == 2 && a.tree.IsFolderItem(a.first) == a.tree.IsFolderItem(a.second) &&
               !a.tree.IsTopLevelItem(a.first) && !a.tree.IsTopLevelItem(a.second) && !a.allOutside;
    }
    static bool OneFolderBelowTop(const Ask& a)
    {
        return a.count == 1 && a.folder && !a.tree.IsTopLevelItem(a.first);
    }
    // Several files pass and a single folder passes, but a folder selected together with anything
    // else does not.
    static bool Closing(const Ask& a) { return !a.folder || a.count == 1; }
    static bool FindHere(const Ask& a) { return a.count == 1 && a.target && a.folder; }

    // The parts built whole.
    static void RaiseMenu(const Ask& a, MenuFiller&);
    static void SyncMenu(const Ask& a, MenuFiller& fill);
    static void IntegrateMenu(const Ask& a, MenuFiller& fill);
    static void ViewAndEditMenus(const Ask& a, MenuFiller& fill);

    static const std::vector<MenuRow>& All();
};

// Adds no entry; it only moves the shared point up by two menu heights. With a height of 20, a
// click at y 300 opens the menu at 260.
void CDepotTreeCtrl::MenuRow::RaiseMenu(const Ask& a, MenuFiller&)
{
    // So that the pointer rests on the entries after the first.
    a.at.y -= 2 * guiplatform::SystemMetric(guiplatform::Metric::MenuHeight);
}

// The submenu is filled first and judged afterwards: it is either handed to the filler, which
// gives it to the menu, or deleted here. No path may leave it with neither, as an unattached menu
// has no owner.
void CDepotTreeCtrl::MenuRow::SyncMenu(const Ask& a, MenuFiller& fill)
{
    auto* sync = new CQxMenu;
    bool on = false;
    wxString text;
    // A folder gets both groups of entries without a look at the files below it. For files, plain
    // sync needs one that is out of date, while the group after it needs only a local file and one
    // that is in the depot.
    if (a.folder || (a.local && a.outOfDate))
    {
        sync->Append(ToWx(ID_FILE_GET_LATEST), Text(IDS_DEPOTCMD_SYNC));
        sync->Append(ToWx(ID_FILE_SYNC_PREVIEW), Text(IDS_DEPOTCMD_SYNC_PREVIEW));
    }
    if (a.folder || (a.local && !a.allOutside))
    {
        // Called for the label; the enabled answer is left unread, as in the menu of an empty
        // folder.
        a.tree.GetCommandState(ID_FILE_SYNC_CUSTOM, on, text);
        sync->Append(ToWx(ID_FILE_SYNC_CUSTOM), text);
        a.tree.GetCommandState(ID_FILE_FORCE_SYNC_HAVE, on, text);
        sync->Append(ToWx(ID_FILE_FORCE_SYNC_HAVE), text);
        sync->Append(ToWx(ID_FILE_FORCE_SYNC_HEAD), Text(IDS_DEPOTCMD_FORCE_SYNC_HEAD));
    }
    // With neither a folder nor a local file selected, both groups above were skipped and the
    // count is zero, so no empty submenu appears.
    if (sync->GetMenuItemCount() > 0 && !a.busy &&
        (a.folder ? !a.filtered : (a.local || a.syncedUnopened)))
        fill.Sub(sync, Text(IDS_DEPOTCMD_SYNC_MENU));
    else
        delete sync;
}

// Makes no checks of its own: the Integrable test on its row decides whether it runs.
void CDepotTreeCtrl::MenuRow::IntegrateMenu(const Ask&, MenuFiller& fill)
{
    auto* integ = new CQxMenu;
    integ->Append(ToWx(ID_DEPOT_INTEGRATE_SPECS), Text(IDS_DEPOTCMD_INTEGRATE_SPECS));
    integ->Append(ToWx(ID_DEPOT_INTEGRATE_BRANCH), Text(IDS_DEPOTCMD_INTEGRATE_BRANCH));
    fill.Sub(integ, Text(IDS_DEPOTCMD_INTEGRATE_MENU));
}

// Runs only behind the OneFile test, so the first record is not null here. Both submenus are made
// up front, and each ends either attached to the menu or deleted, according to the server's state
// and the file's.
void CDepotTreeCtrl::MenuRow::ViewAndEditMenus(const Ask& a, MenuFiller& fill)
{
    CQxAppState* app = a.app;
    // True for a file deleted at its head revision of which the workspace has none. Its view
    // submenu is then left with the annotate entries that cover all revisions, and its edit
    // submenu is shown disabled.
    const bool deletedUnsynced = a.tree.IsDeletedUnsynced(a.first);
    auto* view = new CQxMenu;
    // With all set, only the two entries for all revisions go in; otherwise all four do.
    auto annotate = [&](bool all)
    {
        if (!all) view->Append(ToWx(ID_DEPOT_ANNOTATE), Text(IDS_DEPOTCMD_ANNOTATE));
        view->Append(ToWx(ID_DEPOT_ANNOTATE_ALL), Text(IDS_DEPOTCMD_ANNOTATE_ALL));
        if (!all)
            view->Append(ToWx(ID_DEPOT_ANNOTATE_CHANGES), Text(IDS_DEPOTCMD_ANNOTATE_CHANGES));
        view->Append(ToWx(ID_DEPOT_ANNOTATE_ALL_CHANGES), Text(IDS_DEPOTCMD_ANNOTATE_ALL_CHANGES));
    };
    // The associated program, the recent ones ("&" and the program's
    // name), a program file, and removing a recent one.
    auto programs = [&](wxMenu& sub, uint32_t associated, uint32_t associatedText, uint32_t recent,
                        uint32_t browse, uint32_t browseText, uint32_t remove, uint32_t removeText)
    {
        sub.Append(ToWx(associated), Text(associatedText));
        // The command id keeps the slot number even when earlier slots are empty: with slots 0 and
        // 2 filled, the ids are recent + 0 and recent + 2. The id block must therefore stay
        // consecutive and hold kRecentViewers ids.
        for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
            if (app && !app->m_Settings.GetRecentViewer(i).empty())
                sub.Append(ToWx(recent + uint32_t(i)),
                           "&" + wxString(app->m_Settings.GetRecentViewerName(i)));
        sub.Append(ToWx(browse), Text(browseText));
        sub.Append(ToWx(remove), Text(removeText));
    };
    auto* edit = new CQxMenu;
    if (a.busy || deletedUnsynced)
    {
        if (a.level >= kLevelAnnotate) annotate(true);
    }
    else
    {
        programs(*view, ID_FILE_VIEW, IDS_DEPOTCMD_VIEW_ASSOCIATED, ID_DEPOT_VIEW_RECENT_0,
                 ID_DEPOT_VIEW_BROWSE, IDS_DEPOTCMD_VIEW_BROWSE, ID_DEPOT_VIEW_REMOVE_VIEWER,
                 IDS_DEPOTCMD_VIEW_REMOVE_VIEWER);
        if (a.level >= kLevelAnnotate)
        {
            view->AppendSeparator();
            annotate(false);
        }
    }
    programs(*edit, ID_FILE_OPEN_IN_EDITOR, IDS_DEPOTCMD_EDIT_ASSOCIATED, ID_DEPOT_EDIT_RECENT_0,
             ID_DEPOT_EDIT_BROWSE, IDS_DEPOTCMD_EDIT_BROWSE, ID_DEPOT_EDIT_REMOVE_VIEWER,
             IDS_DEPOTCMD_EDIT_REMOVE_VIEWER);
    if (!a.busy)
    {
        // A file at revision 3 of 5 that is not opened gets the head label. The same file opened,
        // or one already at 5, gets the plain label.
        const bool headNewer =
            !a.tree.IsOpenedItem(a.first) && a.firstFile->m_HaveRev < a.firstFile->m_HeadRev;
        wxMenuItem* viewItem =
            fill.Sub(view, Text(headNewer ? IDS_DEPOTCMD_VIEW_HEAD_MENU : IDS_DEPOTCMD_VIEW_MENU));
        // Below that server level no annotate entry was added for such a file, so the submenu is
        // empty and its entry is greyed.
        if (deletedUnsynced && a.level < kLevelAnnotate) viewItem->Enable(false);
    }
    else
        delete view;
    wxMenuItem* editItem = nullptr;
    // Editing needs a local path. A file that may be edited or added gets the label for opening
    // and editing; another gets the plain edit label, unless someone else has it opened
    // exclusively or it lies in a remote depot.
    if (!a.busy && !a.firstFile->m_ClientPath.empty())
    {
        if (a.editable || a.addable)
            editItem = fill.Sub(edit, Text(IDS_DEPOTCMD_OPEN_EDIT_MENU));
        else if (!a.firstFile->IsOpenedExclusiveByOther() && !RemoteFile(a))
            editItem = fill.Sub(edit, Text(IDS_DEPOTCMD_EDIT_MENU));
    }
    // A null item means the submenu was never attached, so it still belongs to this function and
    // has to be deleted.
    if (editItem)
        editItem->Enable(!deletedUnsynced);
    else
        delete edit;
}

// The table is made on the first call and then shared by every tree. It stores text ids and not
// texts, and its tests are plain functions without captures, so all that varies from menu to menu
// has to come in through Ask. The order of the rows is the order of the menu, and moving a row
// also changes which entry pays an owed separator.
const std::vector<CDepotTreeCtrl::MenuRow>& CDepotTreeCtrl::MenuRow::All()
{
    static const std::vector<MenuRow> rows = {
        // A folder alone: add files to it.
        Entry(ID_FILE_ADD, IDS_DEPOTCMD_ADD_FILES, OneFolder),
        Build(RaiseMenu, OneFolder),
        Owe(OneFolder),
        Build(SyncMenu),
        Owe(),

        // Open for edit or add, integrate, rename.
        Entry(ID_FILE_OPEN_FOR_EDIT, IDS_DEPOTCMD_EDIT_OR_ADD,
              [](const Ask& a) { return Openable(a) && AddsHere(a) && a.editable; }),
        Entry(ID_FILE_ADD_OR_EDIT, IDS_DEPOTCMD_MARK_FOR_ADD,
              [](const Ask& a) { return Openable(a) && AddsHere(a) && !a.editable; }),
        Entry(ID_FILE_OPEN_FOR_EDIT, IDS_DEPOTCMD_OPEN_FOR_EDIT,
              [](const Ask& a) { return Openable(a) && !AddsHere(a); }),
        Build(IntegrateMenu, Integrable),
        Entry(ID_DEPOT_RENAME_MOVE, IDS_DEPOTCMD_RENAME_MOVE,
              [](const Ask& a)
              { return Integrable(a) && (a.folder || (a.editable && a.local)) && !a.remote; }),

        // Submit, delete and the other file operations.
        Entry(ID_PENDING_SUBMIT_SELECTED, IDS_DEPOTCMD_SUBMIT,
              [](const Ask& a) { return a.oneFile && a.tree.IsOpenedItem(a.first); }),
        PayOwed(),
        Entry(ID_FILE_DELETE, IDS_DEPOTCMD_DELETE, Deletable),
        Separator(LocalOnly),
        Entry(ID_DEPOT_DELETE_LOCAL_FILES, IDS_DEPOTCMD_DELETE_LOCAL, LocalOnly),
        Separator(TwoLocalOnly),
        Entry(ID_DEPOT_DIFF_TWO, IDS_DEPOTCMD_DIFF_TWO_FILES, TwoLocalOnly),
        Entry(ID_FILE_SYNC_REMOVE, IDS_DEPOTCMD_SYNC_REMOVE,
              [](const Ask& a) {
                  // The test for files in the depot belongs to the files' branch of the
                  // conditional; a folder depends on the filter and the busy state alone.
                  return !a.busy &&
                         (a.folder ? !a.filtered : (a.local || a.syncedUnopened) && !a.allOutside);
              }),
        Entry(ID_FILE_RECOVER_DELETED, IDS_DEPOTCMD_RECOVER,
              [](const Ask& a) { return !a.folder && a.tree.SelectionHasRecoverable(); }),
        Entry(ID_FILE_LOCK, IDS_DEPOTCMD_LOCK,
              [](const Ask& a)
              { return a.folder ? a.folderEdit : a.tree.SelectionHasUnlockedOpened(); }),
        Entry(ID_FILE_UNLOCK, IDS_DEPOTCMD_UNLOCK,
              [](const Ask& a)
              { return a.folder ? a.folderEdit : a.tree.SelectionHasLockedByMe(); }),
        Entry(ID_FILE_REVERT, IDS_DEPOTCMD_REVERT,
              [](const Ask& a) { return !a.folder && a.tree.SelectionHasOpened(); }),

        // One file: diff, view and edit, information, history.
        Separator(OneFile),
        Choose(
            ID_FILE_DIFF_HAVE,
            [](const Ask& a)
            {
                return a.tree.IsOpenedItem(a.first) ? uint32_t(IDS_DEPOTCMD_DIFF_OPENED)
                                                    : uint32_t(IDS_DEPOTCMD_DIFF_UNOPENED);
            },
            OneFileInDepot),
        Entry(ID_DEPOT_DIFF_TWO, IDS_DEPOTCMD_DIFF_TWO_FILES, OneFileInDepot),
        Build(ViewAndEditMenus, OneFile),
        Entry(ID_DEPOT_FILE_INFO, IDS_DEPOTCMD_FILE_INFO, OneFile),
        Entry(ID_FILE_REVISION_GRAPH, IDS_DEPOTCMD_REVISION_GRAPH,
              [](const Ask& a)
              { return OneFileInDepot(a) && a.host && a.host->HasRevisionGraph(); }),
        Entry(ID_FILE_ANNOTATE, IDS_DEPOTCMD_ANNOTATE_COMPANION,
              [](const Ask& a)
              { return OneFileInDepot(a) && a.host && a.host->HasAnnotate() && !RemoteFile(a); }),
        Entry(ID_FILE_HISTORY, IDS_DEPOTCMD_HISTORY, OneFileInDepot),

        // Two items of a kind, or one folder: compare them.
        Separator(TwoAlike),
        Choose(
            ID_DEPOT_DIFF_TWO,
            [](const Ask& a)
            {
                // Looking at the first item is enough, because TwoAlike has already made sure that
                // both are of one kind.
                return a.tree.IsFolderItem(a.first) ? uint32_t(IDS_DEPOTCMD_DIFF_TWO_FOLDERS)
                                                    : uint32_t(IDS_DEPOTCMD_DIFF_TWO_FILES);
            },
            TwoAlike),
        Separator(OneFolderBelowTop),
        Entry(ID_DEPOT_DIFF_TWO, IDS_DEPOTCMD_DIFF_TWO_FOLDERS, OneFolderBelowTop),

        // The closing group.
        Separator(Closing),
        Entry(ID_STATUS_FIND_IN_PENDING, IDS_DEPOTCMD_SHOW_IN_PENDING,
              [](const Ask& a)
              {
                  return Closing(a) && a.count == 1 && a.oneFile &&
                         (a.tree.IsOpenedItem(a.first) || a.tree.SelectionHasOpenedByOther());
              }),
        Entry(ID_DEPOT_ADD_BOOKMARK, IDS_DEPOTCMD_ADD_BOOKMARK,
              [](const Ask& a) { return Closing(a) && a.count == 1; }),
        Entry(ID_FRAME_EXPLORER, IDS_DEPOTCMD_EXPLORER, Closing),
        Entry(ID_FRAME_COMMAND_PROMPT, IDS_DEPOTCMD_COMMAND_PROMPT, Closing),
        Separator(FindHere),
        Entry(ID_DEPOT_FIND_UNDER_FOLDER, IDS_DEPOTCMD_FIND_IN_FOLDER, FindHere),
    };
    return rows;
}

// Gathers the answers about the selection once, then walks the table from top to bottom. An empty
// selection leaves the menu untouched. The order of the assignments matters where one answer is
// derived from earlier ones, as with the remote and folder flags.
void CDepotTreeCtrl::BuildSelectionMenu(CQxMenu& menu, bool target, wxPoint& at)
{
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    if (count == 0) return;
    MenuRow::Ask a{*this, at, target};
    a.app = GetAppState();
    a.host = QxPaneHost();
    a.busy = a.app && a.app->m_ServerState.IsBusy();
    a.level = QxServerLevel();
    a.mode = ViewMode();
    a.filtered = m_bFilterActive;
    a.count = count;
    a.first = GetSelectedItem(0);
    a.second = count == 2 ? GetSelectedItem(1) : wxTreeItemId();
    a.firstFile = GetFileRecord(a.first);
    a.folder = SelectionHasFolder();
    a.local = SelectionHasLocalFile();
    a.addable = SelectionHasAddable();
    a.editable = SelectionHasEditable();
    a.outOfDate = SelectionHasOutOfDate();
    a.allOutside = SelectionAllNotInDepot();
    a.syncedUnopened = SelectionHasSyncedUnopened();
    a.remote = a.folder && IsRemoteDepotPath(GetItemPath(a.first));
    // Needs the three values set above it. With a filter active it is false, so a selected folder
    // by itself offers no open, delete, lock or unlock.
    a.folderEdit = a.folder && !a.filtered && !a.remote;
    a.oneFile = count == 1 && a.firstFile;

    MenuFiller fill(menu);
    for (const MenuRow& row : MenuRow::All())
    {
        // A skipped row does nothing at all, so it neither pays nor cancels an owed separator.
        if (row.when && !row.when(a)) continue;
        switch (row.kind)
        {
        case MenuRow::kEntry:
            fill.Item(row.id, Text(row.chooseText ? row.chooseText(a) : row.textId));
            break;
        case MenuRow::kSeparator:
            fill.Separator();
            break;
        case MenuRow::kOwe:
            fill.Owe();
            break;
        case MenuRow::kPayOwed:
            fill.PayOwed();
            break;
        case MenuRow::kBuild:
            row.build(a, fill);
            break;
        }
    }
}

// Picks the window that owns the menu, lets it update the entries, then shows the menu or hands it
// to the hook. The active flag covers all of that and is cleared at the end.
void CDepotTreeCtrl::TrackContextMenu(CQxMenu& menu, const wxPoint& at)
{
    IQxPaneHost* host = QxPaneHost();
    wxWindow* owner =
        host ? static_cast<wxWindow*>(&host->HostWindow()) : wxGetTopLevelParent(this);
    m_bContextMenuActive = true;
    // Comes before the hook and the tracking, so both get a menu whose entries are already
    // enabled, checked or greyed.
    if (owner) menu.UpdateUI(owner->GetEventHandler());
    // A hook takes the place of the popup and is also given an empty menu, which would not be
    // tracked otherwise.
    if (MenuHook())
        MenuHook()(menu, at);
    else if (owner && menu.GetMenuItemCount() > 0)
        menu.TrackPopupMenu(CQxMenu::kRightButton, at.x, at.y, owner);
    m_bContextMenuActive = false;
}
