/*
 * Lays out and paints a two-pane wxSplitterWindow in plain face, shadow and highlight colours.
 * PaneCell turns the sash position into one rectangle per pane. SizeWindows, which insets the
 * windows by kBorder, and DrawSash, which paints the edges, both work from it, so windows and
 * edges stay aligned. DrawSash sends each element through the virtual OnDrawSplitter, where a
 * subclass can change the look.
 */
#include "CFlatSplitter.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include <algorithm>
#include <climits>

wxIMPLEMENT_DYNAMIC_CLASS(CFlatSplitter, wxSplitterWindow);

namespace
{
// DrawLine leaves out its end point, so the top and left lines stop one pixel short while the
// bottom line runs to r.x + r.width: the top-right and bottom-left corners take the bottomRight
// colour.
void Frame3d(wxDC& dc, const wxRect& r, const wxColour& topLeft, const wxColour& bottomRight)
{
    if (r.width <= 0 || r.height <= 0) return;
    dc.SetPen(wxPen(topLeft));
    dc.DrawLine(r.x, r.y, r.x + r.width - 1, r.y);
    dc.DrawLine(r.x, r.y, r.x, r.y + r.height - 1);
    dc.SetPen(wxPen(bottomRight));
    dc.DrawLine(r.x, r.y + r.height - 1, r.x + r.width, r.y + r.height - 1);
    dc.DrawLine(r.x + r.width - 1, r.y, r.x + r.width - 1, r.y + r.height - 1);
}

void FillRect(wxDC& dc, const wxRect& r, const wxColour& c)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(c));
    dc.DrawRectangle(r);
}
} // namespace

CFlatSplitter::CFlatSplitter(wxWindow* parent, wxWindowID id, long style)
{
    Create(parent, id, style);
}

bool CFlatSplitter::Create(wxWindow* parent, wxWindowID id, long style)
{
    if (!wxSplitterWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize, style))
        return false;
    SetMinimumPaneSize(0);
    return true;
}

void CFlatSplitter::OnDrawSplitter(wxDC* dc, Element element, const wxRect& rect)
{
    if (!dc)
    {
        RefreshRect(rect, false);
        return;
    }
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    wxRect r = rect;
    switch (element)
    {
    case kSplitBox:
        Frame3d(*dc, r, shadow, highlight);
        r.Deflate(1);
        Frame3d(*dc, r, face, face);
        r.Deflate(1);
        FillRect(*dc, r, face);
        break;
    case kSplitBorder:
        Frame3d(*dc, r, face, face);
        r.Deflate(1);
        Frame3d(*dc, r, shadow, highlight);
        break;
    case kSplitBar:
    case kSplitIntersection:
        FillRect(*dc, r, face);
        break;
    }
}

// Works from the sash position: 400 pixels wide with the bar at 100 and a sash of 5, pane 1 starts
// at 105 and is 295 wide. Unsplit, pane 0 has the whole client area and pane 1 an empty rectangle.
wxRect CFlatSplitter::PaneCell(int pane) const
{
    const wxSize size = GetClientSize();
    if (!IsSplit()) return pane == 0 ? wxRect(size) : wxRect();
    const int pos = GetSashPosition(), sash = GetSashSize();
    if (GetSplitMode() == wxSPLIT_VERTICAL)
        return pane == 0 ? wxRect(0, 0, pos, size.y)
                         : wxRect(pos + sash, 0, size.x - pos - sash, size.y);
    return pane == 0 ? wxRect(0, 0, size.x, pos)
                     : wxRect(0, pos + sash, size.x, size.y - pos - sash);
}

void CFlatSplitter::SetBarPosition(int pos)
{
    // INT_MAX is the base's mark for no requested position, so one asked for earlier cannot
    // replace this one at a later layout.
    m_requestedSashPosition = INT_MAX;
    DoSetSashPosition(AdjustSashPosition(std::max(pos, 0)));
    SizeWindows();
}

void CFlatSplitter::DrawSash(wxDC& dc)
{
    for (int pane = 0; pane < 2; ++pane)
    {
        wxWindow* w = pane == 0 ? GetWindow1() : (IsSplit() ? GetWindow2() : nullptr);
        wxRect cell = PaneCell(pane);
        if (w && !cell.IsEmpty()) OnDrawSplitter(&dc, kSplitBorder, cell);
    }
    if (!IsSplit()) return;
    const wxSize size = GetClientSize();
    const int pos = GetSashPosition(), sash = GetSashSize();
    wxRect bar = GetSplitMode() == wxSPLIT_VERTICAL ? wxRect(pos, 0, sash, size.y)
                                                    : wxRect(0, pos, size.x, sash);
    OnDrawSplitter(&dc, kSplitBar, bar);
}

void CFlatSplitter::SizeWindows()
{
    // The panes sit inside their borders.
    for (int pane = 0; pane < 2; ++pane)
    {
        wxWindow* w = pane == 0 ? GetWindow1() : GetWindow2();
        if (!w || (pane == 1 && !IsSplit())) continue;
        wxRect cell = PaneCell(pane);
        cell.Deflate(kBorder);
        w->SetSize(cell.x, cell.y, std::max(cell.width, 0), std::max(cell.height, 0));
    }
    // Clears the base's pending-update flag, as the layout it stands for has just been done.
    m_needUpdating = false;
    Refresh(false);
}
