// CDepotTreeCtrl: what the pane's own commands do once they run: the
// double click, copying paths, selecting siblings, adding files from the
// selected folder, deleting local files, submitting through the pending
// pane, walking the find list, removing a recent viewer and the
// preferences at the depot page. The enable rules live apart; here only
// the actions, and the routing of the main window's menu to them.
#include "CDepotTreeCtrl.h"

#include "CCmd_Where.h"
#include "CFindFilesDlg.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxPaneView.h"
#include "CQxStartupOperations.h"
#include "CommandIds.h"
#include "DepotOperationSupport.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxClipboard.h"
#include "QxFileHelpers.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxServerWait.h"
#include "QxSound.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::CommandIds::ToWx;

namespace
{
// "DoubleClickOption": what a double click on one file does.
enum DoubleClickOption
{
    // These numbers are compared with the stored setting, so renumbering them would change what
    // existing settings mean. ActivateItem has no case for 0: it shares the default branch with
    // any number not listed here.
    kClickDefault = 0,
    kClickOpenForEdit = 1,
    kClickEdit = 2,
    kClickOpenFile = 3,
    kClickSync = 4,
    kClickDiff = 5,
    kClickFileInfo = 6,
    kClickHistory = 7,
};
// Pixels between an item and its children.
constexpr unsigned kItemIndent = 15;
// Milliseconds between two looks at whether the server is free, while a submit waits.
constexpr int kSubmitWaitMs = 200;

// The commands whose actions live here.
constexpr uint32_t kActionCommands[] = {ID_EDIT_COPY,
                                        ID_DEPOT_COPY_CLIENT_PATHS,
                                        ID_EDIT_SELECT_ALL,
                                        ID_FILE_ADD,
                                        ID_DEPOT_DELETE_LOCAL_FILES,
                                        ID_PENDING_SUBMIT_SELECTED,
                                        ID_FRAME_FIND_NEXT,
                                        ID_FRAME_FIND_PREVIOUS,
                                        ID_DEPOT_FIND_UNDER_FOLDER,
                                        ID_DEPOT_EDIT_REMOVE_VIEWER,
                                        ID_DEPOT_VIEW_REMOVE_VIEWER,
                                        ID_PREFERENCES};

// Calls back on every tick.
class CallbackTimer : public wxTimer
{
public:
    explicit CallbackTimer(std::function<void()> tick) : m_Tick(std::move(tick)) {}
    // The callback may stop this very timer, as the submit's does.
    void Notify() override { m_Tick(); }

private:
    std::function<void()> m_Tick;
};

void Status(uint32_t id, const std::vector<wxString>& inserts, int level)
{
    AddToStatus(FormatStringResource(id, inserts).ToStdWstring(), level);
}

// The canonical form of a path; empty when it cannot be resolved.
std::string RealPath(const std::string& path)
{
    // realpath needs room for PATH_MAX bytes when the caller supplies the buffer. It also fails
    // for a path that does not exist, so callers must treat the empty result as a refusal.
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool HasDotComponent(const wxString& path)
{
    // The '\0' switches off wxSplit's escape character, so a backslash in a file name stays an
    // ordinary character. "/ws/../x" is caught, "/ws/..x" is not, because whole components are
    // compared.
    for (const wxString& part : wxSplit(path, '/', '\0'))
        if (part == "." || part == "..") return true;
    return false;
}

wxString CutRevision(const wxString& path)
{
    const int hash = path.Find('#');
    // "//depot/a.c#3" becomes "//depot/a.c". Without a "#" Find gives -1 and the path comes back
    // whole, as it does when "#" is its first character.
    return hash > 0 ? path.Left(size_t(hash)) : path;
}

int CompareNames(const wxString& a, const wxString& b)
{
    // Callers use the sign alone: above 0 when a sorts after b, 0 when the two count as equal.
    return CompareFileNames(a.ToStdWstring(), b.ToStdWstring(), false);
}
} // namespace

void CDepotTreeCtrl::BindActions()
{
    SetIndent(kItemIndent);
    Bind(wxEVT_LEFT_DCLICK, &CDepotTreeCtrl::OnActionsDoubleClick, this);
    // Each way of scrolling has its own event type, so the one handler is bound to them in turn.
    const wxEventTypeTag<wxScrollWinEvent> scrolls[] = {
        wxEVT_SCROLLWIN_TOP,        wxEVT_SCROLLWIN_BOTTOM,      wxEVT_SCROLLWIN_LINEUP,
        wxEVT_SCROLLWIN_LINEDOWN,   wxEVT_SCROLLWIN_PAGEUP,      wxEVT_SCROLLWIN_PAGEDOWN,
        wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE};
    for (const auto& type : scrolls)
        Bind(type, &CDepotTreeCtrl::OnActionsScroll, this);
    // The message is bound just to answer 0, and only where a message bus exists.
    if (guiplatform::MessageBus::Current())
        Bind(
            wxEVT_QX_MESSAGE, [](guiplatform::QxMessageEvent& e) { e.SetResult(0); },
            int(WM_DEPOT_IGNORED));
    // The handlers go by window-system ids, so the command number is converted here and turned
    // back in OnActionCommand.
    for (uint32_t id : kActionCommands)
        Bind(wxEVT_MENU, &CDepotTreeCtrl::OnActionCommand, this, ToWx(id));
    // The submit is routed to the active pane by the frame already. The
    // frame binds its own handlers after making the panes: these go in
    // once it is complete, ahead of them.
    CallAfter(
        [this]
        {
            // This list and kActionCommands differ on purpose: the submit is missing here, and the
            // bookmark and viewer-choice commands are here although OnActionCommand has no case
            // for them. A new action that must also work from the frame's menu belongs in both
            // lists.
            RouteFromFrame({ID_EDIT_COPY,
                            ID_DEPOT_COPY_CLIENT_PATHS,
                            ID_EDIT_SELECT_ALL,
                            ID_FILE_ADD,
                            ID_DEPOT_DELETE_LOCAL_FILES,
                            ID_FRAME_FIND_NEXT,
                            ID_FRAME_FIND_PREVIOUS,
                            ID_DEPOT_FIND_UNDER_FOLDER,
                            ID_DEPOT_EDIT_REMOVE_VIEWER,
                            ID_DEPOT_VIEW_REMOVE_VIEWER,
                            ID_PREFERENCES,
                            ID_DEPOT_ADD_BOOKMARK,
                            ID_DEPOT_VIEW_CHOOSE,
                            ID_DEPOT_VIEW_BROWSE,
                            ID_DEPOT_VIEW_RECENT_0,
                            ID_DEPOT_VIEW_RECENT_1,
                            ID_DEPOT_VIEW_RECENT_2,
                            ID_DEPOT_VIEW_RECENT_3,
                            ID_DEPOT_VIEW_RECENT_4,
                            ID_DEPOT_EDIT_CHOOSE,
                            ID_DEPOT_EDIT_BROWSE,
                            ID_DEPOT_EDIT_RECENT_0,
                            ID_DEPOT_EDIT_RECENT_1,
                            ID_DEPOT_EDIT_RECENT_2,
                            ID_DEPOT_EDIT_RECENT_3,
                            ID_DEPOT_EDIT_RECENT_4});
        });
}

// A command that is not skipped ends here; Skip lets the search for a handler go on, which the
// add-files case relies on to reach the frame.
void CDepotTreeCtrl::OnActionCommand(wxCommandEvent& event)
{
    IQxPaneHost* host = QxPaneHost();
    switch (guiplatform::CommandIds::FromWx(event.GetId()))
    {
    case ID_EDIT_COPY:
        CopySelectedPaths(false);
        break;
    case ID_DEPOT_COPY_CLIENT_PATHS:
        CopySelectedPaths(true);
        break;
    case ID_EDIT_SELECT_ALL:
        SelectSiblings();
        break;
    case ID_FILE_ADD:
    {
        // Without a folder of its own the frame's add goes on: it asks the
        // server for the client root first when that is not known yet.
        bool cancelled = false;
        const wxString folder = AddFilesFolder(&cancelled);
        // Returning without Skip matters: the user cancelled the wait for the server, and the
        // frame's own add would otherwise start after all.
        if (cancelled) return;
        if (folder.empty() || !host)
        {
            event.Skip();
            return;
        }
        host->AddFilesFromDialog(folder);
        break;
    }
    case ID_DEPOT_DELETE_LOCAL_FILES:
        DeleteLocalFiles();
        break;
    case ID_PENDING_SUBMIT_SELECTED:
        SubmitFromDepot();
        break;
    case ID_FRAME_FIND_NEXT:
        SelectFoundFile(true);
        break;
    case ID_FRAME_FIND_PREVIOUS:
        SelectFoundFile(false);
        break;
    case ID_DEPOT_FIND_UNDER_FOLDER:
        FindUnderFolder();
        break;
    case ID_DEPOT_EDIT_REMOVE_VIEWER:
    case ID_DEPOT_VIEW_REMOVE_VIEWER:
        RemoveViewer();
        break;
    case ID_PREFERENCES:
        if (host) host->ShowPreferences(true, false, IDD_PREF_PAGE_DEPOT, 0);
        break;
    default:
        event.Skip();
    }
}

// ---------------------------------------------------------------------------
// Double click

void CDepotTreeCtrl::OnActionsDoubleClick(wxMouseEvent& event)
{
    // Cleared before the toggle, so that a value left from earlier is not mistaken for an
    // expansion by this double click.
    m_bUserExpanded = false;
    int flags = 0;
    const wxTreeItemId hit = HitTest(event.GetPosition(), flags);
    const bool onItem =
        hit.IsOk() && (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                                wxTREE_HITTEST_ONITEMSTATEICON));
    // Taken before the toggle, because the comparison further down needs the state from before it.
    const bool wasExpanded = hit.IsOk() && IsExpanded(hit);
    // The control's own part: a double click opens or closes a folder.
    if (hit.IsOk() && (onItem || (flags & wxTREE_HITTEST_ONITEMBUTTON)) && ItemHasChildren(hit))
        Toggle(hit);
    // With a modifier key or another button held, a folder has still opened or closed above, but
    // no file action follows.
    if (event.ShiftDown() || event.ControlDown() || event.MiddleIsDown() || event.RightIsDown())
        return;
    // The toggle above expands or collapses at once: nothing waits to be
    // dispatched, and no reply can take the item away meanwhile.
    if (m_bUserExpanded || (hit.IsOk() && IsExpanded(hit) != wasExpanded))
    {
        m_bUserExpanded = false;
        return;
    }
    // A double click on the blank space beside a label hits the row but not the item, and so does
    // nothing.
    if (onItem) ActivateItem(hit);
}

