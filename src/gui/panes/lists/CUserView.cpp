/*
 * Puts the user list into a pane and leaves its rules to the list. The constructor creates the
 * pane and then binds the refresh button's update event, which asks the list for the button's
 * state.
 */
#include "CUserView.h"

#include "CUserListCtrl.h"
#include "CommandIds.h"
#include "QxResourceIds.h"

#include <wx/toolbar.h>

using guiplatform::CommandIds::FromWx;
using guiplatform::CommandIds::ToWx;

namespace
{
constexpr int kStyleButton = 0;
constexpr int kImageRefresh = 26;
} // namespace

CUserView::CUserView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
                     CQuorlToolBarImageList* images, bool swapButtons)
    : CPanePlaceholder(logicalId, caption, images)
{
    Create(parent, wxID_ANY, shown, swapButtons);
    UpdateCaption();
    GetToolBar()->Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e)
        {
            // An id the list does not know is skipped, so another handler can still answer it.
            if (!m_pList->GetCommandState(FromWx(e.GetId()), e)) e.Skip();
            e.SetText(wxString());
        },
        ToWx(ID_PANE_REFRESH));
}

bool CUserView::CreateContent()
{
    m_pList = new CUserListCtrl();
    if (!m_pList->Create(this, 1)) return false;
    // The base gets the content pointer only once the list's window exists.
    m_pContent = m_pList;
    return true;
}

void CUserView::SetToolBarButtons()
{
    AddToolButton(ID_PANE_REFRESH, kStyleButton, kImageRefresh);
}
