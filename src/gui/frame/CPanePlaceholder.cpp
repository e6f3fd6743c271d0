/*
 * Paints a plain panel in the window colour and, if it has a caption, a bar with that text across
 * the top.
 */
#include "CPanePlaceholder.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

CPanePlaceholder::CPanePlaceholder(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown)
    : m_nLogicalId(logicalId), m_Caption(caption)
{
    // Hiding before Create makes the window start out hidden instead of flashing up first.
    if (!shown)
        Hide();
    Create(parent, wxID_ANY, wxDefaultPosition, wxSize(50, 10), wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPanePlaceholder::OnPaint, this);
}

void CPanePlaceholder::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    if (m_Caption.empty())
        return;
    // The caption bar a pane shows above its content.
    const wxSize size = GetClientSize();
    // Leaves 3 pixels above and below the text: a character height of 16 gives a bar of 22.
    const int h = dc.GetCharHeight() + 6;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(0, 0, size.x, h);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    dc.DrawText(m_Caption, 4, 3);
}
