// CDepotTreeCtrl's command surface: the update rule of every command the
// tree takes (enabled state, and the menu text where it changes), the
// road of those rules from the menu bar, the toolbars and the context
// menu, and the commands the tree only hands on to another pane.
//
// The rules read the Selection* predicates, which compute once per idle
// pass: a menu of thirty items walks the selection a few times, not
// thirty.
#include "CDepotTreeCtrl.h"

#include "CMainFrame.h"
#include "CQxAppState.h"
#include "CQxPaneOperations.h"
#include "CQxPaneView.h"
#include "CommandIds.h"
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
constexpr int kPendingPaneIndex = 0, kSubmittedPaneIndex = 6;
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

bool HasAnnotatableType(const std::wstring& type)
{
    for (const wchar_t* kind : {L"text", L"symlink", L"unicode", L"utf16"})
        if (type.find(kind) != std::wstring::npos) return true;
    return false;
}

bool AnyRecentViewer()
{
    CQxAppState* app = GetAppState();
    if (!app) return false;
    for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
        if (!app->m_Settings.GetRecentViewer(i).empty()) return true;
    return false;
}

bool RecentViewerUsed(int index)
{
    CQxAppState* app = GetAppState();
    return app && !app->m_Settings.GetRecentViewer(index).empty();
}
} // namespace

// What every rule reads, gathered once per update.
struct CDepotTreeCtrl::CommandFacts
{
    bool busy = false;
    int level = 0;
    int mode = 0;
    bool filtered = false;
    bool opDialog = false; // a modeless operation dialog is open
    bool formOpen = false; // the pending pane edits a changelist
    int count = 0;
    bool folder = false;
    bool remoteFolder = false; // a folder selected and the first item in a remote depot
    bool emptyFirst = false;   // the first item is a marked empty folder of a local view
    CQxFileStats* first = nullptr;
    bool oneFile = false;
};

CDepotTreeCtrl::CommandFacts CDepotTreeCtrl::GatherCommandFacts()
{
    CommandFacts f;
    CQxAppState* app = GetAppState();
    CMainFrame* frame = g_pMainFrame.load();
    f.busy = app && app->m_ServerState.IsBusy();
    f.level = QxServerLevel();
    f.mode = ViewMode();
    f.filtered = m_bFilterActive;
    f.opDialog = frame && frame->m_bModelessOpDialog;
    f.formOpen = frame && frame->GetPaneOperations().IsEditWindowOpen(kPendingPane);
    f.count = CMultiSelTreeCtrl::GetSelectedCount();
    f.folder = f.count > 0 && SelectionHasFolder();
    const wxTreeItemId first = f.count > 0 ? GetSelectedItem(0) : wxTreeItemId();
    f.remoteFolder = f.folder && IsRemoteDepotPath(GetItemPath(first));
    f.emptyFirst =
        first.IsOk() && f.mode >= 2 &&
        wxTreeCtrl::GetItemText(first).Contains(LoadStringResource(IDS_DEPOT_EMPTY_FOLDER));
    f.first = first.IsOk() ? GetFileRecord(first) : nullptr;
    f.oneFile = f.count == 1 && f.first;
    return f;
}

