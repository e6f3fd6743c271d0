// CDeltaView: the pending changelist pane, right-hand pane 0 of the main
// window. It takes the pane's place (and its logical ids) and holds the
// pending tree as its content, with the pane's toolbar: refresh, and the
// options menu below its drop-down button.
#pragma once

#include "CPanePlaceholder.h"

#include <functional>

class CDeltaTreeCtrl;
class wxImageList;
class wxMenu;

class CDeltaView : public CPanePlaceholder
{
public:
    // viewImages (not owned, may be null): the tree's pictures.
    CDeltaView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
               CQuorlToolBarImageList* images = nullptr, bool swapButtons = false,
               wxImageList* viewImages = nullptr);

    CDeltaTreeCtrl* GetTreeCtrl() const { return m_pTree; }

    // A drag the tree accepts scrolls it a line at a time near its edge;
    // any other is the framework's.
    bool OnScroll(unsigned code, bool doScroll) override;
    // The options menu below its button.
    void ShowOptionsMenu();
    // For tests: the menu goes to hook instead of being shown.
    static void SetOptionsMenuHook(std::function<void(wxMenu&, const wxPoint&)> hook);

protected:
    bool CreateContent() override;
    void SetToolBarButtons() override;

private:
    CDeltaTreeCtrl* m_pTree = nullptr;
    wxImageList* m_pViewImages;
};
