// CQxLivePaneOperations: the pane operations over the panes that exist:
// the depot methods act on the depot pane's tree; the pending pane's
// load state comes from the stand-in that takes the pending chain until
// that pane exists. The list panes keep the base's behaviour.
#pragma once

#include "CQxPaneOperations.h"

#include <memory>

class CDepotTreeCtrl;
class CQxPendingChainStandIn;

class CQxLivePaneOperations : public CQxPaneOperations
{
public:
    explicit CQxLivePaneOperations(CMainFrame& frame);
    ~CQxLivePaneOperations() override;

    int GetLoadState(int pane) const override;
    void RefreshDepot(bool update, int key) override;
    void OnDepotRefresh() override;
    void ClearDepotFilter() override;
    void SetDepotCaption(int mode) override;
    std::wstring GetSelectedDepotPath() const override;

    // Null until the frame's panes exist.
    CDepotTreeCtrl* GetDepotTree() const;
    CQxPendingChainStandIn* GetPendingStandIn();

private:
    std::unique_ptr<CQxPendingChainStandIn> m_pPending;
};
