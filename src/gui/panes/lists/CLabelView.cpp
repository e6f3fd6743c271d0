/*
 * Hosts the label list in a pane and gives it a toolbar with refresh, filter and clear-filter
 * buttons. The list decides the state of these buttons, while a click on either filter button
 * comes back here to work out a screen position, at which the list then shows its menu.
 */
#include "CLabelView.h"

#include "CLabelListCtrl.h"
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

CLabelView::CLabelView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
                       CQuorlToolBarImageList* images, bool swapButtons)
    : CPanePlaceholder(logicalId, caption, images)
{
    Create(parent, wxID_ANY, shown, swapButtons);
    UpdateCaption();
    for (uint32_t command : {ID_PANE_REFRESH, ID_LABEL_FILE_FILTER, ID_LABEL_FILE_FILTER_CLEAR})
        GetToolBar()->Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& e)
            {
                // The event carries a wx id, so it is mapped back to the logical id the list
                // expects; what the list declines is skipped on to other handlers.
                if (!m_pList->GetCommandState(FromWx(e.GetId()), e)) e.Skip();
                // Must follow the list's call, so that it overrides any text set there.
                e.SetText(wxString());
            },
            ToWx(command));
    // The two filter buttons open their menus instead of acting.
    for (uint32_t command : {ID_LABEL_FILE_FILTER, ID_LABEL_FILE_FILTER_CLEAR})
        GetToolBar()->Bind(
            wxEVT_TOOL, [this, command](wxCommandEvent&) { ShowButtonMenu(command); },
            ToWx(command));
}

bool CLabelView::CreateContent()
{
    m_pList = new CLabelListCtrl();
    // On failure m_pContent is left unassigned, though m_pList already points to the list.
    if (!m_pList->Create(this, 1)) return false;
    m_pContent = m_pList;
    return true;
}

void CLabelView::SetToolBarButtons()
{
    AddToolButton(ID_PANE_REFRESH, kStyleButton, kImageRefresh);
    AddToolButton(ID_LABEL_FILE_FILTER, kStyleButton, kImageFilter);
    AddToolButton(ID_LABEL_FILE_FILTER_CLEAR, kStyleButton, kImageFilterClear);
}

void CLabelView::ShowButtonMenu(uint32_t command)
{
    wxToolBar* bar = GetToolBar();
    if (!m_pList || !bar) return;
    // The button's lower left corner, one pixel down.
    wxPoint at = bar->GetScreenPosition() + wxPoint(0, bar->GetSize().y + 1);
    const int position = bar->GetToolPos(ToWx(command));
    // Treats tools as equally wide: position 2 with 24-pixel tools shifts the menu 48 pixels
    // right. An unfound tool leaves it at the bar's left edge.
    if (position != wxNOT_FOUND) at.x += position * bar->GetToolSize().x;
    m_pList->ShowFilterMenu(command == ID_LABEL_FILE_FILTER, at);
}
