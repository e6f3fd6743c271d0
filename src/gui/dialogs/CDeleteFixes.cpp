/*
 * Fills a list with the owner's rows and, where the server and the job specification allow, a
 * choice of job statuses, then waits modeless for the user. Rows, chosen rows and status travel
 * through pointers into the owner's data, so that data has to outlive the window. OK writes the
 * results through those pointers before it posts the reply. Cancel and the close box post a reply
 * and write nothing. The owner then calls DestroyWindow.
 */
#include "CDeleteFixes.h"

#include "CCmd_Describe.h"
#include "CQxAppState.h"
#include "CQxPlacedDialog.h"
#include "CReviewList.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxJobStatusChoice.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/choice.h>

#include <algorithm>

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

namespace
{
constexpr uintptr_t kReplyOK = 1, kReplyCancel = 2;
constexpr const wchar_t* kPlacementName = L"DeleteFixes";

} // namespace

CDeleteFixes::CDeleteFixes(wxWindow* owner) : m_pOwner(owner) {}

CDeleteFixes::~CDeleteFixes() = default;

// A false return leaves the window neither registered with the host nor shown. The placement is
// restored before Show, so the window first appears where it will stay.
bool CDeleteFixes::Create()
{
    if (!OnInitDialog()) return false;
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->AddModelessWindow(this);
    m_Placement.Restore();
    Show();
    m_pList->SetFocus();
    return true;
}

// With a host and an owner the window is handed to the host's ModelessClosed. Otherwise it
// destroys itself.
void CDeleteFixes::DestroyWindow()
{
    IQxWindowHost* host = IQxWindowHost::Get();
    if (host && m_pOwner)
        host->ModelessClosed(this);
    else
        Destroy();
}

bool CDeleteFixes::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_DELETE_FIXES)) return false;
    // The list fills the placeholder and follows its size.
    wxWindow* place = FindWindow(ToWx(IDC_DELETE_FIXES_PLACE));
    if (!place) return false;
    m_pList = new CReviewList(place, ToWx(IDC_DELETE_FIXES_LIST), wxPoint(0, 0),
                              place->GetClientSize(), wxLB_EXTENDED | wxLB_HSCROLL);
    place->Bind(wxEVT_SIZE,
                [this, place](wxSizeEvent& event)
                {
                    m_pList->SetSize(place->GetClientSize());
                    event.Skip();
                });
    m_pStatus = dynamic_cast<wxChoice*>(FindWindow(ToWx(IDC_DELETE_FIXES_STATUS)));
    if (!m_pStatus) return false;
    // Without an owner or a message bus the target stays 0, and Reply then posts nothing.
    if (m_pOwner && MessageBus::Current())
        m_OwnerTarget = WindowTarget::Attach(m_pOwner, *MessageBus::Current());
    SetTitle(m_Caption);
    // GTK's list scrolls to its widest row itself (wxLB_HSCROLL).
    // In one insert: row by row costs the square of the rows.
    wxArrayString rows;
    // A null list leaves the control empty. Empty strings are skipped, so a control index need not
    // match an index in m_pFixList: "a", "", "b" become rows 0 and 1. OnOK therefore hands back
    // row texts, not indices.
    if (m_pFixList)
        for (const std::wstring& row : *m_pFixList)
            if (!row.empty()) rows.Add(row);
    m_pList->AddStrings(rows);
    // The hidden choice still holds its selected "keep" entry, so OnOK reads it as usual and
    // reports an empty status.
    if (!FillStatus())
    {
        m_pStatus->Hide();
        if (wxWindow* label = FindWindow(ToWx(IDC_DELETE_FIXES_STATUS_LABEL))) label->Hide();
    }
    // The program has no help file on this platform.
    if (wxWindow* help = FindWindow(ToWx(ID_HELP))) help->Hide();
    m_pList->GetList()->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateDescribeButton(); });
    UpdateDescribeButton();
    Bind(wxEVT_BUTTON, &CDeleteFixes::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CDeleteFixes::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CDeleteFixes::OnDescribe, this, ToWx(IDC_DELETE_FIXES_DESCRIBE));
    Bind(wxEVT_CLOSE_WINDOW, &CDeleteFixes::OnClose, this);
    Bind(wxEVT_SET_CURSOR, &CDeleteFixes::OnSetCursor, this);
    // The window is fitted after the unused controls are hidden, and the fitted size becomes the
    // smallest one allowed.
    Fit();
    SetMinSize(GetSize());
    // m_pPlaced is declared before m_Placement, so it is destroyed after it and the raw pointer
    // passed here does not dangle.
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), kPlacementName);
    return true;
}

