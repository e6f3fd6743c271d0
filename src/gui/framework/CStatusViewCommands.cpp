// The status pane's commands on its rows: copying with level names,
// finding, going to a row's file in the depot or pending pane, the trace
// and time-stamp switches, the context menu and the tooltips of rows too
// long for the pane.
#include "CCmd_Where.h"
#include "CQxAppState.h"
#include "CQxSettings.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxClipboard.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/menu.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

#include <cwctype>

using guiplatform::CommandIds::ToWx;

namespace
{
// How much of a row copying and tooltips read, and finding.
constexpr size_t kCopyChars = 1022, kFindChars = 1023;
constexpr size_t kTipMinChars = 50;
// Below the 1800 pixels of the list's only column, so text that the column cuts off gets a tip
// even in a wider pane.
constexpr int kTipMinExtent = 1700;
constexpr unsigned kFindDown = 0x1, kFindMatchCase = 0x4, kFindFromNext = 0x80000000u;

std::function<void(wxMenu&, const wxPoint&)>& ContextMenuHook()
{
    static std::function<void(wxMenu&, const wxPoint&)> hook;
    return hook;
}

std::wstring Text(uint32_t id)
{
    return guiplatform::LoadStringResource(id).ToStdWstring();
}

// Works one character at a time by the current C locale, so the length stays the same.
std::wstring Lowered(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towlower(wint_t(c)));
    return text;
}

// A text made up only of characters from set becomes empty.
void TrimRight(std::wstring& t, const wchar_t* set)
{
    const size_t end = t.find_last_not_of(set);
    t.erase(end == std::wstring::npos ? 0 : end + 1);
}

// Where a local path starts at or after from: the drive letter before
// ":\", or the "/" after a blank that does not begin a depot path.
size_t LocalPathStart(const std::wstring& t, size_t from, size_t minDrive)
{
    for (size_t i = from; i + 1 < t.size(); ++i)
    {
        // i is the colon's place, so minDrive must be at least 1 or i - 1 would wrap around. A
        // minDrive of 3 with from 2 steps over the drive that begins the text.
        if (t[i] == L':' && t[i + 1] == L'\\' && i >= minDrive) return i - 1;
        // In "at /home/x" the blank is at 2 and the result is 3; a blank before "//" is passed
        // over.
        if (t[i] == L' ' && t[i + 1] == L'/' && (i + 2 >= t.size() || t[i + 2] != L'/'))
            return i + 1;
    }
    return std::wstring::npos;
}
} // namespace

// A level outside 0 to 7 gets no prefix; level 6, a continued line, is only indented.
std::wstring CStatusView::CopyPrefix(int level)
{
    switch (level)
    {
    case 0:
        return Text(IDS_STATUS_LEVEL_INFO);
    case 1:
    case 5:
        return Text(IDS_STATUS_LEVEL_DONE);
    case 2:
        return Text(IDS_STATUS_LEVEL_WARNING);
    case 3:
        return Text(IDS_STATUS_LEVEL_ERROR);
    case 4:
        return Text(IDS_STATUS_LEVEL_HIDDEN);
    case 6:
        return L"    ";
    case 7:
        return Text(IDS_STATUS_LEVEL_TRACE);
    default:
        return std::wstring();
    }
}

// Differs from CopyPrefix: level 5 goes under the warning's name, and levels 0, 4 and 6 add
// nothing to the text that is searched.
std::wstring CStatusView::FindPrefix(int level)
{
    switch (level)
    {
    case 1:
        return Text(IDS_STATUS_LEVEL_DONE);
    case 2:
    case 5:
        return Text(IDS_STATUS_LEVEL_WARNING);
    case 3:
        // An error is found by the warning's name too.
        return Text(IDS_STATUS_LEVEL_ERROR) + Text(IDS_STATUS_LEVEL_WARNING);
    case 7:
        return Text(IDS_STATUS_LEVEL_TRACE);
    default:
        return std::wstring();
    }
}

