// CDepotTreeCtrl's context menu: built for the selection each time, with
// its sync, integrate, view and edit submenus, the short menu of a
// folder marked empty, and the user's tools. The main window owns the
// tracked menu, so its commands and update questions take the frame's
// road to the active pane, which the menu makes the depot pane first.
#include "CDepotTreeCtrl.h"

#include "CMainFrame.h"
#include "CQxAppState.h"
#include "CQxMenu.h"
#include "CQxPaneView.h"
#include "CommandIds.h"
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
    explicit MenuFiller(wxMenu& menu) : m_Menu(menu) {}
    void Item(uint32_t id, const wxString& text, wxItemKind kind = wxITEM_NORMAL)
    {
        PayOwed();
        m_Menu.Append(ToWx(id), text, wxString(), kind);
    }
    wxMenuItem* Sub(wxMenu* sub, const wxString& text)
    {
        PayOwed();
        return m_Menu.AppendSubMenu(sub, text);
    }
    void Separator()
    {
        const size_t n = m_Menu.GetMenuItemCount();
        if (n > 0 && !m_Menu.FindItemByPosition(n - 1)->IsSeparator()) m_Menu.AppendSeparator();
        m_bOwed = false;
    }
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

void CDepotTreeCtrl::SetContextMenuHook(std::function<void(wxMenu&, const wxPoint&)> hook)
{
    MenuHook() = std::move(hook);
}

void CDepotTreeCtrl::OnContextMenu(wxContextMenuEvent& event)
{
    ShowContextMenu(event.GetPosition());
}

