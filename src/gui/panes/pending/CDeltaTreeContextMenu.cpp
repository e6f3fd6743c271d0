// CDeltaTreeCtrl's context menu, built for the item it opens on each
// time, with its resolve submenu, the common tail of the view toggles and
// the user's tools; and the small commands only the menu and the view
// offer (refresh, the sort toggles, the other clients' filter cleared).
// The main window owns the tracked menu, so its commands and update
// questions take the frame's road to the active pane, which the menu
// makes the pending pane first.
#include "CDeltaTreeCtrl.h"

#include "CQxAppState.h"
#include "CQxMenu.h"
#include "CQxPaneView.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <functional>
#include <vector>

using guiplatform::LoadStringResource;
using guiplatform::CommandIds::FromWx;
using guiplatform::CommandIds::ToWx;

namespace
{
// One hook for the whole process, shared by all trees. As a local static it is created on first
// use, so it does not depend on the order in which files are initialised.
std::function<void(wxMenu&, const wxPoint&)>& MenuHook()
{
    static std::function<void(wxMenu&, const wxPoint&)> hook;
    return hook;
}

// A menu filled in order; a separator never first and never twice.
class Filler
{
public:
    // Keeps only a reference, so the menu must outlive the filler.
    explicit Filler(wxMenu& menu) : m_Menu(menu) {}
    void Item(uint32_t id, const wxString& text, wxItemKind kind = wxITEM_NORMAL)
    {
        m_Menu.Append(ToWx(id), text, wxString(), kind);
    }
    void Item(uint32_t id, uint32_t textId) { Item(id, LoadStringResource(textId)); }
    void Separator()
    {
        // Looks at the last item so far: an empty menu or one that ends in a separator gets none.
        // Callers can thus ask for a separator before every group without knowing whether the
        // group before it was empty. A trailing one is not removed.
        const size_t n = m_Menu.GetMenuItemCount();
        if (n > 0 && !m_Menu.FindItemByPosition(n - 1)->IsSeparator()) m_Menu.AppendSeparator();
    }
    // A submenu goes in only when it holds something.
    void Sub(wxMenu* sub, uint32_t titleId)
    {
        // Takes ownership either way: an empty submenu is deleted, a filled one passes to the
        // menu. The caller must not use the pointer afterwards.
        if (sub->GetMenuItemCount() == 0)
            delete sub;
        else
            m_Menu.AppendSubMenu(sub, LoadStringResource(titleId));
    }

private:
    wxMenu& m_Menu;
};

// The view toggles: command, menu text, setting.
struct ViewToggle
{
    uint32_t id;
    uint32_t text;
    // A pointer to member, so that one loop can read any of the settings through the same
    // expression.
    std::atomic<int> CQxSettings::*setting;
    bool refresh; // the server's order comes with a reload; else a sort here
};
// The one table behind the bindings, the frame routing, IsOwnCommand, the menu and OnViewToggle. A
// new row also needs its own case in OnViewToggle, whose default branch writes the by-user
// setting.
const ViewToggle kToggles[] = {
    {ID_PENDING_SORT_BY_NAME, IDS_PENDING_MENU_SORT_BY_NAME, &CQxSettings::m_SortChgFilesByName,
     true},
    {ID_PENDING_SORT_BY_EXT, IDS_PENDING_MENU_SORT_BY_EXT, &CQxSettings::m_SortChgFilesByExt, true},
    {ID_PENDING_SORT_BY_ACTION, IDS_PENDING_MENU_SORT_BY_ACTION,
     &CQxSettings::m_SortChgFilesByAction, true},
    {ID_PENDING_SORT_BY_RESOLVE, IDS_PENDING_MENU_SORT_BY_RESOLVE,
     &CQxSettings::m_SortChgFilesByResolve, false},
    {ID_PENDING_SHOW_BY_USER, IDS_PENDING_MENU_SHOW_BY_USER, &CQxSettings::m_ShowChgsByUser, true},
};

// The annotate submenu: command, text.
const std::pair<uint32_t, uint32_t> kAnnotations[] = {
    {ID_DEPOT_ANNOTATE, IDS_DEPOTCMD_ANNOTATE},
    {ID_DEPOT_ANNOTATE_ALL, IDS_DEPOTCMD_ANNOTATE_ALL},
    {ID_DEPOT_ANNOTATE_CHANGES, IDS_DEPOTCMD_ANNOTATE_CHANGES},
    {ID_DEPOT_ANNOTATE_ALL_CHANGES, IDS_DEPOTCMD_ANNOTATE_ALL_CHANGES}};
} // namespace

