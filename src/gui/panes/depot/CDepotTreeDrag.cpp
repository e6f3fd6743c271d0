// CDepotTreeCtrl: drag and drop. A drag of the selection offers the
// depot-paths format to the panes of the program and, with the left
// button, the local files to other programs. A pane that takes the drag
// reports it with WM_DROP_POINT; once the drag has ended the tree runs
// that pane's follow-up. Dropped text names a path the tree opens to.
//
// The drop-file list is built once per drag: a file whose workspace file
// stands for its have revision (the viewing test) goes as a read-only
// copy named for the revision, any other as the workspace file itself;
// only files that exist are listed.
#include "CDepotTreeCtrl.h"

#include "CQxAppState.h"
#include "CQxDropPathBuffer.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxWideText.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <sys/stat.h>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::QxMessageEvent;
using guiplatform::CommandIds::ToWx;

namespace
{
// One list for the process: every drag takes a new serial number.
CQxDropPathBuffer& DropBuffer()
{
    static CQxDropPathBuffer buffer;
    return buffer;
}
int g_nDragSerial = 0;

bool IsFileOnDisk(const std::wstring& path)
{
    struct stat st;
    return !path.empty() && stat(Utf8FromWide(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The two 16-bit halves of a point message, signed as screen points are.
wxPoint UnpackPoint(intptr_t point)
{
    return wxPoint(int16_t(point & 0xFFFF), int16_t((point >> 16) & 0xFFFF));
}

struct LabelDropCommand
{
    int option;
    uint32_t command;
};
// "LabelDragDropOption" for a drop on a label row.
constexpr LabelDropCommand kLabelRowCommands[] = {
    {1, ID_DEPOT_DROP_LABEL_ADD}, {2, ID_DEPOT_DROP_LABEL_DELETE}, {3, ID_DEPOT_DROP_LABEL_SYNC},
    {4, ID_PANE_FILTER_D},        {5, ID_PANE_FILTER_E},           {6, ID_DEPOT_DROP_LABEL_VIEW},
};
// Kinds of drop the panes report.
constexpr int kDropPending = 1;
constexpr int kDropSubmitted = 2;
constexpr int kDropLabelRow = 4;
constexpr int kDropLabelPane = 40;
constexpr int kDropClients = 5;
constexpr int kDropUsers = 6;
constexpr int kDropJobs = 7;
} // namespace

void CDepotTreeCtrl::BindDrag()
{
    m_pDragSource = std::make_unique<CQxDOleDataSource>(this);
    if (guiplatform::MessageBus::Current())
        Bind(wxEVT_QX_MESSAGE, &CDepotTreeCtrl::OnDragMessage, this);
    Bind(wxEVT_RIGHT_DOWN, &CDepotTreeCtrl::OnRightDown, this);
    Bind(wxEVT_RIGHT_UP, &CDepotTreeCtrl::OnRightUp, this);
    Bind(wxEVT_MOTION, &CDepotTreeCtrl::OnRightMotion, this);
}

void CDepotTreeCtrl::OnDragMessage(QxMessageEvent& event)
{
    if (event.GetMessage() != WM_DROP_POINT)
    {
        event.Skip();
        return;
    }
    OnDropPoint(event.GetWParam(), event.GetLParam());
    event.SetResult(0);
}

void CDepotTreeCtrl::OnDropPoint(uintptr_t kind, intptr_t point)
{
    m_nDropKind = int(kind);
    m_ptDrop = UnpackPoint(point);
}

// ---------------------------------------------------------------------------
// The drop-file list

bool CDepotTreeCtrl::CollectDropNames(std::vector<std::wstring>& names)
{
    names.clear();
    std::vector<const CQxFileStats*> files;
    for (int i = CMultiSelTreeCtrl::GetSelectedCount() - 1; i >= 0; --i)
    {
        const wxTreeItemId item = GetSelectedItem(i);
        const CQxFileStats* file = IsFolderItem(item) ? nullptr : GetFileRecord(item);
        if (!file) continue;
        // A file outside the client view: nothing may be dropped.
        if (file->m_ClientPath.empty()) return false;
        files.insert(files.begin(), file);
    }
    for (const CQxFileStats* file : files)
    {
        bool differs = false;
        const wxString path =
            IsLocalView() ? wxString(file->m_ClientPath) : wxString(file->m_DepotPath);
        if (ChooseViewSource(*file, path, differs) == kViewCopy)
        {
            std::wstring copy;
            const std::wstring leaf = CopyNamePart(file->m_ClientPath);
            const CopyResult result = MakeRevisionCopy(*file, leaf, copy);
            if (result == kCopyMade)
            {
                names.push_back(copy);
                continue;
            }
            if (result == kCopyDiskFull)
            {
                AddToStatus(
                    FormatStringResource(IDS_DEPOT_COPY_DISK_FULL, {wxString(leaf)}).ToStdWstring(),
                    3);
                names.clear();
                return false;
            }
            // No copy: the workspace file is the revision all the same.
        }
        if (IsFileOnDisk(file->m_ClientPath)) names.push_back(file->m_ClientPath);
    }
    return !names.empty();
}

size_t CDepotTreeCtrl::GetDropFileList(wchar_t* buffer)
{
    if (m_bInOwnDropCheck) return 0;
    CQxDropPathBuffer& list = DropBuffer();
    std::vector<std::wstring> names;
    size_t next = 0;
    bool collected = false;
    // A failed list is kept for the drag too: further requests neither
    // copy again nor report again.
    const size_t count = list.Build(m_nDragSerial,
                                    [&](std::wstring& name)
                                    {
                                        if (!collected)
                                        {
                                            collected = true;
                                            CollectDropNames(names);
                                        }
                                        if (next >= names.size()) return false;
                                        name = names[next++];
                                        return true;
                                    });
    if (buffer) list.CopyTo(buffer);
    return count;
}

CQxDOleDataSource& CDepotTreeCtrl::PrepareDrag(bool files)
{
    m_nDragSerial = ++g_nDragSerial;
    m_nDeferredSel = 0;
    m_nDropKind = 0;
    m_pDragSource->SetOfferFiles(files);
    return *m_pDragSource;
}

// ---------------------------------------------------------------------------
// Left and right drags

bool CDepotTreeCtrl::TryBeginDrag(const wxTreeItemId&)
{
    wxDropSource source(PrepareDrag(true), this);
    m_bDragging = true;
    const wxDragResult result = source.DoDragDrop(wxDrag_CopyOnly);
    m_bDragging = false;
    if (result != wxDragCopy) return false;
    return FollowDrop(false);
}

void CDepotTreeCtrl::OnRightDown(wxMouseEvent& event)
{
    if (IQxPaneHost* host = QxPaneHost()) host->HostWindow().Raise();
    if (!HasFocus()) SetFocus();
    m_bRightPending = false;
    int flags = 0;
    const wxTreeItemId hit = HitTest(event.GetPosition(), flags);
    if (!hit.IsOk() || !(flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                                  wxTREE_HITTEST_ONITEMSTATEICON)))
    {
        UnselectAll();
        return;
    }
    Logic().m_hPressItem = ToItem(hit);
    m_hRightPressed = hit;
    m_nDeferredSel = 0;
    if (GetSelectedCount() == 0)
    {
        SetSelectState(hit, true);
        Logic().m_hAnchor = ToItem(hit);
    }
    else if (!IsSelected(hit))
    {
        const wxTreeItemId anchor = FromItem(Logic().m_hAnchor);
        const bool sameParent = anchor.IsOk() && GetItemParent(anchor) == GetItemParent(hit);
        m_nDeferredSel = (event.ShiftDown() || event.ControlDown()) && sameParent ? 2 : 3;
    }
    // The drag begins once the pointer leaves the item's text: a plain
    // click never grabs the pointer.
    wxRect text;
    if (!GetBoundingRect(hit, text, true)) text = wxRect(event.GetPosition(), wxSize(1, 1));
    m_rcRightStart = wxRect(ClientToScreen(text.GetTopLeft()), text.GetSize());
    m_ptRightPress = event.GetPosition();
    m_bRightPending = true;
}

void CDepotTreeCtrl::OnRightMotion(wxMouseEvent& event)
{
    event.Skip();
    if (!m_bRightPending) return;
    if (!event.RightIsDown())
    {
        m_bRightPending = false;
        return;
    }
    if (m_rcRightStart.Contains(ClientToScreen(event.GetPosition()))) return;
    m_bRightPending = false;
    BeginRightDrag();
}

void CDepotTreeCtrl::OnRightUp(wxMouseEvent& event)
{
    // Released without a drag: the menu at the press; a press beside the
    // items gets it at the release.
    const wxPoint at = m_bRightPending ? m_ptRightPress : event.GetPosition();
    m_bRightPending = false;
    OnRButtonUp(at);
}

void CDepotTreeCtrl::BeginRightDrag()
{
    // No local files: a right-button drag never hands names to other
    // programs. The drop kind of an earlier drag stays until a pane
    // reports a new one.
    const int kind = m_nDropKind;
    const wxPoint at = m_ptDrop;
    const int deferred = m_nDeferredSel;
    PrepareDrag(false);
    m_nDropKind = kind;
    m_ptDrop = at;
    m_nDeferredSel = deferred;
    // The drag is under way (the pointer left the item, still over the
    // tree): the press's selection holds from now.
    ApplyDeferredSelection();
    wxDropSource source(*m_pDragSource, this);
    m_bDragging = true;
    const wxDragResult result = source.DoDragDrop(wxDrag_AllowMove);
    m_bDragging = false;
    if (result != wxDragCopy)
        OnRButtonUp(m_ptRightPress);
    else
        FollowDrop(true);
}

void CDepotTreeCtrl::OnRButtonUp(const wxPoint& point)
{
    const wxPoint screen = ClientToScreen(point);
    Logic().m_bMenuAtClick = true;
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, GetId(), screen);
    menu.SetEventObject(this);
    GetEventHandler()->ProcessEvent(menu);
}

// ---------------------------------------------------------------------------
// Follow-ups

void CDepotTreeCtrl::SendPaneCommand(wxWindow* pane, uint32_t command)
{
    if (!pane) return;
    wxCommandEvent event(wxEVT_MENU, ToWx(command));
    event.SetEventObject(pane);
    pane->GetEventHandler()->ProcessEvent(event);
}

void CDepotTreeCtrl::ShowDropMenu(const wxPoint& at)
{
    wxMenu menu;
    menu.Append(ToWx(ID_FILE_EDIT_TO_TARGET), LoadStringResource(IDS_DEPOTCMD_OPEN_FOR_EDIT));
    menu.Append(ToWx(ID_FILE_DELETE_TO_TARGET), LoadStringResource(IDS_DEPOTCMD_DELETE));
    menu.AppendSeparator();
    menu.Append(ToWx(ID_DEPOT_DROP_MENU_CANCEL), LoadStringResource(IDS_DEPOT_DROP_CANCEL));
    IQxPaneHost* host = QxPaneHost();
    wxWindow* owner = host ? static_cast<wxWindow*>(&host->HostWindow()) : this;
    if (host) host->AddAppModalCount(1);
    uint32_t chosen = 0;
    if (m_DropMenuHook)
        chosen = m_DropMenuHook(menu, at);
    else
    {
        const int id = owner->GetPopupMenuSelectionFromUser(menu, owner->ScreenToClient(at));
        chosen = id == wxID_NONE ? 0 : guiplatform::CommandIds::FromWx(id);
    }
    if (host) host->AddAppModalCount(-1);
    if (chosen == ID_FILE_EDIT_TO_TARGET || chosen == ID_FILE_DELETE_TO_TARGET)
        SendPaneCommand(this, chosen);
    ApplySelectionState(Logic().m_nSelState);
}

bool CDepotTreeCtrl::FollowDrop(bool rightButton)
{
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    CQxAppState* app = GetAppState();
    const int labelOption = app ? app->m_Settings.m_LabelDragDropOption.load() : 0;
    auto labelMenu = [&](uintptr_t onRow)
    {
        if (!bus || !m_hLabelWnd) return;
        int point[2] = {m_ptDrop.x, m_ptDrop.y};
        bus->Send(guiplatform::WindowTarget::Attach(m_hLabelWnd), WM_LABEL_DROP_MENU, onRow,
                  reinterpret_cast<intptr_t>(point));
    };
    switch (m_nDropKind)
    {
    case kDropPending:
    {
        int point[2] = {0, 0};
        const guiplatform::TargetId pending = PendingTarget();
        m_nTargetChange =
            pending
                ? int(bus->Send(pending, WM_GET_DROP_TARGET, reinterpret_cast<uintptr_t>(point)))
                : 0;
        if (rightButton)
        {
            ShowDropMenu(wxPoint(point[0], point[1]));
            return true;
        }
        m_WorkList.clear();
        for (int i = CMultiSelTreeCtrl::GetSelectedCount() - 1; i >= 0; --i)
            m_WorkList.insert(m_WorkList.begin(), GetItemPath(GetSelectedItem(i)).ToStdWstring());
        OpenForEditOrAdd();
        return true;
    }
    case kDropSubmitted:
        SendPaneCommand(m_hOldChgWnd, rightButton ? ID_PANE_FILTER_C : ID_DEPOT_DROP_SUBMITTED);
        return true;
    case kDropLabelRow:
        if (!rightButton)
            for (const LabelDropCommand& entry : kLabelRowCommands)
                if (entry.option == labelOption)
                {
                    SendPaneCommand(m_hLabelWnd, entry.command);
                    return true;
                }
        labelMenu(1);
        return true;
    case kDropLabelPane:
        if (!rightButton && labelOption >= 1 && labelOption <= 3) return true;
        if (!rightButton && labelOption == 4)
            SendPaneCommand(m_hLabelWnd, ID_PANE_FILTER_D);
        else if (!rightButton && labelOption == 5)
            SendPaneCommand(m_hLabelWnd, ID_PANE_FILTER_E);
        else
            labelMenu(0);
        return true;
    case kDropClients:
    case kDropUsers:
    case kDropJobs:
        if (rightButton)
        {
            wxBell();
            return true;
        }
        SendPaneCommand(m_nDropKind == kDropClients ? m_hClientWnd
                        : m_nDropKind == kDropUsers ? m_hUserWnd
                                                    : m_hJobWnd,
                        m_nDropKind == kDropClients ? ID_DEPOT_FORWARD_CLIENTS
                        : m_nDropKind == kDropUsers ? ID_DEPOT_FORWARD_USERS
                                                    : ID_DEPOT_FORWARD_JOBS);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// The tree as a drop target

void CDepotTreeCtrl::ApplyDeferredSelection()
{
    if (m_nDeferredSel & 1) UnselectAll();
    if ((m_nDeferredSel & 2) && m_hRightPressed.IsOk())
    {
        SetSelectState(m_hRightPressed, true);
        Logic().m_hAnchor = ToItem(m_hRightPressed);
    }
    m_nDeferredSel = 0;
}

wxDragResult CDepotTreeCtrl::DragEnter(wxDataObject*, wxDragResult, wxPoint)
{
    m_bInOwnDropCheck = true;
    m_bDropAccepted = false;
    m_bDropText = false;
    wxDragResult result = wxDragNone;
    if (m_bDragging)
    {
        // The tree's own drag: a right-button press's selection now holds.
        ApplyDeferredSelection();
        m_bDropAccepted = true;
        result = wxDragCopy;
    }
    else if (wxDropTarget* target = GetDropTarget())
    {
        const wxDataFormat format = target->GetMatchingPair();
        if (format == wxDF_UNICODETEXT || format == wxDF_TEXT)
        {
            m_bDropAccepted = m_bDropText = true;
            result = wxDragCopy;
        }
    }
    m_bInOwnDropCheck = false;
    return result;
}

// The base tree ended its pending click when the drag began, so that
// releasing the button over the tree leaves the selection alone.
wxDragResult CDepotTreeCtrl::DragOver(wxDataObject*, wxDragResult, wxPoint)
{
    return m_bDropAccepted ? wxDragCopy : wxDragNone;
}

void CDepotTreeCtrl::DragLeave() {}

bool CDepotTreeCtrl::Drop(wxDataObject* data, wxDragResult, wxPoint)
{
    CQxAppState* app = GetAppState();
    if (app && app->m_ServerState.IsBusy()) return false;
    // A depot drag dropped on the tree itself does nothing.
    if (!m_bDropText || !data) return false;
    m_bInOwnDropCheck = true;
    wxTextDataObject* text = nullptr;
    if (auto* composite = dynamic_cast<wxDataObjectComposite*>(data))
        text = dynamic_cast<wxTextDataObject*>(composite->GetObject(wxDF_UNICODETEXT));
    else
        text = dynamic_cast<wxTextDataObject*>(data);
    if (text) DropText(text->GetText());
    m_bInOwnDropCheck = false;
    return true;
}

wxString CDepotTreeCtrl::PathOfDroppedText(const wxString& text)
{
    const std::wstring t = text.ToStdWstring();
    auto trimmed = [](std::wstring s)
    {
        while (!s.empty() && iswspace(s.back()))
            s.pop_back();
        return s;
    };
    if (t.empty() || t[0] == L'/') return text;
    // A depot path up to the next one.
    const size_t depot = t.find(L"//", 1);
    if (depot != std::wstring::npos)
    {
        const size_t next = t.find(L"//", depot + 2);
        return trimmed(t.substr(depot, next == std::wstring::npos ? next : next - depot));
    }
    // A local path up to the next one, which begins after a blank.
    const size_t local = t.find(L'/', 1);
    if (local == std::wstring::npos) return text;
    size_t end = local + 1;
    while (end < t.size() && !(t[end] == L'/' && iswspace(t[end - 1])))
        ++end;
    return trimmed(t.substr(local, end - local));
}

void CDepotTreeCtrl::DropText(const wxString& text)
{
    const wxString path = PathOfDroppedText(text);
    if (path.empty()) return;
    if (path.Find('?') == wxNOT_FOUND && path.Find('*') == wxNOT_FOUND &&
        path.Find("...") == wxNOT_FOUND)
        ExpandToPath(path, true, false, 0, false);
    else
        LocateFiles(path);
}
