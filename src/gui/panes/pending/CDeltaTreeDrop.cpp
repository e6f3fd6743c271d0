// The pending tree as a drop target: its own files dragged onto another
// changelist are reopened there, depot files are opened in the
// changelist under the pointer by the depot pane, and files from a file
// manager are added to it. The format the source offers first decides;
// the work a drop starts runs from a message the tree posts to itself,
// after the drag has ended.
#include "CDeltaTreeCtrl.h"

#include "CCmd_ListOp.h"
#include "CCmd_ListOpStat.h"
#include "CQxAppState.h"
#include "CQxOleDataSource.h"
#include "CQxOleDropTarget.h"
#include "CQxPaneView.h"
#include "CQxPasteText.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/dnd.h>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

namespace
{
// The kind of drop the depot pane is told of.
constexpr int kDropOnPending = 1;

// Packs x into the low 16 bits and y into the bits above: (300, 200) gives 200 * 65536 + 300 =
// 13107500. The casts to uint16_t keep a negative x from overwriting y, so -5 is stored as 65531
// and a reader has to take each half as a signed 16-bit value.
intptr_t PackPoint(const wxPoint& p)
{
    return (intptr_t(uint16_t(p.y)) << 16) | intptr_t(uint16_t(p.x));
}
} // namespace

wxDataFormat CDeltaTreeCtrl::UriListFormat()
{
    return wxDataFormat(wxString("text/uri-list"));
}

// The caller gets a new composite that owns the three objects added to it. The pending format is
// marked as the preferred one.
wxDataObjectComposite* CDeltaTreeCtrl::MakeDropData() const
{
    auto* data = new wxDataObjectComposite;
    data->Add(new wxCustomDataObject(m_cfPendingFiles), true);
    data->Add(new wxCustomDataObject(m_cfDepotFiles));
    data->Add(new wxCustomDataObject(UriListFormat()));
    return data;
}

// Asked on enter, on every move and again at the drop, because the server can become busy or the
// form can open while a drag is under way. No application state counts as a refusal.
bool CDeltaTreeCtrl::DropRefused() const
{
    CQxAppState* app = GetAppState();
    return !app || app->m_ServerState.IsBusy() || m_ChangeFormOpen;
}

bool CDeltaTreeCtrl::TryBeginDrag(const wxTreeItemId& item)
{
    // Files and jobs of a changelist only.
    if (GetItemLevel(item) != 2) return false;
    // Must be set before DoDragDrop, which returns only when the drag is over: DragOver compares
    // each target with it meanwhile.
    m_MoveSource = GetItemParent(item);
    ++m_DragCount; // the name list is built again for this drag
    CQxOleDataSource data(this);
    wxDropSource source(data, this);
    const wxDragResult result = source.DoDragDrop(wxDrag_AllowMove);
    if (result != wxDragMove) return false;
    // The selection can go only now. A drop on this same tree reads it in DropWith, which has run
    // by the time DoDragDrop returns.
    UnselectAll();
    return true;
}

wxDragResult CDeltaTreeCtrl::DragEnter(wxDataObject*, wxDragResult, wxPoint)
{
    // Stays an invalid format when there is no view or no drop target; EnterWith then matches
    // nothing and refuses the drag.
    wxDataFormat offered;
    if (CQxPaneView* view = GetPaneView())
        if (CQxOleDropTarget* target = view->GetPaneDropTarget())
            offered = target->GetMatchingPair();
    return EnterWith(offered);
}

wxDragResult CDeltaTreeCtrl::EnterWith(const wxDataFormat& offered)
{
    // State of an earlier drag is cleared before the refusal test, so a refused drag leaves
    // wxDragNone behind and DragOver refuses it too.
    m_DropEffect = wxDragNone;
    m_DropFormat = wxDataFormat();
    SetDropHighlight(wxTreeItemId());
    if (DropRefused()) return wxDragNone;
    m_InOwnDropCheck = true;
    if (offered == m_cfPendingFiles)
        m_DropEffect = wxDragMove; // the source changelist stays what the drag set
    else if (offered == m_cfDepotFiles || offered == UriListFormat())
    {
        // A source left from an earlier drag of the tree's own files would make DragOver reject
        // that changelist for files from elsewhere.
        m_MoveSource = wxTreeItemId();
        m_DropEffect = wxDragCopy;
    }
    else if (offered == m_cfJobs)
    {
        m_MoveSource = wxTreeItemId();
        m_DropEffect = wxDragCopy;
    }
    else
        AddToStatus(LoadStringResource(IDS_PENDING_NOTHING_TO_DROP).ToStdWstring(), kStatusInfo);
    if (m_DropEffect != wxDragNone) m_DropFormat = offered;
    m_InOwnDropCheck = false;
    return m_DropEffect;
}

