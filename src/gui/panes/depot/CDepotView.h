// CDepotView: the depot pane, its caption strip over the depot tree.
#pragma once

#include "CQxPaneView.h"

class CDepotTreeCtrl;
class wxImageList;

class CDepotView : public CQxPaneView
{
public:
    // images: the shared toolbar images; viewImages: the tree's (not
    // owned, null: none).
    CDepotView(wxWindow* parent, CQuorlToolBarImageList* images, wxImageList* viewImages,
               bool swapButtons);

    CDepotTreeCtrl* GetTree() const { return m_pTree; }

protected:
    bool CreateContent() override;
    // The filter and clear-filter buttons.
    void SetToolBarButtons() override;

private:
    wxImageList* m_pViewImages;
    CDepotTreeCtrl* m_pTree = nullptr;
};
