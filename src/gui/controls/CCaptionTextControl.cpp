#include "CCaptionTextControl.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace
{
constexpr int kTextInset = 4;
}

CCaptionTextControl::CCaptionTextControl(wxWindow* parent, wxWindowID id)
{
    Create(parent, id, wxDefaultPosition, wxSize(1, 1), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CCaptionTextControl::OnPaint, this);
    Bind(wxEVT_SIZE, &CCaptionTextControl::OnSize, this);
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

wxString CCaptionTextControl::GetDrawnText() const
{
    wxClientDC dc(const_cast<CCaptionTextControl*>(this));
    dc.SetFont(GetFont());
    const wxString text = GetLabel().Left(255);
    return wxControl::Ellipsize(text, dc, wxELLIPSIZE_END,
                                std::max(0, GetClientSize().x - 2 * kTextInset),
                                wxELLIPSIZE_FLAGS_NONE);
}

void CCaptionTextControl::UpdateTruncated()
{
    const bool truncated = GetDrawnText() != GetLabel().Left(255);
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
    dc.DrawText(drawn, kTextInset, (size.y - dc.GetCharHeight()) / 2);
}