wxDragResult CDeltaTreeCtrl::DragOver(wxDataObject*, wxDragResult, wxPoint point)
{
    if (DropRefused() || m_DropEffect == wxDragNone)
    {
        SetDropHighlight(wxTreeItemId());
        return wxDragNone;
    }
    int flags = 0;
    const wxTreeItemId hit = HitTest(point, flags);
    wxTreeItemId target;
    // The root stands for the default changelist, which is scrolled into view so that the user
    // sees where the drop will go. A file stands for the changelist that holds it.
    if (hit.IsOk() && hit == m_MyRoot)
    {
        target = m_DefaultItem;
        if (target.IsOk()) wxTreeCtrl::EnsureVisible(target);
    }
    else if (hit.IsOk() && IsMyChangeItem(hit))
        target = hit;
    else if (hit.IsOk() && IsMyFileItem(hit))
        target = GetItemParent(hit);
    // Files are not dropped on the changelist they come from.
    if (target.IsOk() && target == m_MoveSource) target = wxTreeItemId();
    if (target != m_DropHighlight) SetDropHighlight(target);
    // The effect is returned even with no target under the pointer, so a drop there still reaches
    // DropWith, which has to cope with an empty highlight.
    return m_DropEffect;
}

void CDeltaTreeCtrl::DragLeave()
{
    SetDropHighlight(wxTreeItemId());
}

// Keeps at most one item highlighted by switching the old one off first; an invalid id just
// clears. The item is more than decoration, since DropWith takes its target changelist from it.
void CDeltaTreeCtrl::SetDropHighlight(const wxTreeItemId& item)
{
    if (m_DropHighlight.IsOk() && m_DropHighlight != item)
        SetItemDropHighlight(m_DropHighlight, false);
    m_DropHighlight = item;
    if (item.IsOk()) SetItemDropHighlight(item, true);
}

bool CDeltaTreeCtrl::Drop(wxDataObject* data, wxDragResult, wxPoint point)
{
    // The format noted on enter is the fallback; a composite knows which format it actually
    // received, and that one wins.
    wxDataFormat format = m_DropFormat;
    if (auto* composite = dynamic_cast<wxDataObjectComposite*>(data))
        format = composite->GetReceivedFormat();
    return DropWith(format, data, point);
}

bool CDeltaTreeCtrl::DropWith(const wxDataFormat& format, wxDataObject* data, wxPoint point)
{
    if (DropRefused())
    {
        SetDropHighlight(wxTreeItemId());
        return false;
    }
    m_DropPoint = ClientToScreen(point);
    // Target and number are copied now because the highlight is cleared at the end, before the
    // posted work runs. With no highlight the default changelist is meant, as number 0; max also
    // turns a negative number into 0.
    m_TargetChangeItem = m_DropHighlight.IsOk() ? m_DropHighlight : m_DefaultItem;
    m_TargetChange = m_DropHighlight.IsOk() ? std::max(0, GetChangeNumber(m_DropHighlight)) : 0;
    // Stays set while the drop is handled, so a new branch must not return before the reset at the
    // end.
    m_InOwnDropCheck = true;
    bool taken = false;
    if (format == m_cfPendingFiles)
    {
        // Counts as taken even without a highlighted changelist, but then nothing is posted and no
        // file moves.
        taken = true;
        if (m_DropHighlight.IsOk())
        {
            m_DroppedFiles.clear();
            m_DroppedJobs.clear();
            // Walking backwards and inserting at the front keeps the selection order: A, B, C is
            // inserted as C, B, A and ends as A, B, C.
            for (int i = CMultiSelTreeCtrl::GetSelectedCount() - 1; i >= 0; --i)
            {
                const wxTreeItemId item = GetSelectedItem(i);
                const std::wstring text = GetItemText(item).ToStdWstring();
                if (IsFileItem(item))
                    m_DroppedFiles.insert(m_DroppedFiles.begin(),
                                          wxString(CPendingItemText::DepotPath(text)));
                else
                    m_DroppedJobs.insert(m_DroppedJobs.begin(), text);
            }
            m_FullRefreshAfterMove = false;
            PostToSelf(WM_DROP_ADD_FILES);
        }
    }
    else if (format == m_cfDepotFiles)
    {
        // The depot pane opens its selection in m_TargetChange once its
        // drag has ended (WM_GET_DROP_TARGET).
        if (const guiplatform::TargetId depot = DepotTarget())
            if (auto* bus = guiplatform::MessageBus::Current())
                bus->Send(depot, WM_DROP_POINT, kDropOnPending, PackPoint(m_DropPoint));
        taken = true;
    }
    else if (format == m_cfJobs)
    {
        // The jobs pane names the job; its drag carries only the format.
        IQxPaneHost* host = QxPaneHost();
        const std::wstring job = host ? host->GetDraggedJob().ToStdWstring() : std::wstring();
        m_FixChange = m_TargetChange;
        // A fix needs a numbered changelist, so 0 brings a warning and the drop is reported as not
        // taken.
        if (m_FixChange <= 0)
            AddToStatus(LoadStringResource(IDS_PENDING_NO_FIX_ON_DEFAULT).ToStdWstring(),
                        kStatusWarning);
        else if (!job.empty())
        {
            AddJobFixes({job}, std::wstring());
            taken = true;
        }
    }
    else if (format == UriListFormat())
    {
        // The data may be a composite or the bare custom object; both are accepted.
        auto* composite = dynamic_cast<wxDataObjectComposite*>(data);
        auto* list = composite ? dynamic_cast<wxCustomDataObject*>(composite->GetObject(format))
                               : dynamic_cast<wxCustomDataObject*>(data);
        if (list)
        {
            // The size is passed explicitly, so the text needs no terminating null.
            const std::string text(static_cast<const char*>(list->GetData()), list->GetSize());
            TakeDroppedUriList(text);
            taken = true;
        }
    }
    m_InOwnDropCheck = false;
    SetDropHighlight(wxTreeItemId());
    return taken;
}

