#include "CQxImageList.h"

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/icon.h>
#include <wx/settings.h>

int CQxImageList::DisplayBitsPerPixel() const
{
    return wxDisplayDepth();
}

bool CQxImageList::TakeStrip(const wxImage& strip)
{
    // Cells as wxImageList::Add cuts them: whole cells from the left, a
    // partial one at the end left out.
    const wxSize cell = wxImageList::GetSize();
    if (m_nCells || !strip.IsOk() || cell.x <= 0 || strip.GetWidth() < cell.x ||
        strip.GetHeight() < cell.y)
        return false;
    m_Strip = strip;
    m_nCells = strip.GetWidth() / cell.x;
    m_Cells.assign(static_cast<size_t>(m_nCells), wxBitmap());
    return true;
}

bool CQxImageList::AddStrip(const wxBitmap& strip, const wxColour& maskColour)
{
    if (!strip.IsOk()) return false;
    wxImage image = strip.ConvertToImage();
    // As wxMask(bitmap, colour) masks: the pixels of exactly that colour.
    image.SetMaskColour(maskColour.Red(), maskColour.Green(), maskColour.Blue());
    return TakeStrip(image);
}

bool CQxImageList::AddStrip(const wxBitmap& strip)
{
    return strip.IsOk() && TakeStrip(strip.ConvertToImage());
}

const wxBitmap* CQxImageList::Cell(int index) const
{
    if (index < 0 || index >= m_nCells) return nullptr;
    wxBitmap& cell = m_Cells[static_cast<size_t>(index)];
    if (!cell.IsOk())
    {
        const wxSize size = wxImageList::GetSize();
        cell = wxBitmap(m_Strip.GetSubImage(wxRect(index * size.x, 0, size.x, size.y)));
    }
    return &cell;
}

int CQxImageList::GetImageCount() const
{
    return m_nCells ? m_nCells : wxImageList::GetImageCount();
}

bool CQxImageList::GetSize(int index, int& width, int& height) const
{
    if (!m_nCells) return wxImageList::GetSize(index, width, height);
    const bool ok = index >= 0 && index < m_nCells;
    width = ok ? wxImageList::GetSize().x : 0;
    height = ok ? wxImageList::GetSize().y : 0;
    return ok;
}

bool CQxImageList::Draw(int index, wxDC& dc, int x, int y, int flags, bool solidBackground)
{
    if (!m_nCells) return wxImageList::Draw(index, dc, x, y, flags, solidBackground);
    const wxBitmap* cell = Cell(index);
    if (!cell) return false;
    dc.DrawBitmap(*cell, x, y, (flags & wxIMAGELIST_DRAW_TRANSPARENT) != 0);
    return true;
}

wxBitmap CQxImageList::GetBitmap(int index) const
{
    if (!m_nCells) return wxImageList::GetBitmap(index);
    const wxBitmap* cell = Cell(index);
    return cell ? *cell : wxNullBitmap;
}

wxIcon CQxImageList::GetIcon(int index) const
{
    if (!m_nCells) return wxImageList::GetIcon(index);
    wxIcon icon;
    if (const wxBitmap* cell = Cell(index)) icon.CopyFromBitmap(*cell);
    return icon;
}

bool CQxImageList::RemoveAll()
{
    m_Strip = wxImage();
    m_nCells = 0;
    m_Cells.clear();
    return wxImageList::RemoveAll();
}

void CQxImageList::ResetBkColor(const wxColour&)
{
    const int depth = DisplayBitsPerPixel();
    // The generic list draws its masked images transparently: a
    // 16-colour list on a 16-colour display has no background to change.
    if (m_nBitsPerPixel == 4 && depth == 4) return;
    if (m_nBitsPerPixel == 32 && depth == 32) return;
    RemoveAll();
    if (m_pDisabledList) m_pDisabledList->RemoveAll();
    Create();
}

void UpdateImageListBackgrounds(CQxImageList& view, CQxImageList& toolbar)
{
    view.ResetBkColor(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    toolbar.ResetBkColor(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}
