#include "CDepotView.h"

#include "CDepotTreeCtrl.h"
#include "CQxAppState.h"

#include <wx/imaglist.h>

CDepotView::CDepotView(wxWindow* parent, CQuorlToolBarImageList* images, wxImageList* viewImages,
                       bool swapButtons)
    : CQxPaneView(images), m_pViewImages(viewImages)
{
    Create(parent, wxID_ANY, true, swapButtons);
    if (CQxAppState* app = GetAppState())
        m_pTree->SetCaption(app->m_Settings.m_ShowEntireDepot.load());
    UpdateCaption();
}

bool CDepotView::CreateContent()
{
    m_pTree = new CDepotTreeCtrl(this, 1);
    if (m_pViewImages) m_pTree->SetImageList(m_pViewImages);
    m_pContent = m_pTree;
    return true;
}
