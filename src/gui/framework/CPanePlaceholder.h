// CPanePlaceholder: the pane view that holds a pane's place in the main
// window until the pane itself is built: its cell, its id, its caption
// strip, and an empty content.
#pragma once

#include "CQxPaneView.h"

#include <cstdint>

class CEmptyPaneContent;

class CPanePlaceholder : public CQxPaneView
{
public:
    // logicalId: the window id of the pane (the splitter cell's id, or
    // the hidden right-hand pane's id).
    CPanePlaceholder(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
                     CQuorlToolBarImageList* images = nullptr, bool swapButtons = false);

    uint32_t GetLogicalId() const { return m_nLogicalId; }
    void SetLogicalId(uint32_t id) { m_nLogicalId = id; }
    const wxString& GetCaption() const { return m_Caption; }
    // What the frame asks about the selection comes from content (not
    // owned) until it is set back to null; the empty content stays the
    // window shown.
    void SetSelectionSource(CQxPaneContent* content);

protected:
    // For a pane that takes the place: the window is made by Create
    // (then UpdateCaption) once the subclass is constructed, so that its
    // own CreateContent builds the content.
    CPanePlaceholder(uint32_t logicalId, const wxString& caption, CQuorlToolBarImageList* images)
        : CQxPaneView(images), m_nLogicalId(logicalId), m_Caption(caption)
    {
    }
    bool CreateContent() override;

private:
    uint32_t m_nLogicalId;
    wxString m_Caption;
    CEmptyPaneContent* m_pEmpty = nullptr;
};