// An installed hook receives the finished menu and its screen position in place of the popup; an
// empty function brings the popup back.
void CDeltaTreeCtrl::SetContextMenuHook(std::function<void(wxMenu&, const wxPoint&)> hook)
{
    MenuHook() = std::move(hook);
}

void CDeltaTreeCtrl::BindContextMenu()
{
    Bind(wxEVT_CONTEXT_MENU,
         [this](wxContextMenuEvent& e)
         {
             // A menu asked for from the keyboard carries wxDefaultPosition. The flag tells
             // ShowContextMenu which of the two it was.
             if (e.GetPosition() != wxDefaultPosition) Logic().m_bMenuAtClick = true;
             ShowContextMenu(e.GetPosition());
         });
    // A right click shows the menu at the pointer when the button comes up.
    Bind(wxEVT_RIGHT_UP,
         [this](wxMouseEvent& e)
         {
             Logic().m_bMenuAtClick = true;
             // Mouse events carry client coordinates and ShowContextMenu wants screen ones. The
             // event is not skipped: on Windows the default handling of the released button raises
             // a context menu event, which would ask for a second menu.
             ShowContextMenu(ClientToScreen(e.GetPosition()));
         });
    for (const ViewToggle& t : kToggles)
    {
        // The row is captured by value, so the handler does not depend on the loop's reference.
        Bind(
            wxEVT_MENU, [this, t](wxCommandEvent&) { OnViewToggle(t.id); }, ToWx(t.id));
        Bind(
            wxEVT_UPDATE_UI,
            [t](wxUpdateUIEvent& e)
            {
                CQxAppState* app = GetAppState();
                // Grouping by user is offered only while the other clients' changelists are
                // enabled; the sort toggles need just an idle server.
                e.Enable(app && !app->m_ServerState.IsBusy() &&
                         (t.id != ID_PENDING_SHOW_BY_USER ||
                          app->m_Settings.m_EnablePendingChgsOtherClients.load()));
                // The check mark follows the stored setting even while the item is disabled.
                e.Check(app && (app->m_Settings.*t.setting).load() != 0);
            },
            ToWx(t.id));
    }
    // Needs the top-level window, so the tree must already sit in its frame when BindContextMenu
    // runs.
    RouteFromFrame();
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { PostDepotRefresh(); }, ToWx(ID_PANE_REFRESH));
    Bind(
        wxEVT_UPDATE_UI,
        [](wxUpdateUIEvent& e)
        {
            CQxAppState* app = GetAppState();
            e.Enable(app && !app->m_ServerState.IsBusy());
        },
        ToWx(ID_PANE_REFRESH));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&)
        {
            // Tested again because a command can arrive without its update question having been
            // asked just before.
            if (!CanClearOtherClientsFilter()) return;
            // The setting is cleared before the refresh is posted, so the reload already runs
            // without the filter.
            if (CQxSettings* s = Settings()) s->SetFilterPendChgsByMyClient(0);
            PostDepotRefresh();
        },
        ToWx(ID_PANE_FILTER_CLEAR_C));
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(CanClearOtherClientsFilter()); },
        ToWx(ID_PANE_FILTER_CLEAR_C));
    Bind(
        wxEVT_UPDATE_UI,
        [](wxUpdateUIEvent& e)
        {
            CQxAppState* app = GetAppState();
            e.Enable(app && !app->m_ServerState.IsBusy());
        },
        ToWx(ID_PANE_FILTER_C));
}