// Entry 0 is the "keep" text and is added and selected before any test, so the choice has a valid
// selection even when this returns false. False means the server is too old, there is no job
// specification, or no status values could be read from it.
bool CDeleteFixes::FillStatus()
{
    m_pStatus->Append(LoadStringResource(IDS_DELETE_FIXES_KEEP_STATUS));
    m_pStatus->SetSelection(0);
    if (QxServerLevel() < kLevelFixStatus || !m_pJobSpec) return false;
    std::vector<std::wstring> values;
    std::wstring preset;
    if (!ReadJobStatusChoice(*m_pJobSpec, values, &preset)) return false;
    for (const std::wstring& v : values)
        m_pStatus->Append(wxString(v));
    // The preset is matched as the choice's own search does, ignoring case.
    if (const int at = m_pStatus->FindString(preset, false); !preset.empty() && at != wxNOT_FOUND)
        m_pStatus->SetSelection(at);
    return true;
}

// The highlighted rows count here, not the ticked ones. Without a jobs list to show the result the
// button stays disabled.
void CDeleteFixes::UpdateDescribeButton()
{
    wxArrayInt rows;
    const bool selected = m_pList->GetList()->GetSelections(rows) > 0;
    if (wxWindow* describe = FindWindow(ToWx(IDC_DELETE_FIXES_DESCRIBE)))
        describe->Enable(selected && m_JobList != 0);
}

// The owner may end the window on receiving this, so anything it is to read must be written before
// the call.
void CDeleteFixes::Reply(uintptr_t button)
{
    MessageBus* bus = MessageBus::Current();
    if (bus && m_OwnerTarget) bus->Post(m_OwnerTarget, m_ReplyMsg, button, 0);
}

// The event is not skipped, so wxDialog's own OK handling does not close the window. With no row
// ticked the user is asked first: Yes goes on as Cancel, any other answer returns to the list.
void CDeleteFixes::OnOK(wxCommandEvent& event)
{
    CQxCheckListBox* list = m_pList->GetList();
    std::vector<std::wstring> chosen;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (list->IsChecked(i)) chosen.push_back(list->GetString(i).ToStdWstring());
    if (chosen.empty())
    {
        if (ShowMessageBox(this, LoadStringResource(IDS_DELETE_FIXES_NONE_CHECKED), wxString(),
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            OnCancel(event);
        return;
    }
    // This may be the very list the rows came from. Overwriting it is harmless because the texts
    // were collected from the control.
    if (m_pChosenList) *m_pChosenList = std::move(chosen);
    m_Placement.Save();
    if (m_pNewStatus && m_pStatus->GetSelection() != wxNOT_FOUND)
    {
        // The "keep" entry is recognised by its text and stored as an empty string; another entry,
        // such as "closed", is stored as it stands.
        const wxString status = m_pStatus->GetStringSelection();
        *m_pNewStatus = status == LoadStringResource(IDS_DELETE_FIXES_KEEP_STATUS)
                            ? std::wstring()
                            : status.ToStdWstring();
    }
    Reply(kReplyOK);
}

void CDeleteFixes::OnCancel(wxCommandEvent&)
{
    Reply(kReplyCancel);
}

void CDeleteFixes::OnClose(wxCloseEvent& event)
{
    // A close that cannot be vetoed goes on to the default handling, and no reply is posted.
    if (!event.CanVeto())
    {
        event.Skip();
        return;
    }
    // The owner ends the window after the reply.
    event.Veto();
    Reply(kReplyCancel);
}

// Only the first highlighted row is described. The job name is the text before its first blank, so
// "job000012 on ..." gives "job000012"; a row without a blank is ignored.
void CDeleteFixes::OnDescribe(wxCommandEvent&)
{
    wxArrayInt rows;
    if (m_pList->GetList()->GetSelections(rows) < 1 || !m_JobList) return;
    const wxString row = m_pList->GetList()->GetString(unsigned(rows[0]));
    const int blank = row.Find(' ');
    if (blank == wxNOT_FOUND) return;
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(m_JobList, true, false, 0);
    // If the command does not start, the unique_ptr deletes it on return. Once it runs it must
    // outlive this method, hence the release below.
    if (!command->Run(CCmd_Describe::kJob, row.Left(size_t(blank)).ToStdWstring())) return;
    command.release(); // the jobs list's reply hands it back
    if (IQxWindowHost* host = IQxWindowHost::Get())
        host->SetStatusBarText(LoadStringResource(IDS_JOB_DESCRIBING));
}

// Skipping the event when the server is idle leaves the normal cursor choice in force.
void CDeleteFixes::OnSetCursor(wxSetCursorEvent& event)
{
    CQxAppState* app = GetAppState();
    if (app && app->m_ServerState.IsBusy())
        event.SetCursor(*wxHOURGLASS_CURSOR);
    else
        event.Skip();
}