void CDepotTreeCtrl::ActivateItem(const wxTreeItemId& item)
{
    if (!item.IsOk() || item == GetRootItem()) return;
    // From this server level on, a top-level item is opened and never closed here, and no file
    // action is tried on it.
    if (QxServerLevel() >= kLevelFolderQueries && IsTopLevelItem(item))
    {
        if (!IsExpanded(item)) Expand(item);
        return;
    }
    // The marker text stands for a folder without content, so there is nothing to act on.
    if (IsFolderItem(item) &&
        wxTreeCtrl::GetItemText(item).Contains(LoadStringResource(IDS_DEPOT_EMPTY_FOLDER)))
        return;
    // The commands below work on the selection, so an item outside it first becomes the sole
    // selected one. An item already inside a larger selection leaves that selection alone.
    if (!IsSelected(item))
    {
        UnselectAll();
        SetSelectState(item, true);
    }
    // With three files selected and one of them double-clicked, the count is still 3 and nothing
    // happens.
    if (CMultiSelTreeCtrl::GetSelectedCount() != 1) return;
    const wxTreeItemId selected = GetSelectedItem(0);
    CQxFileStats* file = GetFileRecord(selected);
    // Without a file record there is no file to open, which ends the call for the remaining
    // folders.
    if (!file) return;
    CQxAppState* app = GetAppState();
    const int option = app ? app->m_Settings.m_DoubleClickOption.load() : kClickDefault;
    // Queues the command, so it runs after the double click has been dealt with and passes through
    // the usual event handling, parents included.
    const auto post = [this](uint32_t id)
    {
        wxCommandEvent command(wxEVT_MENU, ToWx(id));
        command.SetEventObject(this);
        GetEventHandler()->AddPendingEvent(command);
    };
    // Runs the command before returning and offers it to this window's own handlers, not to its
    // parents.
    const auto run = [this](uint32_t id)
    {
        wxCommandEvent command(wxEVT_MENU, ToWx(id));
        command.SetEventObject(this);
        ProcessWindowEventLocally(command);
    };
    switch (option)
    {
    case kClickOpenForEdit:
        post(ID_FILE_OPEN_FOR_EDIT);
        break;
    case kClickEdit:
        post(ID_FILE_OPEN_IN_EDITOR);
        break;
    case kClickOpenFile:
    {
        // The path is handed over by address and dies at the end of this case, so a receiver must
        // not keep the pointer.
        const std::wstring path = GetItemPath(selected).ToStdWstring();
        if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current())
            bus->Send(m_BusTarget, WM_DEPOT_OPEN_FILE, reinterpret_cast<uintptr_t>(&path),
                      reinterpret_cast<intptr_t>(file));
        break;
    }
    case kClickSync:
        post(ID_FILE_GET_LATEST);
        break;
    case kClickDiff:
        post(ID_FILE_DIFF_HAVE);
        break;
    case kClickFileInfo:
        post(ID_DEPOT_FILE_INFO);
        break;
    case kClickHistory:
        post(ID_FILE_HISTORY);
        break;
    default:
        // An opened file goes to the editor even while the server is busy, since that test comes
        // first. Any other file is viewed, which has to wait for a free server: a beep tells the
        // user to try again.
        if (IsOpenedItem(selected) && !SelectionHasIntegrateEditable())
            run(ID_FILE_OPEN_IN_EDITOR);
        else if (depotops::ServerBusy())
            guiplatform::MessageBeep(guiplatform::MB_OK);
        else
            run(ID_FILE_VIEW);
        break;
    }
}