// Rows come out in list order. The cut at 1022 characters applies to the row's own text, not to
// the prefix.
std::wstring CStatusView::GetRowsText(bool selectedOnly) const
{
    std::wstring out;
    for (int i = 0; i < GetRowCount(); ++i)
    {
        if (selectedOnly && !(GetItemState(i, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED))
            continue;
        out += CopyPrefix(GetRowLevel(i)) + GetRowText(i).substr(0, kCopyChars) + L"\r\n";
    }
    return out;
}

// A depot path is preferred to a local one: "move //depot/a//depot/b" loses "move " and then
// everything from the second "//" at 9, leaving "//depot/a". "edit C:\w\a.c" gives "C:\w\a.c". A
// text with no path comes back whole, apart from trimmed blanks at its end.
std::wstring CStatusView::ExtractPath(const std::wstring& text)
{
    std::wstring t = text;
    // A text that begins with "/" or a drive letter is taken as a path from its first character
    // and is not trimmed.
    const bool rooted = (!t.empty() && t[0] == L'/') || (t.size() > 1 && t[1] == L':');
    if (!rooted)
    {
        const size_t depot = t.find(L"//");
        if (depot != std::wstring::npos && depot > 0)
            t.erase(0, depot);
        else if (const size_t local = LocalPathStart(t, 0, 1); local != std::wstring::npos)
            t.erase(0, local);
        TrimRight(t, L" \t\r\n");
    }
    // A second path after the first ends it.
    if (const size_t again = t.find(L"//", 2); again != std::wstring::npos) t.erase(again);
    // Starts at 2 to pass the path's own "//" or "C:"; what is left is never shorter than two
    // characters.
    if (const size_t local = LocalPathStart(t, 2, 3); local != std::wstring::npos && local >= 2)
        t.erase(local);
    return t;
}

// Does not clear other rows: the caller has to do that first, as OnFindText does.
void CStatusView::SelectOnly(long row)
{
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EnsureVisible(row);
}

// The search runs from the selection to the end of the list in the chosen direction and does not
// wrap. With no row selected start stays -1, so nothing is searched and the result is false. An
// empty text matches the first row tried.
bool CStatusView::OnFindText(unsigned flags, const std::wstring& text)
{
    const bool down = flags & kFindDown, matchCase = flags & kFindMatchCase;
    const std::wstring needle = matchCase ? text : Lowered(text);
    const long count = long(GetRowCount());
    long start = -1;
    for (long i = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    {
        // Downwards the first selected row counts, upwards the last. With rows 3 and 5 selected
        // and the from-next flag, a search down starts at 4, and so does one up.
        if (start == -1 || !down) start = i;
        SetItemState(i, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    // Kept before the step, so that a failed search can select the starting row again.
    const long first = start;
    if (start != -1 && (flags & kFindFromNext)) start += down ? 1 : -1;
    if (start >= 0 && start < count)
        for (long i = start; i >= 0 && i < count; i += down ? 1 : -1)
        {
            // The level's name is part of the searched text, so a search for it finds the rows of
            // that level. It is joined before lowering, so both parts follow the match-case flag.
            std::wstring row =
                FindPrefix(GetRowLevel(int(i))) + GetRowText(int(i)).substr(0, kFindChars);
            if (!matchCase) row = Lowered(row);
            if (row.find(needle) == std::wstring::npos) continue;
            SelectOnly(i);
            if (m_pFrame)
                m_pFrame->SetMessageText(guiplatform::LoadStringResource(IDS_LIST_FIND_FOUND));
            return true;
        }
    wxBell();
    if (m_pFrame)
        m_pFrame->SetMessageText(guiplatform::LoadStringResource(IDS_LIST_FIND_NOT_FOUND));
    // The loop above cleared the whole selection; only the starting row comes back.
    if (first != -1) SelectOnly(first);
    return false;
}

void CStatusView::OnFindInDepot()
{
    std::wstring t = ExtractPath(GetRowsText(true));
    TrimRight(t, L"*/\\");
    if (m_pFrame) m_pFrame->ExpandDepotToPath(t, 1);
}

// Reduces the selected row to a depot path and asks the pending pane for it. A wildcard path skips
// the lookup and goes straight to the message at the end, as does a path the pane does not list.
void CStatusView::OnFindInPending()
{
    if (!m_pFrame) return;
    std::wstring t = ExtractPath(GetRowsText(true));
    const bool wild = t.find(L"...") != std::wstring::npos || t.find(L'*') != std::wstring::npos;
    CQxAppState* app = GetAppState();
    if (!wild)
    {
        // Cuts the revision and all that follows at the first "#" or "@": "//depot/a#3 - edit"
        // becomes "//depot/a". std::min works with either sign absent, because npos is the largest
        // value.
        t.erase(std::min(t.find(L'#'), t.find(L'@')) == std::wstring::npos
                    ? t.size()
                    : std::min(t.find(L'#'), t.find(L'@')));
        TrimRight(t, L"*/\\ ");
        // A local path: the pending pane lists depot paths.
        if (t.rfind(L"//", 0) != 0)
        {
            // Asks the server for the depot path of the local one. If that fails or brings no
            // path, the lookup goes on with the local path; if it is cancelled, the command ends
            // without a message.
            CCmd_Where where;
            const guiplatform::ServerWaitResult asked =
                guiplatform::RunAndWait(where, [&] { return where.Run(t); });
            if (asked.Cancelled()) return;
            if (asked.Succeeded(where) && !where.GetDepotPaths().empty())
            {
                t = where.GetDepotPath();
                TrimRight(t, L" \t\r\n");
            }
        }
        if (m_pFrame->ShowInPendingPane(t, true, true, false) != -1) return;
    }
    // Without an application state the server counts as not busy.
    const bool busy = app && app->m_ServerState.IsBusy();
    m_pFrame->SetMessageText(guiplatform::LoadStringResource(busy ? IDS_STATUS_PENDING_BUSY
                                                                  : IDS_STATUS_NOT_IN_PENDING));
}

// A text of 60 characters and 500 pixels gets a tip in a pane 400 wide but not in one 600 wide.
bool CStatusView::RowNeedsTip(const std::wstring& text, int extent, int width)
{
    return text.size() >= kTipMinChars && (extent >= width || extent >= kTipMinExtent);
}

wxString CStatusView::ToolHitTest(const wxPoint& point)
{
    // The setting is read on each call, so switching it takes effect with the next mouse move.
    if (!m_Settings.m_ShowTruncTooltip.load()) return wxString();
    int hitFlags = 0;
    const long row = HitTest(point, hitFlags);
    if (row < 0 || row >= long(GetRowCount())) return wxString();
    const wxString text(GetRowText(int(row)).substr(0, kCopyChars));
    if (!RowNeedsTip(text.ToStdWstring(), GetTextExtent(text).x, GetSize().x)) return wxString();
    // The first hit on a row only notes it.
    if (m_nTipRow != int(row))
    {
        // Remembers the row for the next motion event; a move to another row starts over.
        m_nTipRow = int(row);
        return wxString();
    }
    return text;
}

// Sets the tooltip only when its text differs, since motion events arrive in quick succession over
// the same row.
void CStatusView::OnMotionTip(wxMouseEvent& event)
{
    event.Skip();
    const wxString tip = ToolHitTest(event.GetPosition());
    if (tip.empty())
        UnsetToolTip();
    else if (!GetToolTip() || GetToolTip()->GetTip() != tip)
        SetToolTip(tip);
}

void CStatusView::SetContextMenuHook(std::function<void(wxMenu&, const wxPoint&)> hook)
{
    ContextMenuHook() = std::move(hook);
}

void CStatusView::ShowContextMenu(wxPoint point)
{
    // The menu key and Shift+F10 give no point: the pane's corner.
    if (point.x <= 0 && point.y <= 0) point = ClientToScreen(wxPoint(0, 0));
    std::unique_ptr<wxMenuBar> bar(guiplatform::LoadMenuBarResource(IDR_STATUS_MENU));
    if (!bar || bar->GetMenuCount() == 0) return;
    // Remove takes the menu out of the bar and hands it to the caller, so each of the two pointers
    // deletes its own object.
    std::unique_ptr<wxMenu> menu(bar->Remove(0));
    const auto check = [&](uint32_t id, bool on)
    {
        // wxWidgets allows Check only on checkable items, hence the test; an item that is absent
        // is passed over.
        if (wxMenuItem* item = menu->FindItem(ToWx(id)); item && item->IsCheckable())
            item->Check(on);
    };
    check(ID_STATUS_TRACE, m_Settings.m_ShowCommandTrace.load() != 0);
    check(ID_STATUS_TIME_STAMPS, m_Settings.m_ShowStatusTime.load() != 0);
    check(ID_STATUS_SHOW_ALL, m_Settings.m_ShowStatusMsgs.load() != 0);
    // AddMessage asks the host for this state before it releases the mouse, so it must be set
    // before the menu opens and cleared on both paths after it.
    if (m_pFrame) m_pFrame->SetContextMenuOpen(true);
    if (ContextMenuHook())
        ContextMenuHook()(*menu, point);
    else
    {
        if (m_pFrame) m_pFrame->IncModalCount();
        // PopupMenu returns only when the menu has closed, so the modal count covers the whole
        // time it is open. It expects client coordinates, while point is on the screen.
        PopupMenu(menu.get(), ScreenToClient(point));
        if (m_pFrame) m_pFrame->DecModalCount();
    }
    if (m_pFrame) m_pFrame->SetContextMenuOpen(false);
}

// The constructor calls this once, after Create. Handlers for wxEVT_MENU do the commands, and
// those for wxEVT_UPDATE_UI decide whether the items are enabled.
void CStatusView::BindCommands()
{
    // action is copied into the handler, because the parameter is gone when the command arrives.
    const auto on = [this](uint32_t id, std::function<void()> action)
    {
        Bind(
            wxEVT_MENU, [action](wxCommandEvent&) { action(); }, ToWx(id));
    };
    // Only the setting changes here; ShowContextMenu reads it again for the check mark.
    on(ID_STATUS_TRACE,
       [this] { m_Settings.SetShowCommandTrace(m_Settings.m_ShowCommandTrace.load() ? 0 : 1); });
    on(ID_STATUS_TIME_STAMPS,
       [this] { m_Settings.SetShowStatusTime(m_Settings.m_ShowStatusTime.load() ? 0 : 1); });
    on(ID_STATUS_FIND_IN_DEPOT, [this] { OnFindInDepot(); });
    on(ID_STATUS_FIND_IN_PENDING, [this] { OnFindInPending(); });
    on(ID_EDIT_COPY, [this] { guiplatform::CopyTextToClipboard(GetRowsText(true)); });
    on(ID_EDIT_SELECT_ALL,
       [this]
       {
           for (int i = 0; i < GetRowCount(); ++i)
               SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
       });
    // The empty handler still takes the command, so it does not travel on to the parent windows.
    on(ID_STATUS_SELECTION_ONLY, [] {});
    on(ID_PREFERENCES,
       [this]
       {
           if (m_pFrame) m_pFrame->ShowPreferences(true, false, IDD_PREF_PAGE_STATUS, 0);
       });
    // One selected row naming a file.
    const auto onePath = [this]
    {
        // More than one selected row gives an empty string, which disables both find commands.
        if (GetSelectedItemCount() != 1) return std::wstring();
        const std::wstring row = GetRowsText(true);
        return row.find(L"//") != std::wstring::npos || row.find(L":\\") != std::wstring::npos ||
                       LocalPathStart(row, 0, 1) != std::wstring::npos
                   ? row
                   : std::wstring();
    };
    Bind(
        wxEVT_UPDATE_UI,
        [onePath](wxUpdateUIEvent& e)
        {
            e.Enable(!onePath().empty());
            // In the menu bar the item names the pane.
            auto* menu = dynamic_cast<wxMenu*>(e.GetEventObject());
            // The item may sit in a submenu, so the walk goes up to the top menu, which alone
            // knows its bar. The context menu was taken out of its bar and keeps its own wording.
            while (menu && menu->GetParent())
                menu = menu->GetParent();
            if (menu && menu->GetMenuBar())
                e.SetText(guiplatform::LoadStringResource(IDS_STATUS_FIND_IN_DEPOT_MENU));
        },
        ToWx(ID_STATUS_FIND_IN_DEPOT));
    Bind(
        wxEVT_UPDATE_UI,
        [onePath](wxUpdateUIEvent& e)
        {
            // A path with "..." or "*" is refused here too, matching OnFindInPending, which does
            // not look up wildcards.
            const std::wstring row = onePath();
            const std::wstring path = ExtractPath(row);
            e.Enable(!row.empty() && path.find(L"...") == std::wstring::npos &&
                     path.find(L'*') == std::wstring::npos);
        },
        ToWx(ID_STATUS_FIND_IN_PENDING));
    // Every line already selected, or none at all: nothing to select.
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) { e.Enable(GetSelectedItemCount() < GetRowCount()); },
        ToWx(ID_EDIT_SELECT_ALL));
    // Nothing selected: nothing to copy.
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(GetSelectedItemCount() > 0); },
        ToWx(ID_EDIT_COPY));
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(GetSelectedItemCount() > 0); },
        ToWx(ID_STATUS_SELECTION_ONLY));

    Bind(
        wxEVT_QX_MESSAGE,
        [this](guiplatform::QxMessageEvent& e)
        {
            // TakePayload passes the text's ownership to this handler. A message without a payload
            // searches for an empty text, and the result is 0 whether or not a row matched.
            std::unique_ptr<CQxStatusText> text = e.TakePayload<CQxStatusText>();
            OnFindText(unsigned(e.GetWParam()), text ? text->text : std::wstring());
            e.SetResult(0);
        },
        int(WM_FIND_TEXT));
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) { ShowContextMenu(e.GetPosition()); });
    Bind(wxEVT_MOTION, &CStatusView::OnMotionTip, this);
    Bind(wxEVT_KEY_DOWN,
         [this](wxKeyEvent& e)
         {
             const int code = e.GetKeyCode();
             // The menu key and Shift+F10: the menu below the selected row
             // while it is in view.
             if (code == WXK_MENU || code == WXK_WINDOWS_MENU ||
                 (code == WXK_F10 && e.GetModifiers() == wxMOD_SHIFT))
             {
                 wxPoint at(0, 0);
                 wxRect row;
                 // Gives the first selected row, or -1 when there is none.
                 const long selected = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
                 // If the row's lower left corner is outside the client area, at stays (0, 0) and
                 // the menu opens at the pane's corner.
                 if (selected >= 0 && GetItemRect(selected, row) &&
                     GetClientRect().Contains(row.GetBottomLeft()))
                     at = row.GetBottomLeft();
                 ShowContextMenu(ClientToScreen(at));
                 // Returns without Skip, so the key is not handled a second time by the control.
                 return;
             }
             // Control+Tab passes the focus question to the host and then still reaches Skip
             // below.
             if (code == WXK_TAB && e.ControlDown() && m_pFrame)
                 m_pFrame->SetActivePaneView(this, false);
             e.Skip();
         });
    Bind(wxEVT_SYS_COLOUR_CHANGED,
         [this](wxSysColourChangedEvent& e)
         {
             e.Skip();
             // The shared list's background follows the colours: hand it
             // over again.
             if (wxImageList* images = GetImageList(wxIMAGE_LIST_SMALL))
                 SetImageList(images, wxIMAGE_LIST_SMALL);
         });
    Bind(wxEVT_SET_CURSOR,
         [](wxSetCursorEvent& e)
         {
             // While the server is busy the wait cursor is set; otherwise, or without an
             // application state, Skip leaves the choice to the default handling.
             CQxAppState* app = GetAppState();
             if (app && app->m_ServerState.IsBusy())
                 e.SetCursor(wxCursor(wxCURSOR_WAIT));
             else
                 e.Skip();
         });
}
