/*
 * Prints plain text in units of a hundredth of an inch, whatever the device's resolution.
 * Preparation sets the scale and the font, works out the area inside the margins and stores all
 * pages; printing a page then only draws its stored rows. Both steps must use the same scale, font
 * and row height, or the rows would no longer fit the area they were laid out for.
 */
#include "CQxTextPrintout.h"

#include <wx/dc.h>

#include <algorithm>

namespace
{
// A row: the font's full height with its leading.
int RowHeight(wxDC& dc)
{
    wxCoord w = 0, h = 0, descent = 0, leading = 0;
    dc.GetTextExtent("Xg", &w, &h, &descent, &leading);
    // The largest of the measures is used so that rows do not overlap, and at least 1 because
    // callers divide by it.
    return std::max({1, dc.GetCharHeight(), h + leading});
}

// Lets the pagination measure with a device context. The row height is taken once, in the
// constructor, so the scale and the font must be set before this is built; the context must
// outlive it.
class DcMeasure : public CQxTextMeasure
{
public:
    explicit DcMeasure(wxDC& dc) : m_Dc(dc) { m_Height = RowHeight(dc); }
    int TextWidth(const std::wstring& text) const override
    {
        wxCoord w = 0, h = 0;
        m_Dc.GetTextExtent(wxString(text), &w, &h);
        return w;
    }
    int LineHeight() const override { return m_Height; }

private:
    wxDC& m_Dc;
    int m_Height;
};

int MmToHundredths(int mm)
{
    // An inch is 25.4 mm, and the fraction is cut off: 25 mm gives 98.
    return static_cast<int>(mm * 100 / 25.4);
}
} // namespace

CQxTextPrintout::CQxTextPrintout(const wxString& title, const std::wstring& text,
                                 wxPoint marginTopLeft, wxPoint marginBottomRight,
                                 const wxFont& font)
    : wxPrintout(title), m_Text(text), m_MarginTopLeft(marginTopLeft),
      m_MarginBottomRight(marginBottomRight), m_Font(font)
{
}

wxRect CQxTextPrintout::TextArea(int pageWidth, int pageHeight, wxPoint marginTopLeft,
                                 wxPoint marginBottomRight)
{
    // A page of 827 by 1169 with margins of 25 mm gives left 98 and right 729. The rectangle
    // includes both corner points, hence the minus one: 98 to 728 is a width of 631.
    const int left = MmToHundredths(marginTopLeft.x);
    const int top = MmToHundredths(marginTopLeft.y);
    const int right = pageWidth - MmToHundredths(marginBottomRight.x);
    const int bottom = pageHeight - MmToHundredths(marginBottomRight.y);
    // Margins wider than the paper leave one unit to print in.
    return wxRect(wxPoint(left, top),
                  wxPoint(std::max(left, right - 1), std::max(top, bottom - 1)));
}

wxSize CQxTextPrintout::MapToHundredths()
{
    wxDC* dc = GetDC();
    int pageW = 0, pageH = 0, ppiX = 0, ppiY = 0, dcW = 0, dcH = 0;
    GetPageSizePixels(&pageW, &pageH);
    GetPPIPrinter(&ppiX, &ppiY);
    dc->GetSize(&dcW, &dcH);
    // The guard keeps the divisions below from a zero; the scale is then left as it was.
    if (ppiX <= 0 || ppiY <= 0 || pageW <= 0 || pageH <= 0) return wxSize(1, 1);
    // A preview DC is smaller than the printer's page: scale with it.
    const double sx = ppiX / 100.0 * dcW / pageW;
    const double sy = ppiY / 100.0 * dcH / pageH;
    // At 600 dots per inch, a page 4800 pixels wide shown on a 1200 pixel preview gets 6 * 0.25 =
    // 1.5 pixels per unit. The returned width is 800 units whatever the preview's size, so page
    // breaks do not follow the zoom.
    dc->SetUserScale(sx, sy);
    dc->SetDeviceOrigin(0, 0);
    return wxSize(pageW * 100 / ppiX, pageH * 100 / ppiY);
}

void CQxTextPrintout::OnPreparePrinting()
{
    wxDC* dc = GetDC();
    if (!dc) return;
    const wxSize page = MapToHundredths();
    dc->SetFont(m_Font);
    m_Area = TextArea(page.x, page.y, m_MarginTopLeft, m_MarginBottomRight);
    // Built only now, since it measures with the scale and font set above.
    DcMeasure measure(*dc);
    m_nRowsPerPage = std::max(1, m_Area.height / measure.LineHeight());
    m_Pages = CQxTextPagination::Paginate(m_Text, measure, m_Area.width, m_Area.height);
}

bool CQxTextPrintout::HasPage(int page)
{
    return page >= 1 && page <= PageCount();
}

void CQxTextPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    *minPage = *pageFrom = 1;
    *maxPage = *pageTo = std::max(1, PageCount());
}

bool CQxTextPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || !HasPage(page)) return false;
    // Scale and font are set again because the context may be another one than at preparation.
    MapToHundredths();
    dc->SetFont(m_Font);
    dc->SetTextForeground(*wxBLACK);
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Keeps a character wider than the area out of the margins; the clipping ends with this scope.
    wxDCClipper clip(*dc, m_Area);
    const int lineHeight = RowHeight(*dc);
    int y = m_Area.y;
    // Page numbers start at 1, the stored pages at 0; HasPage has already checked the range.
    for (const std::wstring& row : m_Pages[static_cast<size_t>(page - 1)].rows)
    {
        dc->DrawText(wxString(row), m_Area.x, y);
        y += lineHeight;
    }
    return true;
}
