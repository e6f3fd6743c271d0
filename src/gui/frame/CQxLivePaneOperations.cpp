#include "CQxLivePaneOperations.h"

#include "CDepotTreeCtrl.h"
#include "CDepotView.h"
#include "CMainFrame.h"
#include "CQxAppState.h"
#include "CQxPaneView.h"
#include "CQxPendingChainStandIn.h"

CQxLivePaneOperations::CQxLivePaneOperations(CMainFrame& frame) : CQxPaneOperations(frame) {}

CQxLivePaneOperations::~CQxLivePaneOperations() = default;

CDepotTreeCtrl* CQxLivePaneOperations::GetDepotTree() const
{
    auto* view = dynamic_cast<CDepotView*>(m_Frame.GetDepotView());
    return view ? view->GetTree() : nullptr;
}

CQxPendingChainStandIn* CQxLivePaneOperations::GetPendingStandIn()
{
    if (!m_pPending)
        if (auto* view = dynamic_cast<CQxPaneView*>(m_Frame.GetRightPane(0)))
            if (CQxPaneContent* content = view->GetPaneContent())
                m_pPending = std::make_unique<CQxPendingChainStandIn>(m_Frame, content->GetWnd());
    return m_pPending.get();
}

int CQxLivePaneOperations::GetLoadState(int pane) const
{
    if (pane == 0 && m_pPending) return m_pPending->GetLoadState();
    return CQxPaneOperations::GetLoadState(pane);
}

void CQxLivePaneOperations::RefreshDepot(bool update, int key)
{
    CDepotTreeCtrl* tree = GetDepotTree();
    if (!tree)
    {
        CQxPaneOperations::RefreshDepot(update, key);
        return;
    }
    GetPendingStandIn();
    tree->Refresh(update, key);
}

void CQxLivePaneOperations::OnDepotRefresh()
{
    if (CDepotTreeCtrl* tree = GetDepotTree())
    {
        GetPendingStandIn();
        tree->OnRefresh();
    }
}

void CQxLivePaneOperations::ClearDepotFilter()
{
    if (CDepotTreeCtrl* tree = GetDepotTree()) tree->ClearFilter(false);
}

void CQxLivePaneOperations::SetDepotCaption(int mode)
{
    if (CDepotTreeCtrl* tree = GetDepotTree()) tree->SetCaption(mode);
}

std::wstring CQxLivePaneOperations::GetSelectedDepotPath() const
{
    CDepotTreeCtrl* tree = GetDepotTree();
    if (!tree || tree->CMultiSelTreeCtrl::GetSelectedCount() == 0) return std::wstring();
    return tree->GetItemPath(tree->GetSelectedItem(0)).ToStdWstring();
}