void CDepotTreeCtrl::OnActionsScroll(wxScrollWinEvent& event)
{
    // Only vertical scrolling puts off the automatic refresh. The event is skipped in either case,
    // or the tree would not scroll.
    if (event.GetOrientation() == wxVERTICAL)
        if (IQxPaneHost* host = QxPaneHost()) host->DelayAutoRefresh();
    event.Skip();
}

// ---------------------------------------------------------------------------
// Copy paths and select siblings

wxString CDepotTreeCtrl::CopySelectedPaths(bool clientPaths)
{
    // The paths of the syntax the tree does not show come from the
    // files' records: a folder has none, and nothing is copied.
    const bool otherSyntax = clientPaths != m_bLocalView;
    // The result is also returned, so a caller can see what was copied; empty means the clipboard
    // was left untouched.
    wxString text;
    for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
    {
        const wxTreeItemId item = GetSelectedItem(i);
        wxString line;
        if (otherSyntax)
        {
            // One folder voids the whole copy: with two files and then a folder selected, the two
            // lines gathered so far are dropped and the beep sounds.
            if (IsFolderItem(item))
            {
                text.clear();
                break;
            }
            const CQxFileStats* file = GetFileRecord(item);
            if (!file || file->m_ClientPath.empty()) continue;
            line = clientPaths ? file->m_ClientPath : file->m_DepotPath;
        }
        else
            line = GetItemPath(item);
        if (line.empty()) continue;
        // The line break goes between paths and not after the last: two files give "a\r\nb".
        // Skipped items leave no blank line.
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    if (text.empty())
        guiplatform::MessageBeep(guiplatform::MB_ICONWARNING);
    else
        guiplatform::CopyTextToClipboard(text);
    return text;
}

void CDepotTreeCtrl::SelectSiblings()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return;
    // Read before UnselectAll, which takes away the selection this depends on. The first selected
    // item decides: items selected under other parents lose their selection.
    const wxTreeItemId parent = GetItemParent(GetSelectedItem(0));
    // The root has no parent, so the selection stays as it was.
    if (!parent.IsOk()) return;
    UnselectAll();
    // Bulk mode spans just the loop and must be off again before the state and the count are
    // brought up to date, once for the whole set.
    SetBulkSelect(true);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = GetFirstChild(parent, cookie); c.IsOk(); c = GetNextChild(parent, cookie))
        SetSelectState(c, true);
    SetBulkSelect(false);
    ApplySelectionState(Logic().m_nSelState);
    ShowSelectionCount();
}

