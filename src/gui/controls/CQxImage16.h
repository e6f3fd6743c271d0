// CQxImage16: a 16-colour strip whose mask colour (magenta) is
// transparent. As a source it keeps an image list of its cells; as a
// target it is drawn into through a memory context between BeginDraw and
// EndDraw.
#pragma once

#include "CQxImage.h"

#include <cstdint>
#include <memory>

class wxImageList;
class wxMemoryDC;

class CQxImage16 : public CQxImage
{
public:
    CQxImage16(const wxColour& mask, int cellWidth);
    ~CQxImage16() override;

    bool LoadFromResource(uint32_t id);
    bool CreateBlank(int width, int height);
    bool MakeSourceList();
    void FreeSourceList();
    bool BeginDraw();
    void EndDraw();

    void Fill(const wxColour& colour) override;
    // Only from another CQxImage16 with its source list, inside BeginDraw.
    void DrawImage(int targetCell, const CQxImage& source, int sourceCell) override;
    wxBitmap* GetBitmap() override { return m_Bitmap.IsOk() ? &m_Bitmap : nullptr; }

private:
    std::unique_ptr<wxMemoryDC> m_pDC;
    std::unique_ptr<wxImageList> m_pList;
    wxColour m_Mask;
};