void CDeltaTreeCtrl::RouteFromFrame()
{
    // The main window owns the context menu and the menu bar: the
    // commands that no table of the frame hands to a pane come here while
    // this pane is the active one. Bound with the tree as the handler, the
    // binding goes with the tree.
    wxWindow* frame = wxGetTopLevelParent(this);
    // A tree outside any frame keeps just its own bindings.
    if (!frame || frame == this) return;
    // (The file commands of the menu bar's own table, the diff, history,
    // view and edit, reach the pane without this.)
    std::vector<uint32_t> ids = {ID_JOB_DESCRIBE,
                                 ID_PENDING_REMOVE_FIX,
                                 ID_DEPOT_FILE_INFO,
                                 ID_DEPOT_ANNOTATE,
                                 ID_DEPOT_ANNOTATE_ALL,
                                 ID_DEPOT_ANNOTATE_CHANGES,
                                 ID_DEPOT_ANNOTATE_ALL_CHANGES,
                                 ID_DEPOT_VIEW_BROWSE,
                                 ID_DEPOT_EDIT_BROWSE,
                                 ID_DEPOT_EDIT_CHOOSE,
                                 ID_FRAME_EXPLORER,
                                 ID_FRAME_COMMAND_PROMPT,
                                 ID_USER_SWITCH,
                                 ID_CLIENT_SWITCH,
                                 ID_PENDING_MOVE_FILES,
                                 ID_PENDING_FILE_TYPE,
                                 ID_STATUS_FIND_IN_PENDING,
                                 ID_STATUS_FIND_IN_DEPOT,
                                 ID_PENDING_ADD_FIX,
                                 ID_PENDING_SELECT_CHANGED,
                                 ID_PENDING_SELECT_UNCHANGED};
    // Adds a view and an edit id for each slot, ten in all with five slots.
    for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
    {
        ids.push_back(ID_DEPOT_VIEW_RECENT_0 + uint32_t(i));
        ids.push_back(ID_DEPOT_EDIT_RECENT_0 + uint32_t(i));
    }
    for (const ViewToggle& t : kToggles)
        ids.push_back(t.id);
    for (uint32_t id : ids)
    {
        // Handlers bound later are asked first, so these see the command before earlier bindings
        // on the frame. That is why both must skip whatever they do not answer.
        frame->Bind(wxEVT_MENU, &CDeltaTreeCtrl::OnFrameCommand, this, ToWx(id));
        frame->Bind(wxEVT_UPDATE_UI, &CDeltaTreeCtrl::OnFrameCommandUpdate, this, ToWx(id));
    }
}

namespace
{
// The commands of this pane alone: nobody else answers them.
bool IsOwnCommand(uint32_t id)
{
    // These two are not in the toggle table and have to be named; the remaining own commands come
    // from kToggles.
    if (id == ID_PENDING_SELECT_CHANGED || id == ID_PENDING_SELECT_UNCHANGED) return true;
    for (const ViewToggle& t : kToggles)
        if (t.id == id) return true;
    return false;
}
} // namespace

void CDeltaTreeCtrl::OnFrameCommand(wxCommandEvent& event)
{
    // Only the tree's own handlers are tried. Ordinary processing would pass an unanswered command
    // up through the parents to the frame and so back into this function without end.
    if (CQxPaneView::GetActiveView() != GetPaneView() || !ProcessWindowEventLocally(event))
        event.Skip();
}

void CDeltaTreeCtrl::OnFrameCommandUpdate(wxUpdateUIEvent& event)
{
    if (CQxPaneView::GetActiveView() != GetPaneView())
    {
        // Off for this pane. Its own commands (the view options, the
        // changed-file selections) stay off; the depot pane answers the commands the two share
        // (file information, annotate, find in pending changelists) when
        // it is the active one.
        event.Enable(false);
        // Disabled is just a default for a shared command: file information is skipped, so a later
        // handler can still enable it. For an own command such as the changed-file selection the
        // answer ends here.
        if (!IsOwnCommand(FromWx(event.GetId()))) event.Skip();
    }
    else if (!ProcessWindowEventLocally(event))
        event.Skip();
}

// Asks the depot window for a reload. The event is queued rather than sent, so the handler that
// called this finishes first, and on return the tree is not yet reloaded. Without a depot window
// nothing happens.
void CDeltaTreeCtrl::PostDepotRefresh()
{
    if (!m_hDepotWnd) return;
    wxCommandEvent refresh(wxEVT_MENU, ToWx(ID_DEPOT_REFRESH));
    wxPostEvent(m_hDepotWnd, refresh);
}