// ---------------------------------------------------------------------------
// Add files and delete local files

wxString CDepotTreeCtrl::AddFilesFolder(bool* cancelled)
{
    // An empty result has two meanings, which this flag separates: no folder could be found, so
    // the caller may ask in another way, or the user cancelled, so it should stop.
    if (cancelled) *cancelled = false;
    if (CMultiSelTreeCtrl::GetSelectedCount() != 1) return wxString();
    const wxTreeItemId item = GetSelectedItem(0);
    if (!IsFolderItem(item)) return wxString();
    wxString path = GetItemPath(item);
    const int mark = path.Find(LoadStringResource(IDS_DEPOT_EMPTY_FOLDER));
    // The marker is part of the item's text and not of the folder's name, so the path is cut
    // before it.
    if (mark != wxNOT_FOUND) path = path.Left(size_t(mark));
    // A path without the leading "//" is already local and needs no mapping.
    if (!path.StartsWith("//")) return path;
    while (path.EndsWith("/"))
        path.RemoveLast();
    // The search starts after the leading "//". "//depot" has no further slash and stands for a
    // whole depot, which gets the client root without asking the server; "//depot/src" has one and
    // goes on to the query.
    if (path.find('/', 2) == wxString::npos)
    {
        CQxAppState* app = GetAppState();
        return app ? wxString(app->GetClientRoot()) : wxString();
    }
    // The server's mapping of the folder, waited for as the depot-path
    // conversions are.
    CCmd_Where where;
    // The lambda below holds this by reference, so it has to outlive the wait.
    const std::wstring spec = path.ToStdWstring();
    const guiplatform::ServerWaitResult waited = guiplatform::RunAndWait(
        where, [&] { return where.Run(spec); }, 0, this);
    if (cancelled) *cancelled = waited.Cancelled();
    // A query that succeeds can still map to nothing, so the list is tested before its path is
    // taken.
    if (waited.Succeeded(where) && !where.GetLocalPaths().empty())
        return wxString(where.GetLocalPath());
    return wxString();
}

