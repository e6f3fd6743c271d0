#include "CDepotView.h"

#include "CDepotTreeCtrl.h"
#include "CQxAppState.h"
#include "CommandIds.h"
#include "QxResourceIds.h"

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

void CDepotView::SetToolBarButtons()
{
    constexpr int kFilterImage = 23, kClearFilterImage = 27;
    AddToolButton(ID_DEPOT_FILTER, 0, kFilterImage);
    AddToolButton(ID_DEPOT_FILTER_CLEAR, 0, kClearFilterImage);
    // The tree decides their state, as it runs them.
    for (uint32_t id : {ID_DEPOT_FILTER, ID_DEPOT_FILTER_CLEAR})
        Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& e)
            {
                if (!m_pTree || !m_pTree->GetEventHandler()->ProcessEventLocally(e)) e.Skip();
            },
            guiplatform::CommandIds::ToWx(id));
}
