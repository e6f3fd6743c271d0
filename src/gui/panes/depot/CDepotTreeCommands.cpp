// CDepotTreeCtrl's command surface: the update rule of every command the
// tree takes (enabled state, and the menu text where it changes), the
// road of those rules from the menu bar, the toolbars and the context
// menu, and the commands the tree only hands on to another pane.
//
// The rules read the Selection* predicates, which compute once per idle
// pass: a menu of thirty items walks the selection a few times, not
// thirty.
#include "CDepotTreeCtrl.h"

#include "CQxAppState.h"
#include "CQxListCtrl.h"
#include "CQxPaneView.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/menu.h>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::CommandIds::ToWx;

namespace
{
// The values ForwardTarget compares with the host's RightPaneShown(): 0 leads to m_hDeltaWnd and 6
// to m_hOldChgWnd. With any other pane on the right, the two changelist filter commands have no
// target.
constexpr int kPendingPaneIndex = 0, kSubmittedPaneIndex = 6;
// The index handed to IsEditWindowOpen. It equals kPendingPaneIndex in value but serves a
// different host call, so the two are kept apart.
constexpr int kPendingPane = 0;
// A user or client name in a menu text is cut to this many characters.
constexpr int kNameChars = 50;

// The commands whose menu items carry a picture: their state goes
// through the frame, which swaps the picture with it.
constexpr uint32_t kWithPicture[] = {ID_FILE_ADD,
                                     ID_FILE_VIEW,
                                     ID_DEPOT_VIEW_CHOOSE,
                                     ID_FILE_OPEN_IN_EDITOR,
                                     ID_DEPOT_EDIT_CHOOSE,
                                     ID_FILE_DIFF_HAVE,
                                     ID_FILE_GET_LATEST,
                                     ID_FILE_LOCK,
                                     ID_FILE_UNLOCK,
                                     ID_FILE_DELETE,
                                     ID_FILE_OPEN_FOR_EDIT,
                                     ID_FILE_ADD_OR_EDIT,
                                     ID_FILE_REVERT,
                                     ID_FILE_HISTORY,
                                     ID_FILE_REVISION_GRAPH,
                                     ID_PENDING_SUBMIT_SELECTED,
                                     ID_PANE_FILTER_CLEAR_C,
                                     ID_PANE_FILTER_C,
                                     ID_PANE_FILTER_D,
                                     ID_PANE_FILTER_E,
                                     ID_DEPOT_FILTER_CLEAR,
                                     ID_DEPOT_FILTER};

// The commands handed on unchanged to another pane's control.
constexpr uint32_t kForwarded[] = {
    ID_DEPOT_FORWARD_USERS,    ID_DEPOT_FORWARD_CLIENTS, ID_PANE_FILTER_CLEAR_D,
    ID_PANE_FILTER_D,          ID_PANE_FILTER_E,         ID_DEPOT_FORWARD_JOBS,
    ID_SUBMITTED_INTEG_FILTER, ID_PANE_FILTER_CLEAR_C,   ID_PANE_FILTER_C};

// Searches for each word anywhere in the type, so prefixes and modifiers don't matter: "text+x"
// and "ctext" both match through "text", while "binary" matches none. The search is
// case-sensitive, and an empty type gives false.
bool HasAnnotatableType(const std::wstring& type)
{
    for (const wchar_t* kind : {L"text", L"symlink", L"unicode", L"utf16"})
        if (type.find(kind) != std::wstring::npos) return true;
    return false;
}

// Looks at every slot rather than just slot 0, so a gap at the start of the list doesn't hide a
// later entry. Without an application state the answer is false, which turns the two remove-viewer
// commands off.
bool AnyRecentViewer()
{
    CQxAppState* app = GetAppState();
    if (!app) return false;
    for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
        if (!app->m_Settings.GetRecentViewer(i).empty()) return true;
    return false;
}

// The rules derive index from the command id: ID_DEPOT_VIEW_RECENT_3 minus ID_DEPOT_VIEW_RECENT_0
// gives slot 3, which needs the ids to be consecutive. The view and the edit commands read the
// same slots, so both menus offer the same entries.
bool RecentViewerUsed(int index)
{
    CQxAppState* app = GetAppState();
    return app && !app->m_Settings.GetRecentViewer(index).empty();
}
} // namespace