bool CDepotTreeCtrl::MayDeleteLocalFile(const wxTreeItemId& item, wxString& path) const
{
    // Set before the first test, because DeleteLocalFiles names this path in its warning when the
    // answer is false.
    path = GetItemPath(item);
    const CQxFileStats* file = GetFileRecord(item);
    if (!file || !m_bLocalView || ViewMode() != kModeLocalAll) return false;
    // Both conditions must hold: a file the depot knows, or one opened for any action, is never
    // deleted here.
    if (!file->m_NotInDepot || file->m_MyOpenAction != CQxFileStats::kActionNone) return false;
    const wxString root = ClientRootFolder();
    // A root shorter than two characters, such as "/" or an empty one, would let nearly any path
    // pass the prefix test. The path must also be longer than the root, so the root itself is
    // refused.
    if (root.size() < 2 || !path.StartsWith(root) || path.size() <= root.size() ||
        HasDotComponent(path))
        return false;
    // No folder on the way may lead out of the workspace.
    const std::string rootReal = RealPath(std::string(root.utf8_str()));
    // The parent is resolved and not the file, so a link in the last place is not followed. The
    // added slash keeps neighbours apart: with root "/ws", the parent "/ws/a" passes and "/ws2"
    // does not.
    const std::string parentReal = RealPath(std::string(path.BeforeLast('/').utf8_str()));
    if (rootReal.empty() || parentReal.empty() ||
        (parentReal != rootReal && parentReal.rfind(rootReal + "/", 0) != 0))
        return false;
    // lstat looks at the entry itself, so a symbolic link is refused even when it points to a
    // regular file; directories are refused too.
    struct stat st;
    return ::lstat(path.utf8_str(), &st) == 0 && S_ISREG(st.st_mode);
}

