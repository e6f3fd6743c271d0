// CQxImageDib: 32-bit pixels (blue, green, red, alpha), rows top down,
// with the blending arithmetic of the image lists. A colour taken as a
// pixel is (blue, green, red, 0). Shifts by 8 divide by 256, not 255:
// an opaque 255 channel premultiplies to 254, as the lists expect.
#pragma once

#include "CQxImage.h"

#include <wx/image.h>

#include <cstdint>
#include <vector>

class CQxImageDib : public CQxImage
{
public:
    struct Header
    {
        int size = 40, width = 0, height = 0, planes = 1, bitCount = 32, compression = 0;
        uint32_t sizeImage = 0;
    };

    explicit CQxImageDib(int cellWidth) : CQxImage(cellWidth) {}

    void Fill(const wxColour& colour) override;
    // Only from another CQxImageDib; anything else draws nothing.
    void DrawImage(int targetCell, const CQxImage& source, int sourceCell) override;
    // A device bitmap of the pixels without their alpha (the lists mask
    // these by colour).
    wxBitmap* GetBitmap() override;
    // The same, keeping the alpha channel.
    wxBitmap* GetAlphaBitmap();
    // The pixels as an image, with or without their alpha, for a list
    // that cuts them into cells (no bitmap of the whole is made).
    wxImage GetImage(bool alpha) const;

    void Premultiply();
    void BlendOnto(const wxColour& colour);
    void ReplaceTransparent(const wxColour& colour);
    // Becomes a greyed copy of source over background; dark and light are
    // the 3-D dark-shadow and highlight colours (the system's by default).
    bool MakeDisabled(const CQxImageDib& source, const wxColour& background);
    bool MakeDisabled(const CQxImageDib& source, const wxColour& background, const wxColour& dark,
                      const wxColour& light);

    // Image id of the current language module; it must carry an alpha
    // channel (the 32-bit form), else false.
    bool LoadFromResource(uint32_t id);
    bool LoadFromImage(const wxImage& image);
    bool CreateBlank(int width, int height);

    const Header& GetHeader() const { return m_Header; }
    uint8_t* Pixel(int x, int y) { return &m_Pixels[(static_cast<size_t>(y) * m_nWidth + x) * 4]; }
    const uint8_t* Pixel(int x, int y) const
    {
        return &m_Pixels[(static_cast<size_t>(y) * m_nWidth + x) * 4];
    }

private:
    wxBitmap* MakeBitmap(bool alpha);
    Header m_Header;
    std::vector<uint8_t> m_Pixels;
};
