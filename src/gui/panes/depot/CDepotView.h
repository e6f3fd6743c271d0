// CDepotView: the depot pane, its caption strip over the depot tree, with
// the pane's toolbar (refresh, filter, clear filter and the view-mode
// drop-down).
#pragma once

#include "CQxPaneView.h"

#include <functional>

class CDepotTreeCtrl;
class wxImageList;
class wxMenu;

class CDepotView : public CQxPaneView
{
public:
    // images: the shared toolbar images; viewImages: the tree's (not
    // owned, null: none).
    CDepotView(wxWindow* parent, CQuorlToolBarImageList* images, wxImageList* viewImages,
               bool swapButtons);

    CDepotTreeCtrl* GetTree() const { return m_pTree; }

    // Drops the view-mode menu below its button.
    void ShowViewModeMenu();
    // A button's rectangle in the toolbar's coordinates (the whole
    // toolbar when it cannot be told).
    wxRect GetToolRect(uint32_t command) const;
    // Tests take the menu and its screen point instead of a popup; null
    // restores the popup.
    static void SetViewModeMenuHook(std::function<void(wxMenu& menu, const wxPoint& at)> hook);

protected:
    bool CreateContent() override;
    void SetToolBarButtons() override;

private:
    void AttachMenuImages();

    wxImageList* m_pViewImages;
    CDepotTreeCtrl* m_pTree = nullptr;
};
