// CQxPendingChainStandIn: takes the pending pane's part of the depot
// refresh's chain until that pane exists: it answers WM_PENDING_RELOAD,
// frees the changes batches and, at the changes' end, gives the chain's
// server-lock key back, records the update and, after the first load,
// continues the start-up. It listens on the pending pane's place.
#pragma once

#include <type_traits>

#include <wx/weakref.h>
#include <wx/window.h>

class CMainFrame;
namespace guiplatform
{
class QxMessageEvent;
}

class CQxPendingChainStandIn
{
public:
    CQxPendingChainStandIn(CMainFrame& frame, wxWindow* place);
    ~CQxPendingChainStandIn();
    CQxPendingChainStandIn(const CQxPendingChainStandIn&) = delete;
    CQxPendingChainStandIn& operator=(const CQxPendingChainStandIn&) = delete;

    // 0 never loaded, 1 loading (a reload came), 2 loaded.
    int GetLoadState() const { return m_nLoadState; }
    int GetReloadCount() const { return m_nReloads; }

private:
    void OnMessage(guiplatform::QxMessageEvent& event);

    CMainFrame& m_Frame;
    wxWeakRef<wxWindow> m_pPlace; // the window may go first
    int m_nLoadState = 0;
    int m_nReloads = 0;
    bool m_bStarted = false;
};
