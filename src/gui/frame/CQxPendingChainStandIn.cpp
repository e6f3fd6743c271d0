/*
 * Follows the depot refresh's chain through two messages sent to the pending pane's window. A
 * reload request sets the load state to 1, change batches are dropped as they come, and the
 * closing command sets 2, or 0 on an error, so that the list counts as not loaded. The start-up is
 * continued once, by the first success that arrives while the frame is not closing.
 */
#include "CQxPendingChainStandIn.h"

#include "CCmd_Changes.h"
#include "CMainFrame.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

using guiplatform::QxMessageEvent;

CQxPendingChainStandIn::CQxPendingChainStandIn(CMainFrame& frame, wxWindow* place)
    : m_Frame(frame), m_pPlace(place)
{
    if (!m_pPlace) return;
    if (guiplatform::MessageBus::Current()) guiplatform::WindowTarget::Attach(m_pPlace);
    m_pPlace->Bind(wxEVT_QX_MESSAGE, &CQxPendingChainStandIn::OnMessage, this, WM_PENDING_RELOAD);
    m_pPlace->Bind(wxEVT_QX_MESSAGE, &CQxPendingChainStandIn::OnMessage, this, WM_CHANGES_DONE);
}

CQxPendingChainStandIn::~CQxPendingChainStandIn()
{
    // A destroyed window has taken its bindings along; a living one must lose them here, or it
    // would call a deleted object.
    if (!m_pPlace) return;
    m_pPlace->Unbind(wxEVT_QX_MESSAGE, &CQxPendingChainStandIn::OnMessage, this, WM_PENDING_RELOAD);
    m_pPlace->Unbind(wxEVT_QX_MESSAGE, &CQxPendingChainStandIn::OnMessage, this, WM_CHANGES_DONE);
}

void CQxPendingChainStandIn::OnMessage(QxMessageEvent& event)
{
    if (event.GetMessage() == WM_PENDING_RELOAD)
    {
        ++m_nReloads;
        m_nLoadState = 1;
        event.SetResult(0);
        return;
    }
    // Batches and the closing command share one message, so this test must come before the payload
    // is taken as a command.
    if (event.GetLParam() == CCmd_Changes::kBatchLParam)
    {
        event.TakePayload<CQxChangeBatch>(); // freed here
        return;
    }
    auto command = event.TakePayload<CQxCommand>();
    if (!command) return;
    const bool failed = command->GetError();
    command->ReleaseServerLock();
    m_Frame.SetStatusBarText(wxString(), true);
    m_Frame.NotePaneRefreshed(0);
    m_Frame.NoteServerUpdate(failed ? 1 : 2);
    m_nLoadState = failed ? 0 : 2;
    // A failed load leaves the flag unset, so a later successful reload can still continue the
    // start-up.
    if (!m_bStarted && !failed && !m_Frame.m_bClosing)
    {
        m_bStarted = true;
        m_Frame.ContinueStartup(true);
    }
}