// What every rule reads, gathered once per update.
struct CDepotTreeCtrl::CommandFacts
{
    // Tested centrally in GetCommandState for idleOnly rules. The command prompt rule also reads
    // it itself, because that command stays available during a server command if ExplorerOk holds.
    bool busy = false;
    int level = 0;
    // The rules treat 2 and above as the views that can hold marked empty folders, and 0 and 1 as
    // the views where the user and client commands are forwarded.
    int mode = 0;
    // While a filter is active, FolderOk refuses folders, so commands that rely on it need another
    // ground, such as a suitable file in the selection.
    bool filtered = false;
    bool opDialog = false; // a modeless operation dialog is open
    bool formOpen = false; // the pending pane edits a changelist
    int count = 0;
    // True as soon as the selection contains a folder, even when files are selected with it.
    bool folder = false;
    bool remoteFolder = false; // a folder selected and the first item in a remote depot
    bool emptyFirst = false;   // the first item is a marked empty folder of a local view
    // Null when nothing is selected or the first item has no file record. The pointer is borrowed,
    // and the facts are dropped when GetCommandState returns.
    CQxFileStats* first = nullptr;
    // Implies that first is not null, so a rule may dereference first once it has tested this.
    bool oneFile = false;
};

// Takes the snapshot that one GetCommandState call works from. A missing application state or host
// leaves the matching flags false instead of failing, so the rules can read every field without
// checking those objects again.
CDepotTreeCtrl::CommandFacts CDepotTreeCtrl::GatherCommandFacts()
{
    CommandFacts f;
    CQxAppState* app = GetAppState();
    IQxPaneHost* host = QxPaneHost();
    f.busy = app && app->m_ServerState.IsBusy();
    f.level = QxServerLevel();
    f.mode = ViewMode();
    f.filtered = m_bFilterActive;
    f.opDialog = host && host->IsModelessOpDialog();
    f.formOpen = host && host->GetPaneOperations().IsEditWindowOpen(kPendingPane);
    // The qualified call picks the base class's count, whatever a derived class may declare under
    // the same name.
    f.count = CMultiSelTreeCtrl::GetSelectedCount();
    f.folder = f.count > 0 && SelectionHasFolder();
    // GetSelectedItem(0) is asked only when something is selected. Otherwise the id stays invalid,
    // which is why the later lines test IsOk() or a flag that implies a selection.
    const wxTreeItemId first = f.count > 0 ? GetSelectedItem(0) : wxTreeItemId();
    // f.folder implies a count above zero, so first is valid here. The path tested is that of the
    // first selected item, which need not be the folder: with a file first and a folder second,
    // the file's path decides.
    f.remoteFolder = f.folder && IsRemoteDepotPath(GetItemPath(first));
    // The empty-folder marker is recognised by its text in the item's label, taken from the same
    // string resource. The label and this test must therefore keep using IDS_DEPOT_EMPTY_FOLDER
    // together.
    f.emptyFirst =
        first.IsOk() && f.mode >= 2 &&
        wxTreeCtrl::GetItemText(first).Contains(LoadStringResource(IDS_DEPOT_EMPTY_FOLDER));
    f.first = first.IsOk() ? GetFileRecord(first) : nullptr;
    f.oneFile = f.count == 1 && f.first;
    return f;
}

// A command's rule: whether it is offered (never while a command holds
// the server when idleOnly is set), and its menu text where that changes
// with the state (null: the item keeps its own).
struct CDepotTreeCtrl::CommandRule
{
    // Bundles what a rule may look at, because the rules are plain function pointers and can't
    // capture anything. It holds references to the tree and to the caller's facts, so it must not
    // outlive the call it was built for.
    struct Ask
    {
        CDepotTreeCtrl& tree;
        const CommandFacts& f;
        // Lets one rule serve several commands and still tell them apart, as the recent-viewer
        // rules do to find their slot.
        uint32_t id;
    };
    std::vector<uint32_t> ids;
    // Applied by GetCommandState before enabled is called, so the rule itself need not test
    // f.busy.
    bool idleOnly;
    // A captureless lambda or a static function converts to this. A lambda with captures would not
    // compile here.
    bool (*enabled)(const Ask&);
    wxString (*text)(const Ask&) = nullptr;

