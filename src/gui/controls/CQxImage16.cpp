/*
 * Holds a masked strip in one of two roles. A source is loaded and then cut into cells by
 * MakeSourceList; a target is made by CreateBlank and painted between BeginDraw and EndDraw.
 * Drawing outside that order does nothing and reports nothing.
 */
#include "CQxImage16.h"

#include "ResourceModule.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>

CQxImage16::CQxImage16(const wxColour& mask, int cellWidth) : CQxImage(cellWidth), m_Mask(mask) {}

CQxImage16::~CQxImage16()
{
    EndDraw();
}

bool CQxImage16::LoadFromResource(uint32_t id)
{
    m_Bitmap = guiplatform::LoadBitmapResource(id);
    if (!m_Bitmap.IsOk()) return false;
    m_nWidth = m_Bitmap.GetWidth();
    m_nHeight = m_Bitmap.GetHeight();
    return true;
}

bool CQxImage16::CreateBlank(int width, int height)
{
    if (width <= 0 || height <= 0 || !m_Bitmap.Create(width, height)) return false;
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

bool CQxImage16::MakeSourceList()
{
    if (!m_Bitmap.IsOk()) return false;
    m_pList = std::make_unique<wxImageList>(m_nCellWidth, m_nHeight, true, 1);
    // Add cuts the wide bitmap into cells and gives -1 on failure.
    return m_pList->Add(m_Bitmap, m_Mask) >= 0;
}

void CQxImage16::FreeSourceList()
{
    m_pList.reset();
}

bool CQxImage16::BeginDraw()
{
    if (!m_Bitmap.IsOk()) return false;
    m_pDC = std::make_unique<wxMemoryDC>(m_Bitmap);
    return m_pDC->IsOk();
}

void CQxImage16::EndDraw()
{
    // Deselecting lets go of m_Bitmap, so that it can be used outside the context.
    if (m_pDC) m_pDC->SelectObject(wxNullBitmap);
    m_pDC.reset();
}

void CQxImage16::Fill(const wxColour& colour)
{
    if (!m_pDC) return;
    // Without this the rectangle gets an outline in the pen's colour.
    m_pDC->SetPen(*wxTRANSPARENT_PEN);
    m_pDC->SetBrush(wxBrush(colour));
    m_pDC->DrawRectangle(0, 0, m_nWidth, m_nHeight);
}

void CQxImage16::DrawImage(int targetCell, const CQxImage& source, int sourceCell)
{
    const auto* s = dynamic_cast<const CQxImage16*>(&source);
    if (!s || !s->m_pList || !m_pDC) return;
    // With 18-pixel cells, target cell 2 starts at x = 36.
    s->m_pList->Draw(sourceCell, *m_pDC, targetCell * m_nCellWidth, 0,
                     wxIMAGELIST_DRAW_TRANSPARENT);
}
