#include "CQxImageList.h"

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/icon.h>
#include <wx/settings.h>

int CQxImageList::DisplayBitsPerPixel() const
{
    return wxDisplayDepth();
}

bool CQxImageList::SystemIsDark() const
{
    const wxSystemAppearance appearance = wxSystemSettings::GetAppearance();
    return appearance.IsDark() || appearance.IsUsingDarkBackground();
}

uint32_t CQxImageList::PickStrip(uint32_t light, uint32_t dark)
{
    m_bDark = SystemIsDark();
    return m_bDark ? dark : light;
}

bool CQxImageList::TakeStrip(const wxImage& strip)
{
    // Cells as wxImageList::Add cuts them: whole cells from the left, a
    // partial one at the end left out.
    const wxSize cell = wxImageList::GetSize();
    if (wxImageList::GetImageCount() || !strip.IsOk() || cell.x <= 0 || strip.GetWidth() < cell.x ||
        strip.GetHeight() < cell.y)
        return false;
    for (int i = 0, n = strip.GetWidth() / cell.x; i < n; ++i)
        wxImageList::Add(wxBitmap(strip.GetSubImage(wxRect(i * cell.x, 0, cell.x, cell.y))));
    return true;
}

bool CQxImageList::AddStrip(const wxBitmap& strip, const wxColour& maskColour)
{
    return strip.IsOk() && AddStrip(strip.ConvertToImage(), maskColour);
}

bool CQxImageList::AddStrip(const wxBitmap& strip)
{
    return strip.IsOk() && TakeStrip(strip.ConvertToImage());
}

bool CQxImageList::AddStrip(wxImage strip, const wxColour& maskColour)
{
    if (!strip.IsOk()) return false;
    // As wxMask(bitmap, colour) masks: the pixels of exactly that colour.
    strip.SetMaskColour(maskColour.Red(), maskColour.Green(), maskColour.Blue());
    return TakeStrip(strip);
}

bool CQxImageList::AddStrip(const wxImage& strip)
{
    return TakeStrip(strip);
}

void CQxImageList::ResetBkColor(const wxColour&)
{
    const int depth = DisplayBitsPerPixel();
    // The generic list draws its masked images transparently: a
    // 16-colour list on a 16-colour display has no background to change,
    // unless the desktop went from light to dark or back.
    const bool sameAppearance = SystemIsDark() == m_bDark;
    if (sameAppearance && m_nBitsPerPixel == 4 && depth == 4) return;
    if (sameAppearance && m_nBitsPerPixel == 32 && depth == 32) return;
    RemoveAll();
    if (m_pDisabledList) m_pDisabledList->RemoveAll();
    Create();
}

void UpdateImageListBackgrounds(CQxImageList& view, CQxImageList& toolbar)
{
    view.ResetBkColor(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    toolbar.ResetBkColor(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}