void CDepotTreeCtrl::ShowContextMenu(const wxPoint& screen)
{
    m_ContextMenuPoint = screen;
    // The depot pane becomes the active one: the frame hands the menu's
    // commands and update questions to the active pane.
    if (CQxPaneView* view = GetPaneView(); view && CQxPaneView::GetActiveView() != view)
    {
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
        // From the keyboard: the first selected item, the menu near the
        // tree's corner.
        GetContextMenuTarget(item, at);
        int frameWidth = wxSystemSettings::GetMetric(wxSYS_FRAMESIZE_X);
        if (frameWidth < 0) frameWidth = kFrameWidthFallback;
        at = ClientToScreen(wxPoint(frameWidth + 2, frameWidth + 2));
    }
    else
    {
        // A click: the item under the point, which becomes the only
        // selected one when it was not selected.
        Logic().m_bMenuAtClick = true;
        GetContextMenuTarget(item, at);
        at = ClientToScreen(at);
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
    CQxMenu menu;
    if (item.IsOk() &&
        wxTreeCtrl::GetItemText(item).Contains(LoadStringResource(IDS_DEPOT_EMPTY_FOLDER)))
    {
        BuildEmptyFolderMenu(menu);
        TrackContextMenu(menu, at);
        return;
    }
    if (item.IsOk()) BuildSelectionMenu(menu, true, at);
    if (CMainFrame* frame = g_pMainFrame.load()) frame->AppendToolsToContextMenu(&menu);
    TrackContextMenu(menu, at);
}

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

void CDepotTreeCtrl::BuildSelectionMenu(CQxMenu& menu, bool target, wxPoint& at)
{
    CQxAppState* app = GetAppState();
    CMainFrame* frame = g_pMainFrame.load();
    const bool busy = app && app->m_ServerState.IsBusy();
    const int level = QxServerLevel();
    const int mode = ViewMode();
    const bool filtered = m_bFilterActive;
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    if (count == 0) return;
    const wxTreeItemId first = GetSelectedItem(0);
    CQxFileStats* firstFile = GetFileRecord(first);
    // Computed once for the whole menu.
    const bool folder = SelectionHasFolder();
    const bool local = SelectionHasLocalFile();
    const bool addable = SelectionHasAddable();
    const bool editable = SelectionHasEditable();
    const bool outOfDate = SelectionHasOutOfDate();
    const bool allOutside = SelectionAllNotInDepot();
    const bool syncedUnopened = SelectionHasSyncedUnopened();
    MenuFiller fill(menu);
    wxString text;
    bool on = false;

    if (count == 1 && folder)
    {
        fill.Item(ID_FILE_ADD, Text(IDS_DEPOTCMD_ADD_FILES));
        // Raised so that the pointer rests on the next entries.
        at.y -= 2 * guiplatform::SystemMetric(guiplatform::Metric::MenuHeight);
        fill.Owe();
    }

    // Sync submenu.
    auto* sync = new CQxMenu;
    auto syncTail = [&]
    {
        GetCommandState(ID_FILE_SYNC_CUSTOM, on, text);
        sync->Append(ToWx(ID_FILE_SYNC_CUSTOM), text);
        GetCommandState(ID_FILE_FORCE_SYNC_HAVE, on, text);
        sync->Append(ToWx(ID_FILE_FORCE_SYNC_HAVE), text);
        sync->Append(ToWx(ID_FILE_FORCE_SYNC_HEAD), Text(IDS_DEPOTCMD_FORCE_SYNC_HEAD));
    };
    if (folder || (local && outOfDate))
    {
        sync->Append(ToWx(ID_FILE_GET_LATEST), Text(IDS_DEPOTCMD_SYNC));
        sync->Append(ToWx(ID_FILE_SYNC_PREVIEW), Text(IDS_DEPOTCMD_SYNC_PREVIEW));
    }
    if (folder || (local && !allOutside)) syncTail();
    if (sync->GetMenuItemCount() > 0 && !busy && (folder ? !filtered : (local || syncedUnopened)))
        fill.Sub(sync, Text(IDS_DEPOTCMD_SYNC_MENU));
    else
        delete sync;
    fill.Owe();

    const bool remote = folder && IsRemoteDepotPath(GetItemPath(first));
    const bool folderEdit = folder && !filtered && !remote;

    // Open for edit or add, integrate.
    if (folderEdit || editable || addable || SelectionHasIntegrateEditable())
    {
        if (mode == kModeLocalAll && !folder && addable && editable)
            fill.Item(ID_FILE_OPEN_FOR_EDIT, Text(IDS_DEPOTCMD_EDIT_OR_ADD));
        else if (mode == kModeLocalAll && !folder && addable)
            fill.Item(ID_FILE_ADD_OR_EDIT, Text(IDS_DEPOTCMD_MARK_FOR_ADD));
        else
            fill.Item(ID_FILE_OPEN_FOR_EDIT, Text(IDS_DEPOTCMD_OPEN_FOR_EDIT));
    }
    if (!busy && (folder ? !filtered : !allOutside))
    {
        auto* integ = new CQxMenu;
        integ->Append(ToWx(ID_DEPOT_INTEGRATE_SPECS), Text(IDS_DEPOTCMD_INTEGRATE_SPECS));
        integ->Append(ToWx(ID_DEPOT_INTEGRATE_BRANCH), Text(IDS_DEPOTCMD_INTEGRATE_BRANCH));
        fill.Sub(integ, Text(IDS_DEPOTCMD_INTEGRATE_MENU));
        if ((folder || (editable && local)) && !remote)
            fill.Item(ID_DEPOT_RENAME_MOVE, Text(IDS_DEPOTCMD_RENAME_MOVE));
    }

    // Submit, delete and the other file operations.
    const bool oneFile = count == 1 && firstFile;
    if (oneFile && IsOpenedItem(first))
        fill.Item(ID_PENDING_SUBMIT_SELECTED, Text(IDS_DEPOTCMD_SUBMIT));
    fill.PayOwed();
    if (folderEdit || editable)
        fill.Item(ID_FILE_DELETE, Text(IDS_DEPOTCMD_DELETE));
    else if (SelectionAllLocalOnly())
    {
        fill.Separator();
        fill.Item(ID_DEPOT_DELETE_LOCAL_FILES, Text(IDS_DEPOTCMD_DELETE_LOCAL));
        if (count == 2)
        {
            fill.Separator();
            fill.Item(ID_DEPOT_DIFF_TWO, Text(IDS_DEPOTCMD_DIFF_TWO_FILES));
        }
    }
    if (!busy && (folder ? !filtered : (local || syncedUnopened) && !allOutside))
        fill.Item(ID_FILE_SYNC_REMOVE, Text(IDS_DEPOTCMD_SYNC_REMOVE));
    if (!folder && SelectionHasRecoverable())
        fill.Item(ID_FILE_RECOVER_DELETED, Text(IDS_DEPOTCMD_RECOVER));
    if (folder ? folderEdit : SelectionHasUnlockedOpened())
        fill.Item(ID_FILE_LOCK, Text(IDS_DEPOTCMD_LOCK));
    if (folder ? folderEdit : SelectionHasLockedByMe())
        fill.Item(ID_FILE_UNLOCK, Text(IDS_DEPOTCMD_UNLOCK));
    if (!folder && SelectionHasOpened()) fill.Item(ID_FILE_REVERT, Text(IDS_DEPOTCMD_REVERT));

    // Diff and the single file's entries.
    const wxTreeItemId second = count == 2 ? GetSelectedItem(1) : wxTreeItemId();
    if (oneFile && !folder)
    {
        if (!fill.Empty()) fill.Separator();
        if (!allOutside)
        {
            fill.Item(ID_FILE_DIFF_HAVE, Text(IsOpenedItem(first) ? IDS_DEPOTCMD_DIFF_OPENED
                                                                  : IDS_DEPOTCMD_DIFF_UNOPENED));
            fill.Item(ID_DEPOT_DIFF_TWO, Text(IDS_DEPOTCMD_DIFF_TWO_FILES));
        }
        const bool deletedUnsynced = IsDeletedUnsynced(first);
        auto* view = new CQxMenu;
        auto annotate = [&](bool all)
        {
            if (!all) view->Append(ToWx(ID_DEPOT_ANNOTATE), Text(IDS_DEPOTCMD_ANNOTATE));
            view->Append(ToWx(ID_DEPOT_ANNOTATE_ALL), Text(IDS_DEPOTCMD_ANNOTATE_ALL));
            if (!all)
                view->Append(ToWx(ID_DEPOT_ANNOTATE_CHANGES), Text(IDS_DEPOTCMD_ANNOTATE_CHANGES));
            view->Append(ToWx(ID_DEPOT_ANNOTATE_ALL_CHANGES),
                         Text(IDS_DEPOTCMD_ANNOTATE_ALL_CHANGES));
        };
        // The associated program, the recent ones ("&" and the program's
        // name), a program file, and removing a recent one.
        auto programs = [&](wxMenu& sub, uint32_t associated, uint32_t associatedText,
                            uint32_t recent, uint32_t browse, uint32_t browseText, uint32_t remove,
                            uint32_t removeText)
        {
            sub.Append(ToWx(associated), Text(associatedText));
            for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
                if (app && !app->m_Settings.GetRecentViewer(i).empty())
                    sub.Append(ToWx(recent + uint32_t(i)),
                               "&" + wxString(app->m_Settings.GetRecentViewerName(i)));
            sub.Append(ToWx(browse), Text(browseText));
            sub.Append(ToWx(remove), Text(removeText));
        };
        auto* edit = new CQxMenu;
        if (busy || deletedUnsynced)
        {
            if (level >= kLevelAnnotate) annotate(true);
        }
        else
        {
            programs(*view, ID_FILE_VIEW, IDS_DEPOTCMD_VIEW_ASSOCIATED, ID_DEPOT_VIEW_RECENT_0,
                     ID_DEPOT_VIEW_BROWSE, IDS_DEPOTCMD_VIEW_BROWSE, ID_DEPOT_VIEW_REMOVE_VIEWER,
                     IDS_DEPOTCMD_VIEW_REMOVE_VIEWER);
            if (level >= kLevelAnnotate)
            {
                view->AppendSeparator();
                annotate(false);
            }
        }
        programs(*edit, ID_FILE_OPEN_IN_EDITOR, IDS_DEPOTCMD_EDIT_ASSOCIATED,
                 ID_DEPOT_EDIT_RECENT_0, ID_DEPOT_EDIT_BROWSE, IDS_DEPOTCMD_EDIT_BROWSE,
                 ID_DEPOT_EDIT_REMOVE_VIEWER, IDS_DEPOTCMD_EDIT_REMOVE_VIEWER);
        if (!busy)
        {
            const bool headNewer =
                !IsOpenedItem(first) && firstFile->m_HaveRev < firstFile->m_HeadRev;
            wxMenuItem* viewItem = fill.Sub(
                view, Text(headNewer ? IDS_DEPOTCMD_VIEW_HEAD_MENU : IDS_DEPOTCMD_VIEW_MENU));
            if (deletedUnsynced && level < kLevelAnnotate) viewItem->Enable(false);
        }
        else
            delete view;
        const bool remoteFile = IsRemoteDepotPath(wxString(firstFile->m_DepotPath));
        wxMenuItem* editItem = nullptr;
        if (!busy && !firstFile->m_ClientPath.empty())
        {
            if (editable || addable)
                editItem = fill.Sub(edit, Text(IDS_DEPOTCMD_OPEN_EDIT_MENU));
            else if (!firstFile->IsOpenedExclusiveByOther() && !remoteFile)
                editItem = fill.Sub(edit, Text(IDS_DEPOTCMD_EDIT_MENU));
        }
        if (editItem)
            editItem->Enable(!deletedUnsynced);
        else
            delete edit;
        fill.Item(ID_DEPOT_FILE_INFO, Text(IDS_DEPOTCMD_FILE_INFO));
        if (!allOutside)
        {
            if (frame && frame->m_bMorvaneRevGraph)
                fill.Item(ID_FILE_REVISION_GRAPH, Text(IDS_DEPOTCMD_REVISION_GRAPH));
            if (frame && frame->m_bMorvaneAnnotate && !remoteFile)
                fill.Item(ID_FILE_ANNOTATE, Text(IDS_DEPOTCMD_ANNOTATE_COMPANION));
            fill.Item(ID_FILE_HISTORY, Text(IDS_DEPOTCMD_HISTORY));
        }
    }
    else if (count == 2 && IsFolderItem(first) == IsFolderItem(second) && !IsTopLevelItem(first) &&
             !IsTopLevelItem(second) && !allOutside)
    {
        fill.Separator();
        fill.Item(ID_DEPOT_DIFF_TWO, Text(IsFolderItem(first) ? IDS_DEPOTCMD_DIFF_TWO_FOLDERS
                                                              : IDS_DEPOTCMD_DIFF_TWO_FILES));
    }
    else if (count == 1 && folder && !IsTopLevelItem(first))
    {
        fill.Separator();
        fill.Item(ID_DEPOT_DIFF_TWO, Text(IDS_DEPOTCMD_DIFF_TWO_FOLDERS));
    }

    // The closing group.
    if (!folder || count == 1)
    {
        fill.Separator();
        if (count == 1)
        {
            if (oneFile && (IsOpenedItem(first) || SelectionHasOpenedByOther()))
                fill.Item(ID_STATUS_FIND_IN_PENDING, Text(IDS_DEPOTCMD_SHOW_IN_PENDING));
            fill.Item(ID_DEPOT_ADD_BOOKMARK, Text(IDS_DEPOTCMD_ADD_BOOKMARK));
        }
        fill.Item(ID_FRAME_EXPLORER, Text(IDS_DEPOTCMD_EXPLORER));
        fill.Item(ID_FRAME_COMMAND_PROMPT, Text(IDS_DEPOTCMD_COMMAND_PROMPT));
    }
    if (count == 1 && target && folder)
    {
        fill.Separator();
        fill.Item(ID_DEPOT_FIND_UNDER_FOLDER, Text(IDS_DEPOTCMD_FIND_IN_FOLDER));
    }
}

void CDepotTreeCtrl::TrackContextMenu(CQxMenu& menu, const wxPoint& at)
{
    CMainFrame* frame = g_pMainFrame.load();
    wxWindow* owner = frame ? static_cast<wxWindow*>(frame) : wxGetTopLevelParent(this);
    m_bContextMenuActive = true;
    if (owner) menu.UpdateUI(owner->GetEventHandler());
    if (MenuHook())
        MenuHook()(menu, at);
    else if (owner && menu.GetMenuItemCount() > 0)
        menu.TrackPopupMenu(CQxMenu::kRightButton, at.x, at.y, owner);
    m_bContextMenuActive = false;
}
