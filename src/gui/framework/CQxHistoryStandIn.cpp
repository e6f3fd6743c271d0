/*
 * Lists the revisions of the history command it takes over, one row each, and settles at closing
 * time who learns of it. Once ReportClosingTo has named a target, a close that can be vetoed only
 * hides the window and hands the command back in a message; the receiver then destroys the window.
 * In the other cases the window destroys itself, in history mode after queueing the program's
 * exit.
 */
#include "CQxHistoryStandIn.h"

#include "CCmd_History.h"
#include "CQxFrameDialogs.h"
#include "CommandIds.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <wx/listbox.h>
#include <wx/sizer.h>

CQxHistoryStandIn::CQxHistoryStandIn(wxWindow* owner, std::unique_ptr<CCmd_History> command,
                                     int revision, const std::wstring& nameShown, bool historyMode)
    : wxDialog(owner, wxID_ANY, wxString(nameShown), wxDefaultPosition, wxSize(640, 320),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pCommand(std::move(command)), m_bHistoryMode(historyMode)
{
    SetName("HistoryStandIn");
    m_pList = new wxListBox(this, wxID_ANY);
    CHistory& history = m_pCommand->GetHistory();
    int select = wxNOT_FOUND;
    for (CRevision* rev = history.GetFirstRevision(); rev; rev = history.GetNextRevision())
    {
        // The list is unsorted, so rows keep the order of the walk, which RevisionOfRow counts on:
        // row 2 is the third revision.
        const int row = m_pList->Append(wxString::Format(
            "#%d  change %d  %s  %s  %s  %s", rev->m_Revision, rev->m_Change, rev->m_Action,
            rev->m_Date, rev->m_User, wxString(rev->m_Description).BeforeFirst('\n')));
        if (rev->m_Revision == revision) select = row;
    }
    if (select != wxNOT_FOUND) m_pList->SetSelection(select);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pList, 1, wxEXPAND | wxALL, 6);
    SetSizer(sizer);
    Bind(wxEVT_CLOSE_WINDOW, &CQxHistoryStandIn::OnClose, this);
}

CQxHistoryStandIn::~CQxHistoryStandIn() = default;

int CQxHistoryStandIn::RevisionOfRow(int row) const
{
    CHistory& history = m_pCommand->GetHistory();
    int i = 0;
    for (CRevision* rev = history.GetFirstRevision(); rev; rev = history.GetNextRevision(), ++i)
        if (i == row) return rev->m_Revision;
    return 0;
}

void CQxHistoryStandIn::ReportClosingTo(guiplatform::TargetId target, int completeHistory,
                                        bool maySave)
{
    m_ReportTo = target;
    m_CompleteHistory = completeHistory;
    m_bMaySave = maySave;
}

void CQxHistoryStandIn::OnClose(wxCloseEvent& event)
{
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    if (m_ReportTo && bus && event.CanVeto())
    {
        event.Veto();
        // A second close before the target has destroyed the window must not post again, as the
        // command has already been moved out.
        if (m_bReported) return;
        m_bReported = true;
        Hide();
        auto closing = std::make_unique<CQxHistoryClosing>();
        closing->completeHistory = m_CompleteHistory;
        closing->maySaveComplete = m_bMaySave;
        closing->revisionCount = int(m_pList->GetCount());
        closing->command = std::move(m_pCommand);
        // The integer carries the address as a wxWindow pointer, so the receiver has to cast it
        // back to wxWindow first.
        bus->Post(m_ReportTo, WM_HISTORY_CLOSED, 0,
                  reinterpret_cast<intptr_t>(static_cast<wxWindow*>(this)), std::move(closing));
        return;
    }
    // Closing the last history window of the history mode ends the
    // program.
    if (m_bHistoryMode)
        if (wxWindow* owner = GetParent())
        {
            wxCommandEvent exit(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_APP_EXIT));
            // Queued, so the exit is handled after this close handler has returned.
            wxPostEvent(owner, exit);
        }
    Destroy();
}
