// CQxImage: a strip of equal cells that image lists are built from,
// either 32-bit pixels with alpha blended by our own code (CQxImageDib)
// or a 16-colour bitmap with a transparent mask colour (CQxImage16).
// Made as local objects while a list is built.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>

class CQxImage
{
public:
    explicit CQxImage(int cellWidth) : m_nCellWidth(cellWidth) {}
    virtual ~CQxImage() = default;
    CQxImage(const CQxImage&) = delete;
    CQxImage& operator=(const CQxImage&) = delete;

    virtual void Fill(const wxColour& colour) = 0;
    // Draws source's cell sourceCell over this image's cell targetCell.
    virtual void DrawImage(int targetCell, const CQxImage& source, int sourceCell) = 0;
    virtual wxBitmap* GetBitmap() = 0;

    int CellWidth() const { return m_nCellWidth; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

protected:
    int m_nCellWidth;
    int m_nWidth = 0;
    int m_nHeight = 0;
    wxBitmap m_Bitmap;
};