wxString CDepotTreeCtrl::DeleteFailureText(const wxString& path, int error)
{
    // Only a permission error has an explanation of its own; for other errors the second insert is
    // empty.
    return FormatStringResource(
        IDS_DEPOT_DELETE_LOCAL_FAILED,
        {path, error == EACCES ? LoadStringResource(IDS_DEPOT_DELETE_LOCAL_DENIED) : wxString()});
}

void CDepotTreeCtrl::DeleteLocalFiles()
{
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    if (count == 0) return;
    bool any = false;
    wxString path;
    // One deletable item is enough to ask, so the search stops at the first. If there is none, the
    // command ends without a message.
    for (int i = 0; i < count && !any; ++i)
        any = MayDeleteLocalFile(GetSelectedItem(i), path);
    if (!any) return;
    const wxString question =
        count == 1
            ? FormatStringResource(IDS_DEPOT_DELETE_LOCAL_ONE, {GetItemPath(GetSelectedItem(0))})
            : FormatStringResource(IDS_DEPOT_DELETE_LOCAL_MANY, {wxString::Format("%d", count)});
    // The second button, No, is the default, so pressing Enter by reflex deletes nothing.
    if (guiplatform::ShowAppMessageBox(this, question,
                                       guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION |
                                           guiplatform::MB_DEFBUTTON2) != guiplatform::IDYES)
        return;
    // Replies may have changed the items while the question was open:
    // the selection as it stands now, each item checked again.
    std::vector<wxTreeItemId> items;
    // The ids are copied out so that the loop below does not depend on positions in the live
    // selection.
    for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
        items.push_back(GetSelectedItem(i));
    std::vector<wxTreeItemId> deleted;
    for (const wxTreeItemId& item : items)
    {
        // Folders are passed over without a warning; files that fail the check are reported as
        // kept.
        if (IsFolderItem(item)) continue;
        if (!MayDeleteLocalFile(item, path))
        {
            Status(IDS_DEPOT_DELETE_LOCAL_KEPT, {path}, kStatusWarning);
            continue;
        }
        // unlink removes the file at once, with no way back through a trash folder. One failure
        // does not stop the files after it.
        if (::unlink(path.utf8_str()) != 0)
        {
            // errno is read directly after unlink, before another call can overwrite it.
            AddToStatus(DeleteFailureText(path, errno).ToStdWstring(), kStatusWarning);
            continue;
        }
        Status(IDS_DEPOT_DELETED_LOCAL, {path}, kStatusInfo);
        deleted.push_back(item);
    }
    // The test is on the selected items and the text on the deleted ones: a folder, an opened file
    // and a deletable file make three items and the message says 1.
    if (items.size() > 1)
        Status(IDS_DEPOT_DELETED_LOCAL_COUNT, {wxString::Format("%zu", deleted.size())},
               kStatusCompleted);
    for (auto it = deleted.rbegin(); it != deleted.rend(); ++it)
        SetSelectState(*it, false);
    // The tree still holds the deleted items until this refresh, so they are taken out of the
    // selection first.
    if (!deleted.empty()) OnRefresh();
}

// ---------------------------------------------------------------------------
// Submit through the pending pane