void CDeltaTreeCtrl::TakeDroppedUriList(const std::string& text)
{
    // Every entry is checked: only local files reach the add.
    int refused = 0;
    const std::vector<std::wstring> files = CQxPasteText::FilesOfUriList(text, &refused);
    if (refused)
        AddToStatus(FormatStringResource(IDS_PENDING_DROP_NOT_LOCAL, {std::to_wstring(refused)})
                        .ToStdWstring(),
                    kStatusWarning);
    m_DroppedFiles.clear();
    // Inserting at the front reverses the order: a, b ends as b, a. If every entry was refused,
    // the list stays empty and nothing is posted.
    for (const std::wstring& file : files)
        m_DroppedFiles.insert(m_DroppedFiles.begin(), wxString(file));
    if (m_DroppedFiles.empty()) return;
    SetStatusText(LoadStringResource(IDS_PENDING_ADDING_DROPPED));
    PostToSelf(WM_DROP_OPEN_FILES);
}

// Without a message bus the request is dropped silently, and the lists stay filled until the next
// drop clears them.
void CDeltaTreeCtrl::PostToSelf(uint32_t message)
{
    if (auto* bus = guiplatform::MessageBus::Current()) bus->Post(m_BusTarget, message);
}

// Works from the lists and m_TargetChange that DropWith left behind. Jobs in the selection only
// bring up a notice; the files are still reopened.
void CDeltaTreeCtrl::OnDropAddFiles()
{
    if (!m_DroppedJobs.empty())
        guiplatform::ShowAppMessageBox(this, LoadStringResource(IDS_PENDING_JOBS_NOT_MOVED),
                                       guiplatform::MB_OK | guiplatform::MB_ICONINFORMATION);
    m_DroppedJobs.clear();
    if (m_DroppedFiles.empty()) return;
    std::vector<std::wstring> files;
    for (const wxString& f : m_DroppedFiles)
        files.push_back(f.ToStdWstring());
    // Emptied before the command starts, since files now holds its own copy.
    m_DroppedFiles.clear();
    auto reopen = std::make_unique<CCmd_ListOpStat>();
    reopen->Init(m_BusTarget, true, true);
    if (m_FullRefreshAfterMove) reopen->SetHitMaxFileSeeks(true);
    SetStatusText(LoadStringResource(IDS_PENDING_MOVING_FILES));
    // Ownership is given up only if the command started; otherwise the unique_ptr deletes it and
    // the status text is cleared.
    if (reopen->Run(files, CCmd_ListOp::kReopen, m_TargetChange))
        reopen.release(); // the reply hands it back
    else
        SetStatusText(wxString());
}

// A non-null point must have room for two ints, which receive the drop position in screen
// coordinates. The result is the changelist number, 0 for the default one.
intptr_t CDeltaTreeCtrl::OnGetDropTarget(int* point) const
{
    if (point)
    {
        point[0] = m_DropPoint.x;
        point[1] = m_DropPoint.y;
    }
    return m_TargetChange;
}