    // The selection rules several commands share.
    static bool FolderOk(const Ask& a) { return a.f.folder && !a.f.filtered; }
    // Folder commands that change files also refuse a remote depot, which sync through FolderOk
    // does not.
    static bool FolderEditOk(const Ask& a) { return FolderOk(a) && !a.f.remoteFolder; }
    // Asks two questions of the whole selection rather than of one item: there must be a local
    // file, and the selection must not consist entirely of items outside the depot.
    static bool LocalInDepot(const Ask& a)
    {
        return a.tree.SelectionHasLocalFile() && !a.tree.SelectionAllNotInDepot();
    }
    // Three separate grounds, each enough alone. The marked empty folder is accepted even under an
    // active filter, where FolderOk fails.
    static bool SyncSelection(const Ask& a)
    {
        return FolderOk(a) || LocalInDepot(a) || a.f.emptyFirst;
    }
    // Narrower than the rule for opening for edit, which also accepts addable and
    // integrate-editable files.
    static bool EditOk(const Ask& a) { return FolderEditOk(a) || a.tree.SelectionHasEditable(); }
    // Returns an invalid id for an empty selection, so a caller must test the count, or something
    // that implies it, before using the item.
    static wxTreeItemId FirstItem(const Ask& a)
    {
        return a.f.count > 0 ? a.tree.GetSelectedItem(0) : wxTreeItemId();
    }
    // Since oneFile is tested first, a true result also guarantees that f.first can be
    // dereferenced.
    static bool OneFileInDepot(const Ask& a)
    {
        return a.f.oneFile && !a.tree.SelectionAllNotInDepot();
    }
    // A single item of any kind is enough. Several items need a local file among them and no
    // folder: two files can pass, a file with a folder can't.
    static bool ExplorerOk(const Ask& a)
    {
        return a.f.count > 0 && ((!a.f.folder && a.tree.SelectionHasLocalFile()) || a.f.count == 1);
    }
    // Means no condition on the selection. A rule that pairs it with kIdle is still off while the
    // server is busy.
    static bool Always(const Ask&) { return true; }

    static const std::vector<CommandRule>& All();
};

