/*
 * Paints a one-line caption and keeps its tooltip in step with whether the text fits. Label, font
 * and size changes go through UpdateTruncated, which asks GetDrawnText what would be shown;
 * OnPaint asks the same method, so picture and tooltip follow one rule. The measured width is
 * cached by text and font, and a system colour change drops it.
 */
#include "CCaptionTextControl.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace
{
// Applied on both sides: a client width of 100 leaves 92 for the text.
constexpr int kTextInset = 4;
}

CCaptionTextControl::CCaptionTextControl(wxWindow* parent, wxWindowID id)
{
    Create(parent, id, wxDefaultPosition, wxSize(1, 1), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE);
    // wx no longer erases the background with this style, so OnPaint has to clear the whole area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CCaptionTextControl::OnPaint, this);
    Bind(wxEVT_SIZE, &CCaptionTextControl::OnSize, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED,
         [this](wxSysColourChangedEvent& event)
         {
             event.Skip();
             // A theme change may bring other attributes and font metrics.
             m_bAttributesRead = false;
             m_nMeasuredWidth = -1;
         });
}

wxVisualAttributes CCaptionTextControl::GetDefaultAttributes() const
{
    if (!m_bAttributesRead)
    {
        m_Attributes = wxControl::GetDefaultAttributes();
        m_bAttributesRead = true;
    }
    return m_Attributes;
}

void CCaptionTextControl::SetLabel(const wxString& label)
{
    wxControl::SetLabel(label);
    UpdateTruncated();
    Refresh();
}

bool CCaptionTextControl::SetFont(const wxFont& font)
{
    const bool changed = wxControl::SetFont(font);
    // Must follow the base call, because the measuring reads the font back through GetFont.
    UpdateTruncated();
    Refresh();
    return changed;
}

wxSize CCaptionTextControl::DoGetBestSize() const
{
    wxClientDC dc(const_cast<CCaptionTextControl*>(this));
    dc.SetFont(GetFont());
    return wxSize(dc.GetTextExtent(GetLabel()).x + 2 * kTextInset, dc.GetCharHeight());
}

int CCaptionTextControl::MeasuredWidth() const
{
    const wxString text = GetLabel().Left(255);
    const wxFont font = GetFont();
    // A negative width never counts as cached, so a failed measurement is tried again on the next
    // call.
    if (m_nMeasuredWidth >= 0 && text == m_MeasuredText && font == m_MeasuredFont)
        return m_nMeasuredWidth;
    wxClientDC dc(const_cast<CCaptionTextControl*>(this));
    dc.SetFont(font);
    // The measure the ellipsizing itself takes: the end of the last
    // character's partial extent.
    wxArrayInt extents;
    m_nMeasuredWidth = -1;
    if (!text.empty() && dc.GetPartialTextExtents(text, extents) && extents.size() == text.length())
        m_nMeasuredWidth = extents.back();
    else if (text.empty())
        m_nMeasuredWidth = 0;
    m_MeasuredText = text;
    m_MeasuredFont = font;
    return m_nMeasuredWidth;
}

wxString CCaptionTextControl::GetDrawnText() const
{
    const wxString text = GetLabel().Left(255);
    // Clamped, since a strip narrower than both insets would give a negative room.
    const int room = std::max(0, GetClientSize().x - 2 * kTextInset);
    // A one-line text that fits is drawn whole: the label is measured
    // once, and a resize then needs no drawing context.
    if (!text.Contains('\n'))
    {
        // No room shows nothing (as the ellipsizing gives).
        if (room == 0) return wxString();
        if (text.length() <= 1) return text;
        const int width = MeasuredWidth();
        // An unknown width (-1) falls through to Ellipsize, which measures for itself.
        if (width >= 0 && width <= room) return text;
    }
    wxClientDC dc(const_cast<CCaptionTextControl*>(this));
    dc.SetFont(GetFont());
    return wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, room, wxELLIPSIZE_FLAGS_NONE);
}

void CCaptionTextControl::UpdateTruncated()
{
    const bool truncated = GetDrawnText() != GetLabel().Left(255);
    // A caption that stays shortened may still have a new label, so the tooltip text is compared
    // too before leaving early.
    if (truncated == m_bTruncated && (!truncated || GetToolTipText() == GetLabel())) return;
    m_bTruncated = truncated;
    if (truncated)
        SetToolTip(GetLabel());
    else
        UnsetToolTip();
}

void CCaptionTextControl::OnSize(wxSizeEvent& event)
{
    event.Skip();
    UpdateTruncated();
}

void CCaptionTextControl::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxWindow* strip = GetParent();
    dc.SetBackground(wxBrush(strip ? strip->GetBackgroundColour()
                                   : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    const wxString drawn = GetDrawnText();
    const wxSize size = GetClientSize();
    // Centres by the font's height, not the text's: a height of 20 with 14-pixel characters puts
    // the top at 3.
    dc.DrawText(drawn, kTextInset, (size.y - dc.GetCharHeight()) / 2);
}
