// CCaptionTextControl: the caption of a pane view's caption strip. It
// draws its text on one line, vertically centred, shortened with an
// ellipsis when the strip is too narrow; a shortened caption shows its
// whole text as its tooltip, one that fits shows none. The strip's
// background shows through.
#pragma once

#include <wx/control.h>
#include <wx/font.h>

class CCaptionTextControl : public wxControl
{
public:
    CCaptionTextControl(wxWindow* parent, wxWindowID id);

    void SetLabel(const wxString& label) override;
    bool SetFont(const wxFont& font) override;
    // The last drawing had to shorten the text.
    bool IsTruncated() const { return m_bTruncated; }
    // The text as the strip's width lets it be drawn.
    wxString GetDrawnText() const;

    // The toolkit's attributes for the control, read once until the
    // system colours change (every drawing context asks for them).
    wxVisualAttributes GetDefaultAttributes() const override;

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void UpdateTruncated();
    // The width of the drawn part of the label (its first 255 characters)
    // in the current font, measured once per label and font; -1 when it
    // could not be measured.
    int MeasuredWidth() const;

    bool m_bTruncated = false;
    mutable wxString m_MeasuredText;
    mutable wxFont m_MeasuredFont;
    mutable int m_nMeasuredWidth = -1;
    mutable wxVisualAttributes m_Attributes;
    mutable bool m_bAttributesRead = false;
};
