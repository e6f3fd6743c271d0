/*
 * Puts the branch list into a pane with a toolbar for refreshing, filtering and clearing the
 * filter. The buttons keep no state of their own: each update event asks the list's
 * GetCommandState, so toolbar and menus follow the same rules.
 */
#include "CBranchView.h"

#include "CBranchListCtrl.h"
#include "CommandIds.h"
#include "QxResourceIds.h"

#include <wx/toolbar.h>

using guiplatform::CommandIds::FromWx;
using guiplatform::CommandIds::ToWx;

namespace
{
constexpr int kStyleButton = 0;
constexpr int kImageRefresh = 26, kImageFilter = 23, kImageFilterClear = 27;
} // namespace

CBranchView::CBranchView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
                         CQuorlToolBarImageList* images, bool swapButtons)
    : CPanePlaceholder(logicalId, caption, images)
{
    Create(parent, wxID_ANY, shown, swapButtons);
    UpdateCaption();
    for (uint32_t command : {ID_PANE_REFRESH, ID_PANE_FILTER_G, ID_PANE_FILTER_CLEAR_F})
        GetToolBar()->Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& e)
            {
                if (!m_pList->GetCommandState(FromWx(e.GetId()), e)) e.Skip();
                // GetCommandState also sets the menu text, which is blanked again so that the
                // buttons stay pictures only.
                e.SetText(wxString());
            },
            ToWx(command));
}

bool CBranchView::CreateContent()
{
    m_pList = new CBranchListCtrl();
    if (!m_pList->Create(this, 1)) return false;
    // Both members point to the same window: m_pContent for the base, m_pList for calls that need
    // the list's own type.
    m_pContent = m_pList;
    return true;
}

void CBranchView::SetToolBarButtons()
{
    AddToolButton(ID_PANE_REFRESH, kStyleButton, kImageRefresh);
    AddToolButton(ID_PANE_FILTER_G, kStyleButton, kImageFilter);
    AddToolButton(ID_PANE_FILTER_CLEAR_F, kStyleButton, kImageFilterClear);
}