// Flips one setting, keeps the tree's copy in step and brings the display up to date. An id
// outside kToggles changes nothing.
void CDeltaTreeCtrl::OnViewToggle(uint32_t id)
{
    CQxSettings* s = Settings();
    if (!s) return;
    for (const ViewToggle& t : kToggles)
    {
        if (t.id != id) continue;
        // Any nonzero value counts as on and becomes 0; only 0 becomes 1.
        const int value = (s->*t.setting).load() ? 0 : 1;
        // Writing goes through each setting's own setter, not through the member pointer. The sort
        // options are also held in tree members, which must get the same value before the reload
        // or sort below.
        switch (id)
        {
        case ID_PENDING_SORT_BY_NAME:
            s->SetSortChgFilesByName(value);
            m_bSortByName = value != 0;
            break;
        case ID_PENDING_SORT_BY_EXT:
            s->SetSortChgFilesByExt(value);
            m_bSortByExt = value != 0;
            break;
        case ID_PENDING_SORT_BY_ACTION:
            s->SetSortChgFilesByAction(value);
            m_bSortByAction = value != 0;
            break;
        case ID_PENDING_SORT_BY_RESOLVE:
            s->SetSortChgFilesByResolve(value);
            m_bSortByResolve = value != 0;
            break;
        default:
            // Reached by the by-user row alone, which has no copy in the tree.
            s->SetShowChgsByUser(value);
            break;
        }
        // Sorting by resolve state uses what the tree already holds, so the children of each
        // changelist under both roots are sorted in place without a trip to the server.
        if (t.refresh)
            PostDepotRefresh();
        else
            for (const wxTreeItemId& root : {m_MyRoot, m_OtherRoot})
                for (const wxTreeItemId& change : ChangeItems(root))
                    SortChildren(change, true);
        return;
    }
}

// Shows the menu for a screen point, or for the keyboard when given wxDefaultPosition. The order
// matters: the pane is made active, the selection settled, the menu built, its states asked, and
// only then is it shown. Rules asked earlier would judge the wrong pane or selection.
void CDeltaTreeCtrl::ShowContextMenu(const wxPoint& screen)
{
    // The pending pane becomes the active one: the frame hands the menu's
    // commands and update questions to the active pane.
    if (CQxPaneView* view = GetPaneView(); view && CQxPaneView::GetActiveView() != view)
    {
        SetFocus();
        // Taking the focus does not have to change the active view at once, so the pane is told
        // directly and synchronously if it has not.
        if (CQxPaneView::GetActiveView() != view)
        {
            wxChildFocusEvent focus(this);
            view->GetEventHandler()->ProcessEvent(focus);
        }
    }
    // Drops whatever an earlier menu left to be opened.
    m_DeferredOpen = DeferredOpen();
    m_ContextPoint = screen;
    wxTreeItemId item;
    wxPoint at = screen;
    // Copied before GetContextMenuTarget runs, so that the test below does not depend on the flag
    // surviving that call.
    const bool byMouse = Logic().m_bMenuAtClick;
    // Fills in both the item and the point; the point comes back in client coordinates and is
    // turned into screen ones next.
    GetContextMenuTarget(item, at);
    at = ClientToScreen(at);
    // Commands can tell a keyboard menu by this value, while the popup itself still gets a real
    // position in at.
    if (!byMouse) m_ContextPoint = wxDefaultPosition;
    // A click outside the selection makes the item the only selected one.
    if (item.IsOk() && !IsSelected(item))
    {
        UnselectAll();
        SetSelectState(item, true);
        // The anchor has to follow, because the job rule takes its name from the anchor: without
        // this the menu could describe a job clicked earlier.
        Logic().m_hAnchor = ToItem(item);
    }
    // Lives on the stack and is gone when this function returns, so neither the host nor the hook
    // may keep it.
    CQxMenu menu;
    BuildContextMenu(menu, item);
    IQxPaneHost* host = QxPaneHost();
    // The tools go in before UpdateUI, so their states are asked along with the rest.
    if (host) host->AppendToolsToContextMenu(&menu);
    wxWindow* owner =
        host ? static_cast<wxWindow*>(&host->HostWindow()) : wxGetTopLevelParent(this);
    // Stays set while the states are asked and the menu or hook runs, and is cleared once that is
    // over.
    m_ContextMenuShown = true;
    // Questions go to the owner, from where OnFrameCommandUpdate brings the routed ones back to
    // this tree.
    if (owner) menu.UpdateUI(owner->GetEventHandler());
    // The hook is called even for an empty menu or without an owner; the popup needs both items
    // and an owner.
    if (MenuHook())
        MenuHook()(menu, at);
    else if (owner && menu.GetMenuItemCount() > 0)
        menu.TrackPopupMenu(CQxMenu::kRightButton, at.x, at.y, owner);
    m_ContextMenuShown = false;
}