// The table is built on the first call and shared by every tree afterwards, so a rule must take
// all changing state from its Ask. GetCommandState stops at the first rule that lists an id, so a
// second entry for the same id would have no effect.
const std::vector<CDepotTreeCtrl::CommandRule>& CDepotTreeCtrl::CommandRule::All()
{
    // Names for the idleOnly field, so that each entry shows whether it waits for the server.
    constexpr bool kIdle = true, kAnyTime = false;
    static const std::vector<CommandRule> rules = {
        // Sync.
        {{ID_FILE_GET_LATEST, ID_FILE_SYNC_PREVIEW},
         kIdle,
         [](const Ask& a)
         {
             // A folder in the selection needs only the filter to be off, while files need one out
             // of date and one local. A marked empty folder overrides both: with a filter on and
             // such a folder first, the left side is false but the command is still offered.
             return (a.f.folder
                         ? !a.f.filtered
                         : a.tree.SelectionHasOutOfDate() && a.tree.SelectionHasLocalFile()) ||
                    a.f.emptyFirst;
         }},
        {{ID_FILE_SYNC_CUSTOM},
         kIdle,
         [](const Ask& a) { return a.f.count > 0 && !a.f.opDialog && SyncSelection(a); },
         [](const Ask& a)
         {
             // Servers below kLevelHaveSync get the older wording. The enabled state does not
             // depend on the level here, unlike that of ID_FILE_FORCE_SYNC_HEAD.
             return LoadStringResource(a.f.level < kLevelHaveSync ? IDS_DEPOTCMD_SYNC_CUSTOM_OLD
                                                                  : IDS_DEPOTCMD_SYNC_CUSTOM);
         }},
        {{ID_FILE_FORCE_SYNC_HAVE},
         kIdle,
         [](const Ask& a) { return a.f.count > 0 && SyncSelection(a); },
         [](const Ask&) { return LoadStringResource(IDS_DEPOTCMD_FORCE_SYNC_HAVE); }},
        {{ID_FILE_FORCE_SYNC_HEAD},
         kIdle,
         [](const Ask& a)
         { return a.f.level >= kLevelHaveSync && a.f.count > 0 && SyncSelection(a); }},
        {{ID_FILE_SYNC_REMOVE},
         kIdle,
         [](const Ask& a) { return FolderOk(a) || a.tree.SelectionHasSyncedUnopened(); }},

        // Open, delete, revert, lock.
        {{ID_FILE_OPEN_FOR_EDIT, ID_FILE_ADD_OR_EDIT},
         kIdle,
         [](const Ask& a)
         {
             // Any one ground is enough, so a mixed selection is offered the command even if some
             // of its files don't qualify.
             return FolderEditOk(a) || a.tree.SelectionHasEditable() ||
                    a.tree.SelectionHasAddable() || a.tree.SelectionHasIntegrateEditable();
         },
         [](const Ask& a)
         {
             // The same command has one wording for the context menu and another for the menu bar,
             // and this flag tells which is being updated.
             const bool menu = a.tree.m_bContextMenuActive;
             // Wording that mentions adding appears only in the kModeLocalAll view, with an
             // addable file and no folder. If nothing is editable the text is the plain add one in
             // both menus; if both kinds are selected it is the edit-or-add text for the menu in
             // question.
             if (a.f.mode == kModeLocalAll && a.tree.SelectionHasAddable() && !a.f.folder)
                 return LoadStringResource(!a.tree.SelectionHasEditable()
                                               ? IDS_DEPOTCMD_MARK_FOR_ADD
                                           : menu ? IDS_DEPOTCMD_EDIT_OR_ADD
                                                  : IDS_DEPOTCMD_EDIT_OR_ADD_BAR);
             return LoadStringResource(menu ? IDS_DEPOTCMD_OPEN_FOR_EDIT
                                            : IDS_DEPOTCMD_OPEN_FOR_EDIT_BAR);
         }},
        {{ID_FILE_EDIT_TO_TARGET, ID_FILE_DELETE, ID_FILE_DELETE_TO_TARGET}, kIdle, EditOk},
        {{ID_DEPOT_DROP_MENU_CANCEL}, kAnyTime, Always},
        {{ID_FILE_REVERT},
         kIdle,
         [](const Ask& a) { return !a.f.folder && a.tree.SelectionHasOpened(); }},
        {{ID_FILE_LOCK},
         kIdle,
         [](const Ask& a) { return FolderEditOk(a) || a.tree.SelectionHasUnlockedOpened(); }},
        {{ID_FILE_UNLOCK},
         kIdle,
         [](const Ask& a) { return FolderEditOk(a) || a.tree.SelectionHasLockedByMe(); }},
        {{ID_FILE_RECOVER_DELETED},
         kIdle,
         [](const Ask& a) {
             // The cheap level and folder tests come first, so older servers don't cause a walk
             // over the selection.
             return a.f.level >= kLevelRecoverDeleted && !a.f.folder &&
                    a.tree.SelectionHasRecoverable();
         }},
        {{ID_DEPOT_DELETE_LOCAL_FILES},
         kAnyTime,
         [](const Ask& a) { return a.f.count > 0 && a.tree.SelectionAllLocalOnly(); }},
        {{ID_FILE_RECONCILE}, kIdle, [](const Ask& a) { return a.f.count > 0; }},
        {{ID_DEPOT_ADD_BOOKMARK}, kIdle, [](const Ask& a) { return a.f.count == 1; }},

        // Diff, history, information.
        {{ID_FILE_DIFF_HAVE},
         kIdle,
         [](const Ask& a) {
             // oneFile must come first because it guards f.first. An opened file passes whatever
             // its m_HaveRev; an unopened one needs a revision above 0.
             return a.f.oneFile && (a.tree.IsOpenedItem(FirstItem(a)) || a.f.first->m_HaveRev > 0);
         }},
        {{ID_DEPOT_DIFF_TWO},
         kIdle,
         [](const Ask& a)
         {
             const wxTreeItemId first = FirstItem(a);
             // Stays invalid unless exactly two items are selected, which makes the test below
             // refuse three or more.
             const wxTreeItemId second =
                 a.f.count == 2 ? a.tree.GetSelectedItem(1) : wxTreeItemId();
             // One item below the top level is enough. Two must both be folders or both be files,
             // and neither may be at the top level: a file with a folder fails, and so do three
             // files, through second.IsOk(). The count is tested first, so an invalid first item
             // is never examined.
             return a.f.count > 0 && !a.tree.IsTopLevelItem(first) &&
                    (a.f.count == 1 ||
                     (second.IsOk() && a.tree.IsFolderItem(first) == a.tree.IsFolderItem(second) &&
                      !a.tree.IsTopLevelItem(second)));
         }},
        {{ID_FILE_HISTORY, ID_FILE_REVISION_GRAPH}, kIdle, OneFileInDepot},
        {{ID_DEPOT_FILE_INFO}, kIdle, [](const Ask& a) { return a.f.oneFile; }},

        // Integrate, rename, submit, the pending pane.
        {{ID_DEPOT_INTEGRATE_SPECS, ID_DEPOT_INTEGRATE_BRANCH},
         kIdle,
         [](const Ask& a)
         {
             // The branch is chosen in the branches pane's list: a pane
             // without one cannot answer.
             if (a.id == ID_DEPOT_INTEGRATE_BRANCH &&
                 !dynamic_cast<CQxListCtrl*>(a.tree.m_hBranchWnd))
                 return false;
             // The filter matters only when a folder is selected; files may be integrated with it
             // on. An open operation dialog or changelist form blocks the command either way.
             return (!a.f.folder || !a.f.filtered) && a.f.count > 0 && !a.f.opDialog &&
                    !a.f.formOpen;
         }},
        {{ID_DEPOT_RENAME_MOVE},
         kIdle,
         [](const Ask& a)
         {
             // A remote file anywhere in the selection rules the command out, even if the folder
             // or local-file ground would allow it.
             return !a.f.opDialog && !a.f.formOpen && !a.tree.SelectionHasRemoteFile() &&
                    (FolderEditOk(a) || LocalInDepot(a));
         }},
        {{ID_PENDING_SUBMIT_SELECTED},
         kIdle,
         [](const Ask& a) { return a.f.count == 1 && !a.f.folder && a.tree.SelectionHasOpened(); }},
        {{ID_STATUS_FIND_IN_PENDING},
         kIdle,
         [](const Ask& a) {
             // A file opened by another user counts too, which sets this apart from submitting the
             // selection.
             return a.f.count == 1 &&
                    (a.tree.SelectionHasOpened() || a.tree.SelectionHasOpenedByOther());
         },
         [](const Ask& a)
         {
             // Same split as for opening for edit: the context menu has its own wording.
             return LoadStringResource(a.tree.m_bContextMenuActive ? IDS_DEPOTCMD_SHOW_IN_PENDING
                                                                   : IDS_DEPOTCMD_FIND_IN_PENDING);
         }},

        // Annotate, view, edit and the programs they use.
        {{ID_FILE_ANNOTATE, ID_DEPOT_ANNOTATE, ID_DEPOT_ANNOTATE_ALL, ID_DEPOT_ANNOTATE_CHANGES,
          ID_DEPOT_ANNOTATE_ALL_CHANGES},
         kIdle,
         [](const Ask& a)
         {
             // The order matters: OneFileInDepot proves that f.first is not null before its type
             // is read.
             return a.f.level >= kLevelAnnotate && OneFileInDepot(a) &&
                    HasAnnotatableType(a.f.first->m_HeadType);
         }},
        {{ID_FILE_VIEW, ID_DEPOT_VIEW_CHOOSE},
         kIdle,
         [](const Ask& a) { return a.f.oneFile && !a.tree.IsDeletedUnsynced(FirstItem(a)); }},
        {{ID_FILE_OPEN_IN_EDITOR, ID_DEPOT_EDIT_CHOOSE},
         kIdle,
         [](const Ask& a)
         {
             // Needed only as an argument and not read afterwards; the busy state of this rule
             // comes from kIdle.
             bool busyToo = false;
             return a.tree.OkToOpenSingleInEditor(busyToo) &&
                    !a.tree.IsDeletedUnsynced(FirstItem(a));
         }},
        {{ID_DEPOT_VIEW_RECENT_0, ID_DEPOT_VIEW_RECENT_1, ID_DEPOT_VIEW_RECENT_2,
          ID_DEPOT_VIEW_RECENT_3, ID_DEPOT_VIEW_RECENT_4},
         kAnyTime,
         [](const Ask& a) { return RecentViewerUsed(int(a.id - ID_DEPOT_VIEW_RECENT_0)); }},
        {{ID_DEPOT_EDIT_RECENT_0, ID_DEPOT_EDIT_RECENT_1, ID_DEPOT_EDIT_RECENT_2,
          ID_DEPOT_EDIT_RECENT_3, ID_DEPOT_EDIT_RECENT_4},
         kAnyTime,
         [](const Ask& a) { return RecentViewerUsed(int(a.id - ID_DEPOT_EDIT_RECENT_0)); }},
        // Always offered: the item exists only in a file's submenu.
        {{ID_DEPOT_VIEW_BROWSE, ID_DEPOT_EDIT_BROWSE}, kAnyTime, Always},
        {{ID_DEPOT_EDIT_REMOVE_VIEWER, ID_DEPOT_VIEW_REMOVE_VIEWER},
         kAnyTime,
         [](const Ask&) { return AnyRecentViewer(); }},

        // Copy and select.
        {{ID_EDIT_COPY}, kAnyTime, [](const Ask& a) { return a.f.count > 0; }},
        {{ID_DEPOT_COPY_CLIENT_PATHS},
         kAnyTime,
         [](const Ask& a) {
             // In a local view any selection will do. In the other views every selected item must
             // have a client path.
             return a.f.count > 0 && (a.tree.IsLocalView() || a.tree.SelectionAllHaveClientPath());
         }},
        {{ID_EDIT_SELECT_ALL},
         kAnyTime,
         [](const Ask& a)
         {
             // One item always qualifies. For several, the parents of the first and the last
             // selected item are compared: with five selected, those are items 0 and 4.
             return a.f.count == 1 ||
                    (a.f.count > 1 &&
                     a.tree.GetItemParent(FirstItem(a)) ==
                         a.tree.GetItemParent(a.tree.GetSelectedItem(a.f.count - 1)));
         }},

        // Add, find, filter, refresh.
        {{ID_FILE_ADD}, kIdle, Always},
        {{ID_DEPOT_FIND_UNDER_FOLDER},
         kIdle,
         [](const Ask& a) { return a.f.count == 1 && a.f.folder; }},
        {{ID_FRAME_FIND},
         kIdle,
         Always,
         [](const Ask&) { return LoadStringResource(IDS_DEPOTCMD_FIND_FILES); }},
        {{ID_FRAME_FIND_NEXT, ID_FRAME_FIND_PREVIOUS},
         kIdle,
         [](const Ask& a)
         { return !a.tree.m_LocatedFiles.empty() && a.f.count > 0 && !a.tree.SortByExtension(); }},
        {{ID_DEPOT_FILTER},
         kIdle,
         [](const Ask& a)
         {
             // A missing host counts as not being in the alternate view mode, so the filter stays
             // available unless one is being built.
             IQxPaneHost* host = QxPaneHost();
             return !(host && host->IsViewModeAlt()) && !a.tree.m_bBuildingFilter;
         }},
        {{ID_DEPOT_FILTER_CLEAR}, kIdle, [](const Ask& a) { return a.f.filtered; }},
        {{ID_DEPOT_REFRESH}, kIdle, [](const Ask& a) { return !a.f.opDialog; }},

        // The file manager and the command prompt.
        {{ID_FRAME_EXPLORER}, kAnyTime, ExplorerOk},
        {{ID_FRAME_COMMAND_PROMPT},
         kAnyTime,
         [](const Ask& a) { return !a.f.busy || ExplorerOk(a); }},

        // Handed on to the other panes.
        {{ID_DEPOT_FORWARD_USERS, ID_DEPOT_FORWARD_CLIENTS},
         kIdle,
         [](const Ask& a) { return a.f.count > 0 && a.f.mode <= 1; },
         [](const Ask& a)
         {
             CQxAppState* app = GetAppState();
             const bool users = a.id == ID_DEPOT_FORWARD_USERS;
             // Without an application state the name is empty and the menu text is formatted
             // around nothing.
             const std::wstring name = !app    ? std::wstring()
                                       : users ? app->m_Settings.GetUser()
                                               : app->m_Settings.GetClient();
             // The name is cut before it is inserted, so the limit of kNameChars applies to the
             // name alone and not to the whole text.
             return FormatStringResource(users ? IDS_DEPOTCMD_FORWARD_USERS
                                               : IDS_DEPOTCMD_FORWARD_CLIENTS,
                                         {wxString(LeftChars(name, kNameChars))});
         }},
        {{ID_PANE_FILTER_D, ID_PANE_FILTER_E},
         kIdle,
         [](const Ask& a) { return a.f.level >= kLevelLabelsOfFiles && a.f.count > 0; }},
        {{ID_DEPOT_FORWARD_JOBS, ID_SUBMITTED_INTEG_FILTER},
         kIdle,
         [](const Ask& a) { return a.f.count > 0; }},
        {{ID_PANE_FILTER_C},
         kIdle,
         [](const Ask& a) { return a.tree.ForwardTarget(a.id) != nullptr; },
         [](const Ask& a)
         {
             // Looked up again because the text is asked for even when the rule says disabled, so
             // a null target does reach this point. The empty text returned then leaves the item's
             // own wording in place.
             wxWindow* target = a.tree.ForwardTarget(a.id);
             if (!target) return wxString();
             // For this id ForwardTarget returns either m_hDeltaWnd or m_hOldChgWnd when it is not
             // null, so one comparison settles the wording.
             return LoadStringResource(target == a.tree.m_hDeltaWnd
                                           ? IDS_DEPOTCMD_FILTER_PENDING
                                           : IDS_DEPOTCMD_FILTER_SUBMITTED);
         }},
    };
    return rules;
}

