#include "CQxPaneOperations.h"

#include "CDeltaTreeCtrl.h"
#include "CDeltaView.h"
#include "CMainFrame.h"
#include "CQxAppState.h"

int CQxPaneOperations::GetLoadState(int pane) const
{
    return pane >= 0 && pane < kPanes ? m_LoadStates[pane] : 0;
}

void CQxPaneOperations::RefreshList(int pane)
{
    if (pane < 1 || pane >= kPanes) return;
    m_LoadStates[pane] = 1;
    m_Frame.NotePaneRefreshed(pane);
    m_Frame.NoteServerUpdate(2);
}

void CQxPaneOperations::ClearList(int pane)
{
    if (pane >= 0 && pane < kPanes) m_LoadStates[pane] = 0;
}

namespace
{
CDeltaTreeCtrl* PendingTree(CMainFrame& frame)
{
    auto* view = dynamic_cast<CDeltaView*>(frame.GetRightPane(0));
    return view ? view->GetTreeCtrl() : nullptr;
}
} // namespace

void CQxPaneOperations::RefreshDepot(bool, int key)
{
    if (key)
        if (CQxAppState* app = GetAppState()) app->ReleaseServerLock(key);
    const bool first = m_LoadStates[0] == 0;
    m_LoadStates[0] = 1;
    m_Frame.NotePaneRefreshed(0);
    m_Frame.NoteServerUpdate(2);
    // The pending pane's first load continues the start.
    if (first) m_Frame.ContinueStartup(true);
}

void CQxPaneOperations::SaveExpandedChanges()
{
    if (CDeltaTreeCtrl* pending = PendingTree(m_Frame)) pending->SaveExpandedChanges();
}
