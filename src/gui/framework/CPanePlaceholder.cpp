/*
 * Makes a pane window with an empty panel as its content, and lets the content pointer be
 * redirected to another object that answers for the selection.
 */
#include "CPanePlaceholder.h"

#include "CEmptyPaneContent.h"

CPanePlaceholder::CPanePlaceholder(wxWindow* parent, uint32_t logicalId, const wxString& caption,
                                   bool shown, CQuorlToolBarImageList* images, bool swapButtons)
    : CQxPaneView(images), m_nLogicalId(logicalId), m_Caption(caption)
{
    Create(parent, wxID_ANY, shown, swapButtons);
    UpdateCaption();
}

bool CPanePlaceholder::CreateContent()
{
    m_pEmpty = new CEmptyPaneContent(this, 1, m_Caption);
    m_pContent = m_pEmpty;
    return true;
}

// Only the pointer changes, so a caller must pass null before its content is destroyed.
void CPanePlaceholder::SetSelectionSource(CQxPaneContent* content)
{
    if (!content && !m_pEmpty) return; // a pane's own content stays
    m_pContent = content ? content : static_cast<CQxPaneContent*>(m_pEmpty);
}