// Answers for one command by finding its rule and running it against fresh facts. False means that
// no rule lists the id, and enabled is then left as the caller set it. An empty text on success
// means that the item keeps its own.
bool CDepotTreeCtrl::GetCommandState(uint32_t id, bool& enabled, wxString& text)
{
    text.clear();
    const CommandFacts f = GatherCommandFacts();
    for (const CommandRule& rule : CommandRule::All())
    {
        if (std::find(rule.ids.begin(), rule.ids.end(), id) == rule.ids.end()) continue;
        const CommandRule::Ask ask{*this, f, id};
        // While the server is busy an idle-only rule is not run at all, which spares its walk over
        // the selection.
        enabled = !(rule.idleOnly && f.busy) && rule.enabled(ask);
        // Computed for a disabled command as well, so text functions can't rely on their enabled
        // test having passed.
        if (rule.text) text = rule.text(ask);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Binding and routing

void CDepotTreeCtrl::BindCommandRules()
{
    // Kept apart from the rule table: a new rule has no effect in the menus until its id is also
    // here or in kForwarded, since this list drives both the update binding and the routing from
    // the frame.
    std::vector<uint32_t> ids = {ID_FILE_GET_LATEST,
                                 ID_FILE_SYNC_PREVIEW,
                                 ID_FILE_SYNC_CUSTOM,
                                 ID_FILE_FORCE_SYNC_HAVE,
                                 ID_FILE_FORCE_SYNC_HEAD,
                                 ID_FILE_SYNC_REMOVE,
                                 ID_FILE_OPEN_FOR_EDIT,
                                 ID_FILE_ADD_OR_EDIT,
                                 ID_FILE_EDIT_TO_TARGET,
                                 ID_FILE_DELETE,
                                 ID_FILE_DELETE_TO_TARGET,
                                 ID_DEPOT_DROP_MENU_CANCEL,
                                 ID_FILE_REVERT,
                                 ID_FILE_LOCK,
                                 ID_FILE_UNLOCK,
                                 ID_FILE_RECOVER_DELETED,
                                 ID_DEPOT_DELETE_LOCAL_FILES,
                                 ID_FILE_RECONCILE,
                                 ID_FILE_DIFF_HAVE,
                                 ID_DEPOT_DIFF_TWO,
                                 ID_FILE_HISTORY,
                                 ID_DEPOT_FILE_INFO,
                                 ID_DEPOT_INTEGRATE_SPECS,
                                 ID_DEPOT_INTEGRATE_BRANCH,
                                 ID_DEPOT_RENAME_MOVE,
                                 ID_PENDING_SUBMIT_SELECTED,
                                 ID_STATUS_FIND_IN_PENDING,
                                 ID_FILE_REVISION_GRAPH,
                                 ID_FILE_ANNOTATE,
                                 ID_DEPOT_ANNOTATE,
                                 ID_DEPOT_ANNOTATE_ALL,
                                 ID_DEPOT_ANNOTATE_CHANGES,
                                 ID_DEPOT_ANNOTATE_ALL_CHANGES,
                                 ID_FILE_VIEW,
                                 ID_DEPOT_VIEW_CHOOSE,
                                 ID_DEPOT_VIEW_BROWSE,
                                 ID_FILE_OPEN_IN_EDITOR,
                                 ID_DEPOT_EDIT_CHOOSE,
                                 ID_DEPOT_EDIT_BROWSE,
                                 ID_DEPOT_EDIT_REMOVE_VIEWER,
                                 ID_DEPOT_VIEW_REMOVE_VIEWER,
                                 ID_EDIT_COPY,
                                 ID_DEPOT_COPY_CLIENT_PATHS,
                                 ID_EDIT_SELECT_ALL,
                                 ID_DEPOT_ADD_BOOKMARK,
                                 ID_FILE_ADD,
                                 ID_DEPOT_FIND_UNDER_FOLDER,
                                 ID_FRAME_FIND,
                                 ID_FRAME_FIND_NEXT,
                                 ID_FRAME_FIND_PREVIOUS,
                                 ID_DEPOT_FILTER,
                                 ID_DEPOT_FILTER_CLEAR,
                                 ID_DEPOT_REFRESH,
                                 ID_FRAME_EXPLORER,
                                 ID_FRAME_COMMAND_PROMPT};
    // Builds the ids by offset, so both groups must stay consecutive. The slots must also be
    // listed in the rule table, or GetCommandState finds no rule for them.
    for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
    {
        ids.push_back(ID_DEPOT_VIEW_RECENT_0 + uint32_t(i));
        ids.push_back(ID_DEPOT_EDIT_RECENT_0 + uint32_t(i));
    }
    // Added after the others so that the forwarded commands get update handlers and frame routing
    // too.
    ids.insert(ids.end(), std::begin(kForwarded), std::end(kForwarded));
    for (uint32_t id : ids)
        Bind(wxEVT_UPDATE_UI, &CDepotTreeCtrl::OnCommandUpdate, this, ToWx(id));
    // Only the forwarded commands get their menu handler here; for the rest this method binds just
    // the update side.
    for (uint32_t id : kForwarded)
        Bind(wxEVT_MENU, &CDepotTreeCtrl::OnForwardedCommand, this, ToWx(id));
    // The menu bar, the main toolbar and the context menu (the frame
    // owns it) ask the frame: it hands them to the tree while the depot
    // pane is the active one.
    for (uint32_t id : ids)
        RouteFromFrame({id});
    Bind(wxEVT_CONTEXT_MENU, &CDepotTreeCtrl::OnContextMenu, this);
}

// Turns a rule's answer into the state of the menu or toolbar item. The same handler serves direct
// events and those routed from the frame, because everything it needs comes from the event's id.
void CDepotTreeCtrl::OnCommandUpdate(wxUpdateUIEvent& event)
{
    const uint32_t id = guiplatform::CommandIds::FromWx(event.GetId());
    // These two have no rule in the table. The control that would run them knows whether it has a
    // filter to clear, so it is asked instead.
    if (id == ID_PANE_FILTER_CLEAR_C || id == ID_PANE_FILTER_CLEAR_D)
    {
        AskForwardTarget(id, event);
        return;
    }
    bool enabled = false;
    wxString text;
    if (!GetCommandState(id, enabled, text))
    {
        // An id without a rule is passed on, so that another handler can still answer it.
        event.Skip();
        return;
    }
    // The frame's answer replaces the rule's, so this must run before Enable. Without a host the
    // rule's own result stands and no picture changes.
    if (std::find(std::begin(kWithPicture), std::end(kWithPicture), id) != std::end(kWithPicture))
        if (IQxPaneHost* host = QxPaneHost()) enabled = host->SetMenuItemBitmap(event, enabled);
    event.Enable(enabled);
    // Setting an empty text would blank the item, so empty is treated as no change.
    if (!text.empty()) event.SetText(text);
}

// The one place that maps a forwarded command to its control, used for the update, for the command
// itself and by the ID_PANE_FILTER_C rule, so that what is offered and what runs agree. Null means
// nobody can take the command now.
wxWindow* CDepotTreeCtrl::ForwardTarget(uint32_t id) const
{
    switch (id)
    {
    case ID_DEPOT_FORWARD_USERS:
        return m_hUserWnd;
    case ID_DEPOT_FORWARD_CLIENTS:
        return m_hClientWnd;
    case ID_PANE_FILTER_CLEAR_D:
    case ID_PANE_FILTER_D:
    case ID_PANE_FILTER_E:
        return m_hLabelWnd;
    case ID_DEPOT_FORWARD_JOBS:
    case ID_SUBMITTED_INTEG_FILTER:
        return m_hJobWnd;
    case ID_PANE_FILTER_CLEAR_C:
    case ID_PANE_FILTER_C:
    {
        // The changelist pane shown on the right, pending before submitted.
        IQxPaneHost* host = QxPaneHost();
        if (!host) return nullptr;
        if (host->RightPaneShown() == kPendingPaneIndex) return m_hDeltaWnd;
        if (host->RightPaneShown() == kSubmittedPaneIndex) return m_hOldChgWnd;
        return nullptr;
    }
    default:
        return nullptr;
    }
}

// Sends the address of the event itself, so the pane writes its answer straight into it. This
// relies on Send finishing the delivery before it returns: the event belongs to the caller, and
// its enabled state is read again below.
void CDepotTreeCtrl::AskForwardTarget(uint32_t id, wxUpdateUIEvent& event)
{
    // The pane that runs the command answers; unanswered it stays off.
    event.Enable(false);
    wxWindow* target = ForwardTarget(id);
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    // With no target or no message bus the question is not sent, and the item stays disabled from
    // the call above.
    if (target && bus)
        bus->Send(guiplatform::WindowTarget::Attach(target),
                  id == ID_PANE_FILTER_CLEAR_D ? WM_LABEL_UPDATE_CMD_UI : WM_UPDATE_CMD_UI, 0,
                  reinterpret_cast<intptr_t>(&event));
    // This id carries a picture, but OnCommandUpdate returns before its own picture step, so the
    // swap happens here, after the pane has answered. GetEnabled() passes that answer to the
    // frame.
    if (id == ID_PANE_FILTER_CLEAR_C)
        if (IQxPaneHost* host = QxPaneHost())
            event.Enable(host->SetMenuItemBitmap(event, event.GetEnabled()));
}

// Runs a forwarded command by sending a copy to the control ForwardTarget names. If there is none
// the command ends here without effect, since the event is not skipped.
void CDepotTreeCtrl::OnForwardedCommand(wxCommandEvent& event)
{
    // Handed to the pane's control alone: offered up the window chain it
    // would come back here through the frame.
    if (wxWindow* target = ForwardTarget(guiplatform::CommandIds::FromWx(event.GetId())))
    {
        // A fresh event carries over only the command id; any other data of the original is not
        // copied. The tree is set as its source, so the receiver can tell where it came from.
        wxCommandEvent forwarded(wxEVT_MENU, event.GetId());
        forwarded.SetEventObject(this);
        target->GetEventHandler()->ProcessEventLocally(forwarded);
    }
}