void CDepotTreeCtrl::SubmitFromDepot()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() != 1) return;
    const CQxFileStats* file = GetFileRecord(GetSelectedItem(0));
    IQxPaneHost* host = QxPaneHost();
    if (!file || file->m_MyOpenAction == CQxFileStats::kActionNone || !host) return;
    // Kept in a member because the timer's callback may need it long after this call has returned.
    m_nSubmitChange = host->ShowInPendingPane(file->m_DepotPath, true, false, false);
    if (!depotops::ServerBusy())
    {
        SendSubmitToPending(m_nSubmitChange);
        return;
    }
    // The replies that free the server come through this thread: wait
    // for them on a timer, never in a loop that would hold them back.
    if (!m_pSubmitWait)
        m_pSubmitWait = std::make_unique<CallbackTimer>(
            [this]
            {
                // While the window closes, the timer goes on ticking but sends nothing.
                if (depotops::ServerBusy() || depotops::Closing()) return;
                // Stopped before sending: if the submit runs an event loop of its own, for a
                // dialog say, another tick would submit a second time.
                m_pSubmitWait->Stop();
                SendSubmitToPending(m_nSubmitChange);
            });
    // The timer repeats until stopped. A second submit during the wait restarts the same timer,
    // and the newer changelist replaces the waiting one.
    m_pSubmitWait->Start(kSubmitWaitMs);
}

void CDepotTreeCtrl::SendSubmitToPending(int change)
{
    wxWindow* pending = m_hDeltaWnd;
    // Without a pending pane the submit is dropped silently.
    if (!pending) return;
    // Sent to the pending tree alone: its parents take none of it.
    const auto send = [this, pending](uint32_t id)
    {
        wxCommandEvent command(wxEVT_MENU, ToWx(id));
        command.SetEventObject(this);
        // The result tells whether the pending tree handled the command, which decides on the
        // fallback below.
        return pending->ProcessWindowEventLocally(command);
    };
    // The changelist's files become the selection; the pending tree's
    // own select-all where it takes no such command.
    if (change > 0 && !send(ID_EDIT_SELECT_ALL))
        if (IQxPaneHost* host = QxPaneHost()) host->GetStartupOperations().SelectAllPending();
    // Must come after the selection step. With a change of 0 or less that step is left out and the
    // pending tree's selection stays as it is.
    send(ID_PENDING_SUBMIT_SELECTED);
}

// ---------------------------------------------------------------------------
// The find list

void CDepotTreeCtrl::SelectFoundFile(bool next)
{
    if (m_LocatedFiles.empty() || CMultiSelTreeCtrl::GetSelectedCount() == 0)
    {
        guiplatform::MessageBeep(guiplatform::MB_OK);
        return;
    }
    // The search starts from the first selected item, not from a remembered position, so the user
    // can select elsewhere and go on from there.
    wxString reference = GetItemPath(GetSelectedItem(0));
    if (!reference.StartsWith("//"))
    {
        CQxAppState* app = GetAppState();
        wxString root = app ? wxString(app->GetClientRoot()) : wxString();
        // Both sides lose trailing slashes and blanks, so "/ws/" and "/ws" count as the same
        // folder.
        while (root.EndsWith("/") || root.EndsWith(" "))
            root.RemoveLast();
        wxString trimmed = reference;
        while (trimmed.EndsWith("/") || trimmed.EndsWith(" "))
            trimmed.RemoveLast();
        if (!root.empty() && trimmed == root)
        {
            // The workspace root comes before every file.
            if (next)
                ExpandToPath(CutRevision(wxString(m_LocatedFiles.front())), true);
            else
                guiplatform::MessageBeep(guiplatform::MB_OK);
            return;
        }
        bool converted = false;
        reference = ToDepotPath(reference, &converted);
        // A local path cannot be placed among the found depot paths.
        if (!converted)
        {
            guiplatform::MessageBeep(guiplatform::MB_OK);
            return;
        }
    }
    // Points into m_LocatedFiles, so the list must not change before the path is used at the end.
    const std::wstring* found = nullptr;
    if (next)
    {
        // Taking the first later entry relies on the list being sorted in CompareNames order. The
        // second comparison skips the current file: for the reference "//d/a.c" the entry
        // "//d/a.c#3" sorts after it, but is equal once its revision is cut, and Next would stay
        // where it is.
        for (const std::wstring& entry : m_LocatedFiles)
            if (CompareNames(entry, reference) > 0 &&
                CompareNames(CutRevision(wxString(entry)), reference) > 0)
            {
                found = &entry;
                break;
            }
    }
    else
    {
        // Backwards, the first entry not after the reference wins. With "//d/a.c#1" and
        // "//d/b.c#2" listed and "//d/b.c" as the reference, the second sorts after it, so the
        // first is found.
        for (auto it = m_LocatedFiles.rbegin(); it != m_LocatedFiles.rend(); ++it)
            if (CompareNames(*it, reference) <= 0)
            {
                found = &*it;
                break;
            }
    }
    if (!found)
    {
        guiplatform::MessageBeep(guiplatform::MB_OK);
        return;
    }
    ExpandToPath(CutRevision(wxString(*found)), true);
}

