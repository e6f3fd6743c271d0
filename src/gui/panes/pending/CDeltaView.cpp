#include "CDeltaView.h"

#include "CDeltaTreeCtrl.h"
#include "CQxOleDropTarget.h"

#include <wx/imaglist.h>

CDeltaView::CDeltaView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
                       CQuorlToolBarImageList* images, bool swapButtons, wxImageList* viewImages)
    : CPanePlaceholder(logicalId, caption, images), m_pViewImages(viewImages)
{
    Create(parent, wxID_ANY, shown, swapButtons);
    UpdateCaption();
    // The view's one drop target takes the formats the tree decides by.
    if (CQxOleDropTarget* target = GetPaneDropTarget(); target && m_pTree)
        target->SetDataObject(m_pTree->MakeDropData());
}

bool CDeltaView::CreateContent()
{
    m_pTree = new CDeltaTreeCtrl();
    if (!m_pTree->Create(this, wxID_ANY)) return false;
    if (m_pViewImages) m_pTree->SetImageList(m_pViewImages);
    m_pContent = m_pTree;
    return true;
}
