// CDeltaView: the pending changelist pane, right-hand pane 0 of the main
// window. It takes the pane's place (and its logical ids) and holds the
// pending tree as its content.
#pragma once

#include "CPanePlaceholder.h"

class CDeltaTreeCtrl;
class wxImageList;

class CDeltaView : public CPanePlaceholder
{
public:
    // viewImages (not owned, may be null): the tree's pictures.
    CDeltaView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
               CQuorlToolBarImageList* images = nullptr, bool swapButtons = false,
               wxImageList* viewImages = nullptr);

    CDeltaTreeCtrl* GetTreeCtrl() const { return m_pTree; }

protected:
    bool CreateContent() override;

private:
    CDeltaTreeCtrl* m_pTree = nullptr;
    wxImageList* m_pViewImages;
};
