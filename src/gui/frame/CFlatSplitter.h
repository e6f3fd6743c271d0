// CFlatSplitter: a splitter drawn flat in the button-face colour: its
// bar filled, each pane inside a one-pixel sunken edge within a
// one-pixel face-coloured margin.
#pragma once

#include <wx/splitter.h>

class CFlatSplitter : public wxSplitterWindow
{
public:
    enum Element
    {
        kSplitBox,
        kSplitBar,
        kSplitIntersection,
        kSplitBorder,
    };
    // The margin around each pane that the border takes.
    static constexpr int kBorder = 2;

    CFlatSplitter() = default;
    CFlatSplitter(wxWindow* parent, wxWindowID id,
                  long style = wxSP_LIVE_UPDATE | wxSP_NO_XP_THEME);
    bool Create(wxWindow* parent, wxWindowID id, long style = wxSP_LIVE_UPDATE | wxSP_NO_XP_THEME);

    // Draws one element; without a context only invalidates its rectangle.
    virtual void OnDrawSplitter(wxDC* dc, Element element, const wxRect& rect);

    // The cell of pane 0 or 1 (the pane inset by kBorder within it).
    wxRect PaneCell(int pane) const;
    // Puts the bar at pos pixels from the left or top, 0 included (the
    // base takes 0 for "the middle").
    void SetBarPosition(int pos);
    void SizeWindows() override;

protected:
    void DrawSash(wxDC& dc) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CFlatSplitter);
};
