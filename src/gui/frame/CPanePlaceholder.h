// CPanePlaceholder: the window that holds a pane's place in the main
// window until the pane itself is built: its cell, its id and its
// caption.
#pragma once

#include <wx/panel.h>

#include <cstdint>

class CPanePlaceholder : public wxPanel
{
public:
    // logicalId: the program's window id of the pane (the splitter cell's
    // id, or the hidden right-hand pane's id).
    CPanePlaceholder(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown);

    uint32_t GetLogicalId() const { return m_nLogicalId; }
    void SetLogicalId(uint32_t id) { m_nLogicalId = id; }
    const wxString& GetCaption() const { return m_Caption; }

private:
    void OnPaint(wxPaintEvent& event);
    uint32_t m_nLogicalId;
    wxString m_Caption;
};
