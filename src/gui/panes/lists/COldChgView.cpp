/*
 * Builds a pane around the submitted changelist list: the constructor creates the placeholder
 * window, the list becomes its content, and three tool buttons and a caption double click lead to
 * refreshing and filtering.
 */
#include "COldChgView.h"

#include "COldChgListCtrl.h"
#include "QxResourceIds.h"

namespace
{
constexpr int kImageRefresh = 26, kImageFilter = 23, kImageFilterClear = 27;
constexpr int kStyleButton = 0;
constexpr int kContentId = 1;
} // namespace

COldChgView::COldChgView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
                         CQuorlToolBarImageList* images, bool swapButtons)
    : CPanePlaceholder(logicalId, caption, images)
{
    Create(parent, wxID_ANY, shown, swapButtons);
    UpdateCaption();
}

bool COldChgView::CreateContent()
{
    m_pList = new COldChgListCtrl();
    if (!m_pList->Create(this, kContentId)) return false;
    // The list becomes the pane's content only once its window exists; the file filter is loaded
    // after that.
    m_pContent = m_pList;
    m_pList->LoadFileFilter();
    return true;
}

void COldChgView::SetToolBarButtons()
{
    AddToolButton(ID_PANE_REFRESH, kStyleButton, kImageRefresh);
    AddToolButton(ID_PANE_FILTER_C, kStyleButton, kImageFilter);
    AddToolButton(ID_PANE_FILTER_CLEAR_C, kStyleButton, kImageFilterClear);
}

void COldChgView::OnCaptionDblClick()
{
    if (m_pList) m_pList->OnFilterDialog();
}