void CDepotTreeCtrl::FindUnderFolder()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() != 1) return;
    const wxTreeItemId item = GetSelectedItem(0);
    if (!IsFolderItem(item)) return;
    wxString folder = GetItemPath(item);
    const int mark = folder.Find(LoadStringResource(IDS_DEPOT_EMPTY_FOLDER));
    // An empty folder's item carries the marker text; it is cut off and a separator put in its
    // place.
    if (mark != wxNOT_FOUND) folder = folder.Left(size_t(mark)) + m_Separator;
    // Added only where it is missing, so "//depot/src" and "//depot/src/" both end as
    // "//depot/src/...".
    if (!folder.EndsWith(wxString(m_Separator))) folder += m_Separator;
    // An open dialog would keep showing the last search.
    if (CFindFilesDlg* open = GetFindDialog())
    {
        // Cleared before the dialog is closed, so that OpenFindDialog does not come upon the old
        // one.
        m_pFindDlg = nullptr;
        if (IQxPaneHost* host = QxPaneHost())
            host->OnModelessClosed(open);
        else
            open->Destroy();
    }
    // "..." is the server's wildcard for the files at any depth below the folder.
    m_LocateSpec = folder + "...";
    // The old results belong to another search; until new ones arrive, Find Next and Find Previous
    // just beep.
    m_LocatedFiles.clear();
    m_bFindFocusSpec = true;
    // Comes last, because the search text and the focus flag have to be in place when the dialog
    // opens.
    OpenFindDialog();
}

// ---------------------------------------------------------------------------
// Viewers and the edit question

void CDepotTreeCtrl::RemoveViewer()
{
    CQxAppState* app = GetAppState();
    IQxPaneHost* host = QxPaneHost();
    if (!app || !host) return;
    std::vector<std::wstring> viewers;
    // Empty slots are left out, so a position in this list need not be the slot's number.
    for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
        if (std::wstring viewer = app->m_Settings.GetRecentViewer(i); !viewer.empty())
            viewers.push_back(viewer);
    std::wstring chosen;
    // With no viewers the dialog is not shown at all; when it returns false nothing is removed.
    if (viewers.empty() || !host->GetFrameDialogs().RemoveViewer(viewers, chosen)) return;
    // Removed by its text and not by position: with slots "a", empty and "b", "b" is second in the
    // list but in the third slot.
    app->m_Settings.RemoveRecentViewer(chosen);
}

bool CDepotTreeCtrl::ConfirmEditOpenedElsewhere()
{
    CQxAppState* app = GetAppState();
    // True means the edit may go on. The tests run from left to right and stop at the first that
    // settles it, so the question appears only when the warning is switched on and the selection
    // holds a file opened by someone else.
    return !app || !app->m_Settings.m_WarnAlreadyOpened.load() || !SelectionHasOpenedByOther() ||
           guiplatform::ShowAppMessageBox(
               this, LoadStringResource(IDS_DEPOTOP_EDIT_OPENED_BY_OTHER),
               guiplatform::MB_YESNO | guiplatform::MB_ICONWARNING) == guiplatform::IDYES;
}