// Chooses the entries by the item's level and owner. Entries on level 2 return early; changelists,
// roots and empty space go on to the common tail. It decides what is present, while most enabling
// is left to the update rules that run afterwards.
void CDeltaTreeCtrl::BuildContextMenu(wxMenu& menu, const wxTreeItemId& item)
{
    Filler fill(menu);
    CQxAppState* app = GetAppState();
    const bool busy = !app || app->m_ServerState.IsBusy();
    bool mine = false;
    // The call also sets mine, whether the item lies under the own root; it stays false without an
    // item.
    const int level = item.IsOk() ? GetItemLevel(item, &mine) : -1;
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    bool changeTarget = false;
    auto resolveSub = [&](bool forFile)
    {
        // Owned by this lambda until the end, where it is either deleted or handed to Filler::Sub.
        auto* sub = new wxMenu;
        sub->Append(ToWx(ID_PENDING_RESOLVE), LoadStringResource(IDS_PENDING_MENU_RESOLVE));
        sub->Append(ToWx(ID_PENDING_AUTO_RESOLVE),
                    LoadStringResource(IDS_PENDING_MENU_AUTO_RESOLVE));
        sub->Append(ToWx(ID_PENDING_RESOLVE_MERGE_TOOL),
                    LoadStringResource(IDS_PENDING_MENU_RESOLVE_MERGE_TOOL));
        const CQxFileStats* f = forFile ? GetFile(item) : nullptr;
        // The integration source entries concern one file, so they need a single selection and a
        // file with a resolve pending or done.
        if (f && count == 1 && (f->m_Unresolved || f->m_Resolved))
        {
            sub->AppendSeparator();
            sub->Append(ToWx(ID_PENDING_INTEG_SOURCE_INFO),
                        LoadStringResource(IDS_PENDING_MENU_INTEG_SOURCE_INFO));
            sub->Append(ToWx(ID_PENDING_INTEG_SOURCE_HISTORY),
                        LoadStringResource(IDS_PENDING_MENU_INTEG_SOURCE_HISTORY));
            sub->Append(ToWx(ID_PENDING_FIND_INTEG_SOURCE),
                        LoadStringResource(IDS_PENDING_MENU_INTEG_SOURCE));
        }
        // While busy no submenu: its rules would all say no.
        if (busy)
            delete sub;
        else
            fill.Sub(sub,
                     forFile ? IDS_PENDING_MENU_RESOLVE_FILES : IDS_PENDING_MENU_RESOLVE_CHANGE);
    };
    // The view or edit submenu: the associated program, the used recent
    // programs, another one.
    auto viewerSub = [&](uint32_t associated, uint32_t associatedText, uint32_t firstRecent,
                         uint32_t browse, uint32_t browseText)
    {
        auto* sub = new wxMenu;
        sub->Append(ToWx(associated), LoadStringResource(associatedText));
        // Without an application state the loop ends at once and just the two fixed entries
        // remain.
        for (int i = 0; app && i < CQxSettings::kRecentViewers; ++i)
        {
            const std::wstring name = app->m_Settings.GetRecentViewer(i);
            // The id keeps the slot number, not the position in the menu: with slots 0 and 3 in
            // use, the second program gets firstRecent + 3. The update rule relies on this to find
            // the program.
            if (!name.empty()) sub->Append(ToWx(firstRecent + uint32_t(i)), L"&" + name);
        }
        sub->Append(ToWx(browse), LoadStringResource(browseText));
        return sub;
    };
    // Texts their update rules give.
    auto ruled = [&](uint32_t id, uint32_t fallback)
    {
        bool on = false;
        wxString text;
        // Only the text is used; whether the item is enabled is asked again by UpdateUI. The
        // fallback covers rules that leave the text empty.
        GetCommandState(id, on, text);
        fill.Item(id, text.empty() ? LoadStringResource(fallback) : text);
    };

    if (!item.IsOk())
        ; // the common tail only
    else if (level == 1 && IsMyChangeItem(item))
    {
        changeTarget = true;
        // True for jobs too, so entries that need a file ask HasFileChild separately.
        const bool children = HasChildren(item);
        const bool numbered = GetChangeNumber(item) > 0;
        if (children)
        {
            fill.Item(ID_PENDING_SUBMIT_SELECTED, IDS_PENDING_MENU_SUBMIT);
            fill.Separator();
        }
        if (numbered)
        {
            fill.Item(ID_PENDING_EDIT_CHANGE_FORM, IDS_PENDING_MENU_EDIT_CHANGE);
            ruled(ID_PENDING_DESCRIBE_CHANGE, IDS_PENDING_MENU_DESCRIBE_CHANGE);
            ruled(ID_PENDING_ADD_FIX, IDS_SUBMITTED_MENU_ADD_FIXES);
        }
        // Offered under the same conditions as the delete rule enables it: numbered and without
        // children.
        if (numbered && !children)
            fill.Item(ID_PENDING_DELETE_CHANGE, IDS_PENDING_MENU_DELETE_CHANGE);
        if (children)
        {
            fill.Item(ID_PENDING_REVERT_UNCHANGED, IDS_PENDING_MENU_REVERT_UNCHANGED);
            fill.Item(ID_FILE_DIFF_HAVE, IDS_PENDING_MENU_DIFF_FILES);
            if (HasFileChild(item)) fill.Item(ID_STATUS_FIND_IN_DEPOT, IDS_LOCATE_IN_DEPOT_PANE);
            resolveSub(false);
        }
    }
    else if (level == 2 && IsMyChangeChild(item))
    {
        // Asks about the whole selection, not the clicked item, which may be a job selected
        // together with own files.
        if (SelectionHasMyFile())
        {
            const bool single = !busy && SingleMyFileSelected();
            // Viewing is offered only for an integrated or branched file, while editing below is
            // offered for any single own file.
            if (single && (SelectionHasIntegratedFile() || SelectionHasBranchedFile()))
                fill.Sub(viewerSub(ID_FILE_VIEW, IDS_DEPOTCMD_VIEW_ASSOCIATED,
                                   ID_DEPOT_VIEW_RECENT_0, ID_DEPOT_VIEW_BROWSE,
                                   IDS_DEPOTCMD_VIEW_BROWSE),
                         IDS_DEPOTCMD_VIEW_MENU);
            if (single)
                fill.Sub(viewerSub(ID_FILE_OPEN_IN_EDITOR, IDS_DEPOTCMD_EDIT_ASSOCIATED,
                                   ID_DEPOT_EDIT_RECENT_0, ID_DEPOT_EDIT_BROWSE,
                                   IDS_DEPOTCMD_EDIT_BROWSE),
                         IDS_DEPOTCMD_EDIT_MENU);
            ruled(ID_FILE_DIFF_HAVE, IDS_PENDING_MENU_DIFF_FILE);
            if (!busy)
            {
                fill.Item(ID_PENDING_FILE_TYPE, IDS_PENDING_MENU_FILE_TYPE);
                fill.Item(ID_PENDING_MOVE_FILES, IDS_PENDING_MENU_MOVE_FILES);
            }
            // When a job was clicked in a mixed selection this passes false, which gives the
            // changelist title and leaves out the integration source entries.
            resolveSub(IsFileItem(item));
        }
        if (IsFileItem(item))
        {
            // The submenu is left out rather than greyed when it cannot be used, unlike the file
            // information and history below it.
            if (!busy && CanAnnotate())
            {
                auto* sub = new wxMenu;
                for (const auto& [id, textId] : kAnnotations)
                    sub->Append(ToWx(id), LoadStringResource(textId));
                fill.Sub(sub, IDS_PENDING_MENU_ANNOTATE);
            }
            fill.Item(ID_DEPOT_FILE_INFO, IDS_DEPOTCMD_FILE_INFO);
            fill.Item(ID_FILE_HISTORY, IDS_DEPOTCMD_HISTORY);
        }
        // Number 0 is the default changelist; files of numbered ones are submitted from the
        // changelist's own menu.
        if (IsFileItem(item) && GetChangeNumber(GetItemParent(item)) == 0)
        {
            fill.Separator();
            fill.Item(ID_PENDING_SUBMIT_SELECTED, IDS_PENDING_MENU_SUBMIT_DEFAULT);
        }
        if (IsFileItem(item))
        {
            fill.Separator();
            fill.Item(ID_STATUS_FIND_IN_DEPOT, IDS_LOCATE_IN_DEPOT_PANE);
            if (CanFindInOtherClients())
                fill.Item(ID_STATUS_FIND_IN_PENDING, IDS_PENDING_MENU_FIND_IN_OTHERS);
            fill.Item(ID_FRAME_EXPLORER, IDS_DEPOTCMD_EXPLORER);
            fill.Item(ID_FRAME_COMMAND_PROMPT, IDS_DEPOTCMD_COMMAND_PROMPT);
        }
        // One job in the selection is enough to replace Revert with the job entries.
        if (SelectionHasJob())
        {
            ruled(ID_JOB_DESCRIBE, IDS_PENDING_MENU_DESCRIBE_JOB);
            fill.Item(ID_PENDING_REMOVE_FIX, IDS_PENDING_MENU_REMOVE_FIX);
        }
        else
        {
            fill.Separator();
            fill.Item(ID_FILE_REVERT, IDS_DEPOTCMD_REVERT);
        }
        return; // no common tail
    }
    else if (level == 1)
    {
        // Somebody else's changelist, since own ones were taken above: it can be described and its
        // files located, but not changed.
        changeTarget = true;
        ruled(ID_PENDING_DESCRIBE_CHANGE, IDS_PENDING_MENU_DESCRIBE_CHANGE);
        if (HasFileChild(item)) fill.Item(ID_STATUS_FIND_IN_DEPOT, IDS_LOCATE_IN_DEPOT_PANE);
    }
    else if (level == 2)
    {
        // Another client's or user's file or job.
        if (!IsFileItem(item))
            ruled(ID_JOB_DESCRIBE, IDS_PENDING_MENU_DESCRIBE_JOB);
        else
        {
            fill.Item(ID_DEPOT_FILE_INFO, IDS_DEPOTCMD_FILE_INFO);
            fill.Item(ID_FILE_HISTORY, IDS_DEPOTCMD_HISTORY);
            fill.Item(ID_STATUS_FIND_IN_DEPOT, IDS_LOCATE_IN_DEPOT_PANE);
            // Added without asking CanFindInOtherClients, unlike for an own file; here the update
            // rule greys it instead.
            fill.Item(ID_STATUS_FIND_IN_PENDING, IDS_PENDING_MENU_FIND_IN_OTHERS);
        }
        return;
    }

    // The common tail.
    if (changeTarget) fill.Separator();
    fill.Item(ID_CHANGE_NEW, IDS_PENDING_MENU_NEW_CHANGE);
    // Check items are created unmarked; the handlers from BindContextMenu set the mark when
    // UpdateUI asks them.
    for (const ViewToggle& t : kToggles)
        fill.Item(t.id, LoadStringResource(t.text), wxITEM_CHECK);
    if (level == 1 && !IsMyChangeItem(item))
    {
        fill.Separator();
        fill.Item(ID_USER_SWITCH, IDS_PENDING_MENU_SWITCH_USER);
    }
    // Tested apart from the user: a changelist under the own root that is not an own change gets
    // the user switch but no client switch.
    if (level == 1 && !mine) fill.Item(ID_CLIENT_SWITCH, IDS_PENDING_MENU_SWITCH_CLIENT);
    // The root of the other clients' changelists, the only item that offers their filter.
    if (level == 0 && item.IsOk() && !mine)
    {
        fill.Separator();
        fill.Item(ID_PANE_FILTER_C, IDS_OLDCHG_FILTER_PENDING_TITLE);
        fill.Item(ID_PANE_FILTER_CLEAR_C, IDS_PENDING_MENU_CLEAR_OTHERS_FILTER);
    }
    // Refresh closes the fixed part; the host's tools are appended after it by ShowContextMenu.
    fill.Separator();
    fill.Item(ID_VIEW_REFRESH_ACTIVE_PANE, IDS_MENU_REFRESH);
}