bool CDepotTreeCtrl::GetCommandState(uint32_t id, bool& enabled, wxString& text)
{
    text.clear();
    const CommandFacts f = GatherCommandFacts();
    const bool sel = f.count > 0;
    // The selection rules several commands share.
    auto folderOk = [&] { return f.folder && !f.filtered; };
    auto folderEditOk = [&] { return folderOk() && !f.remoteFolder; };
    auto localInDepot = [&] { return SelectionHasLocalFile() && !SelectionAllNotInDepot(); };
    auto syncSelection = [&] { return folderOk() || localInDepot() || f.emptyFirst; };
    auto editOk = [&] { return folderEditOk() || SelectionHasEditable(); };
    auto firstItem = [&] { return sel ? GetSelectedItem(0) : wxTreeItemId(); };
    auto oneFileInDepot = [&] { return f.oneFile && !SelectionAllNotInDepot(); };
    auto explorerOk = [&]
    { return sel && ((!f.folder && SelectionHasLocalFile()) || f.count == 1); };

    switch (id)
    {
    case ID_FILE_GET_LATEST:
    case ID_FILE_SYNC_PREVIEW:
        enabled = !f.busy &&
                  ((f.folder ? !f.filtered : SelectionHasOutOfDate() && SelectionHasLocalFile()) ||
                   f.emptyFirst);
        return true;
    case ID_FILE_SYNC_CUSTOM:
        enabled = !f.busy && sel && !f.opDialog && syncSelection();
        text = LoadStringResource(f.level < kLevelHaveSync ? IDS_DEPOTCMD_SYNC_CUSTOM_OLD
                                                           : IDS_DEPOTCMD_SYNC_CUSTOM);
        return true;
    case ID_FILE_FORCE_SYNC_HAVE:
        enabled = !f.busy && sel && syncSelection();
        text = LoadStringResource(IDS_DEPOTCMD_FORCE_SYNC_HAVE);
        return true;
    case ID_FILE_FORCE_SYNC_HEAD:
        enabled = !f.busy && f.level >= kLevelHaveSync && sel && syncSelection();
        return true;
    case ID_FILE_SYNC_REMOVE:
        enabled = !f.busy && (folderOk() || SelectionHasSyncedUnopened());
        return true;
    case ID_FILE_OPEN_FOR_EDIT:
    case ID_FILE_ADD_OR_EDIT:
    {
        const bool addable = SelectionHasAddable();
        const bool editable = SelectionHasEditable();
        enabled =
            !f.busy && (folderEditOk() || editable || addable || SelectionHasIntegrateEditable());
        const bool menu = m_bContextMenuActive;
        if (f.mode == kModeLocalAll && addable && !f.folder)
            text = LoadStringResource(!editable ? IDS_DEPOTCMD_MARK_FOR_ADD
                                      : menu    ? IDS_DEPOTCMD_EDIT_OR_ADD
                                                : IDS_DEPOTCMD_EDIT_OR_ADD_BAR);
        else
            text = LoadStringResource(menu ? IDS_DEPOTCMD_OPEN_FOR_EDIT
                                           : IDS_DEPOTCMD_OPEN_FOR_EDIT_BAR);
        return true;
    }
    case ID_FILE_EDIT_TO_TARGET:
    case ID_FILE_DELETE:
    case ID_FILE_DELETE_TO_TARGET:
        enabled = !f.busy && editOk();
        return true;
    case ID_DEPOT_DROP_MENU_CANCEL:
        enabled = true;
        return true;
    case ID_FILE_REVERT:
        enabled = !f.busy && !f.folder && SelectionHasOpened();
        return true;
    case ID_FILE_LOCK:
        enabled = !f.busy && (folderEditOk() || SelectionHasUnlockedOpened());
        return true;
    case ID_FILE_UNLOCK:
        enabled = !f.busy && (folderEditOk() || SelectionHasLockedByMe());
        return true;
    case ID_FILE_RECOVER_DELETED:
        enabled =
            !f.busy && f.level >= kLevelRecoverDeleted && !f.folder && SelectionHasRecoverable();
        return true;
    case ID_DEPOT_DELETE_LOCAL_FILES:
        enabled = sel && SelectionAllLocalOnly();
        return true;
    case ID_FILE_RECONCILE:
    case ID_DEPOT_ADD_BOOKMARK:
        enabled = !f.busy && (id == ID_FILE_RECONCILE ? sel : f.count == 1);
        return true;
    case ID_FILE_DIFF_HAVE:
        enabled = !f.busy && f.oneFile && (IsOpenedItem(firstItem()) || f.first->m_HaveRev > 0);
        return true;
    case ID_DEPOT_DIFF_TWO:
    {
        const wxTreeItemId a = firstItem();
        const wxTreeItemId b = f.count == 2 ? GetSelectedItem(1) : wxTreeItemId();
        enabled = !f.busy && sel && !IsTopLevelItem(a) &&
                  (f.count == 1 ||
                   (b.IsOk() && IsFolderItem(a) == IsFolderItem(b) && !IsTopLevelItem(b)));
        return true;
    }
    case ID_FILE_HISTORY:
    case ID_FILE_REVISION_GRAPH:
        enabled = !f.busy && oneFileInDepot();
        return true;
    case ID_DEPOT_FILE_INFO:
        enabled = !f.busy && f.oneFile;
        return true;
    case ID_DEPOT_INTEGRATE_SPECS:
    case ID_DEPOT_INTEGRATE_BRANCH:
        enabled = !f.busy && (!f.folder || !f.filtered) && sel && !f.opDialog && !f.formOpen;
        return true;
    case ID_DEPOT_RENAME_MOVE:
        enabled = !f.busy && !f.opDialog && !f.formOpen && !SelectionHasRemoteFile() &&
                  (folderEditOk() || localInDepot());
        return true;
    case ID_PENDING_SUBMIT_SELECTED:
        enabled = !f.busy && f.count == 1 && !f.folder && SelectionHasOpened();
        return true;
    case ID_STATUS_FIND_IN_PENDING:
        enabled = !f.busy && f.count == 1 && (SelectionHasOpened() || SelectionHasOpenedByOther());
        text = LoadStringResource(m_bContextMenuActive ? IDS_DEPOTCMD_SHOW_IN_PENDING
                                                       : IDS_DEPOTCMD_FIND_IN_PENDING);
        return true;
    case ID_FILE_ANNOTATE:
    case ID_DEPOT_ANNOTATE:
    case ID_DEPOT_ANNOTATE_ALL:
    case ID_DEPOT_ANNOTATE_CHANGES:
    case ID_DEPOT_ANNOTATE_ALL_CHANGES:
        enabled = !f.busy && f.level >= kLevelAnnotate && oneFileInDepot() &&
                  HasAnnotatableType(f.first->m_HeadType);
        return true;
    case ID_FILE_VIEW:
    case ID_DEPOT_VIEW_CHOOSE:
        enabled = !f.busy && f.oneFile && !IsDeletedUnsynced(firstItem());
        return true;
    case ID_FILE_OPEN_IN_EDITOR:
    case ID_DEPOT_EDIT_CHOOSE:
    {
        bool busyToo = false;
        enabled = !f.busy && OkToOpenSingleInEditor(busyToo) && !IsDeletedUnsynced(firstItem());
        return true;
    }
    case ID_DEPOT_VIEW_RECENT_0:
    case ID_DEPOT_VIEW_RECENT_1:
    case ID_DEPOT_VIEW_RECENT_2:
    case ID_DEPOT_VIEW_RECENT_3:
    case ID_DEPOT_VIEW_RECENT_4:
        enabled = RecentViewerUsed(int(id - ID_DEPOT_VIEW_RECENT_0));
        return true;
    case ID_DEPOT_EDIT_RECENT_0:
    case ID_DEPOT_EDIT_RECENT_1:
    case ID_DEPOT_EDIT_RECENT_2:
    case ID_DEPOT_EDIT_RECENT_3:
    case ID_DEPOT_EDIT_RECENT_4:
        enabled = RecentViewerUsed(int(id - ID_DEPOT_EDIT_RECENT_0));
        return true;
    case ID_DEPOT_VIEW_BROWSE:
    case ID_DEPOT_EDIT_BROWSE:
        // Always offered: the item exists only in a file's submenu.
        enabled = true;
        return true;
    case ID_DEPOT_EDIT_REMOVE_VIEWER:
    case ID_DEPOT_VIEW_REMOVE_VIEWER:
        enabled = AnyRecentViewer();
        return true;
    case ID_EDIT_COPY:
        enabled = sel;
        return true;
    case ID_DEPOT_COPY_CLIENT_PATHS:
        enabled = sel && (IsLocalView() || SelectionAllHaveClientPath());
        return true;
    case ID_EDIT_SELECT_ALL:
        enabled = f.count == 1 || (f.count > 1 && GetItemParent(firstItem()) ==
                                                      GetItemParent(GetSelectedItem(f.count - 1)));
        return true;
    case ID_FILE_ADD:
        enabled = !f.busy;
        return true;
    case ID_DEPOT_FIND_UNDER_FOLDER:
        enabled = !f.busy && f.count == 1 && f.folder;
        return true;
    case ID_FRAME_FIND:
        enabled = !f.busy;
        text = LoadStringResource(IDS_DEPOTCMD_FIND_FILES);
        return true;
    case ID_FRAME_FIND_NEXT:
    case ID_FRAME_FIND_PREVIOUS:
        enabled = !f.busy && !m_LocatedFiles.empty() && sel && !SortByExtension();
        return true;
    case ID_DEPOT_FILTER:
    {
        CMainFrame* frame = g_pMainFrame.load();
        enabled = !f.busy && !(frame && frame->m_bViewModeAlt) && !m_bBuildingFilter;
        return true;
    }
    case ID_DEPOT_FILTER_CLEAR:
        enabled = !f.busy && f.filtered;
        return true;
    case ID_DEPOT_REFRESH:
        enabled = !f.busy && !f.opDialog;
        return true;
    case ID_FRAME_EXPLORER:
        enabled = explorerOk();
        return true;
    case ID_FRAME_COMMAND_PROMPT:
        enabled = !f.busy || explorerOk();
        return true;
    case ID_DEPOT_FORWARD_USERS:
    case ID_DEPOT_FORWARD_CLIENTS:
    {
        enabled = !f.busy && sel && f.mode <= 1;
        CQxAppState* app = GetAppState();
        const std::wstring name = !app                           ? std::wstring()
                                  : id == ID_DEPOT_FORWARD_USERS ? app->m_Settings.GetUser()
                                                                 : app->m_Settings.GetClient();
        text = FormatStringResource(id == ID_DEPOT_FORWARD_USERS ? IDS_DEPOTCMD_FORWARD_USERS
                                                                 : IDS_DEPOTCMD_FORWARD_CLIENTS,
                                    {wxString(LeftChars(name, kNameChars))});
        return true;
    }
    case ID_PANE_FILTER_D:
    case ID_PANE_FILTER_E:
        enabled = !f.busy && f.level >= kLevelLabelsOfFiles && sel;
        return true;
    case ID_DEPOT_FORWARD_JOBS:
    case ID_SUBMITTED_INTEG_FILTER:
        enabled = !f.busy && sel;
        return true;
    case ID_PANE_FILTER_C:
    {
        wxWindow* target = ForwardTarget(id);
        enabled = !f.busy && target;
        if (target)
            text = LoadStringResource(target == m_hDeltaWnd ? IDS_DEPOTCMD_FILTER_PENDING
                                                            : IDS_DEPOTCMD_FILTER_SUBMITTED);
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Binding and routing

void CDepotTreeCtrl::BindCommandRules()
{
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
    for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
    {
        ids.push_back(ID_DEPOT_VIEW_RECENT_0 + uint32_t(i));
        ids.push_back(ID_DEPOT_EDIT_RECENT_0 + uint32_t(i));
    }
    ids.insert(ids.end(), std::begin(kForwarded), std::end(kForwarded));
    for (uint32_t id : ids)
        Bind(wxEVT_UPDATE_UI, &CDepotTreeCtrl::OnCommandUpdate, this, ToWx(id));
    for (uint32_t id : kForwarded)
        Bind(wxEVT_MENU, &CDepotTreeCtrl::OnForwardedCommand, this, ToWx(id));
    // The menu bar, the main toolbar and the context menu (the frame
    // owns it) ask the frame: it hands them to the tree while the depot
    // pane is the active one.
    for (uint32_t id : ids)
        RouteFromFrame({id});
    Bind(wxEVT_CONTEXT_MENU, &CDepotTreeCtrl::OnContextMenu, this);
}

void CDepotTreeCtrl::OnCommandUpdate(wxUpdateUIEvent& event)
{
    const uint32_t id = guiplatform::CommandIds::FromWx(event.GetId());
    if (id == ID_PANE_FILTER_CLEAR_C || id == ID_PANE_FILTER_CLEAR_D)
    {
        AskForwardTarget(id, event);
        return;
    }
    bool enabled = false;
    wxString text;
    if (!GetCommandState(id, enabled, text))
    {
        event.Skip();
        return;
    }
    if (std::find(std::begin(kWithPicture), std::end(kWithPicture), id) != std::end(kWithPicture))
        if (CMainFrame* frame = g_pMainFrame.load())
            enabled = frame->SetMenuItemBitmap(event, enabled);
    event.Enable(enabled);
    if (!text.empty()) event.SetText(text);
}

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
        CMainFrame* frame = g_pMainFrame.load();
        if (!frame) return nullptr;
        if (frame->m_nRightPane == kPendingPaneIndex) return m_hDeltaWnd;
        if (frame->m_nRightPane == kSubmittedPaneIndex) return m_hOldChgWnd;
        return nullptr;
    }
    default:
        return nullptr;
    }
}

void CDepotTreeCtrl::AskForwardTarget(uint32_t id, wxUpdateUIEvent& event)
{
    // The pane that runs the command answers; unanswered it stays off.
    event.Enable(false);
    wxWindow* target = ForwardTarget(id);
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    if (target && bus)
        bus->Send(guiplatform::WindowTarget::Attach(target),
                  id == ID_PANE_FILTER_CLEAR_D ? WM_LABEL_UPDATE_CMD_UI : WM_UPDATE_CMD_UI, 0,
                  reinterpret_cast<intptr_t>(&event));
    if (id == ID_PANE_FILTER_CLEAR_C)
        if (CMainFrame* frame = g_pMainFrame.load())
            event.Enable(frame->SetMenuItemBitmap(event, event.GetEnabled()));
}

void CDepotTreeCtrl::OnForwardedCommand(wxCommandEvent& event)
{
    // Handed to the pane's control alone: offered up the window chain it
    // would come back here through the frame.
    if (wxWindow* target = ForwardTarget(guiplatform::CommandIds::FromWx(event.GetId())))
    {
        wxCommandEvent forwarded(wxEVT_MENU, event.GetId());
        forwarded.SetEventObject(this);
        target->GetEventHandler()->ProcessEventLocally(forwarded);
    }
}
