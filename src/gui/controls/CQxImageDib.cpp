/*
 * Blends strips in integer arithmetic on one byte buffer, m_Pixels. Loaders and MakeDisabled size
 * it through CreateBlank; while it is empty the pixel loops do nothing and no bitmap is made.
 * DrawImage adds source colours as they stand, so partly transparent sources need Premultiply
 * first. BlendOnto and MakeDisabled multiply by alpha themselves and need pixels that are not
 * premultiplied.
 */
#include "CQxImageDib.h"

#include "ResourceModule.h"

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstring>

namespace
{
void PutColour(uint8_t* p, const wxColour& c)
{
    p[0] = c.Blue();
    p[1] = c.Green();
    p[2] = c.Red();
    // Alpha 0 lets BlendOnto and ReplaceTransparent still treat the pixel as background.
    p[3] = 0;
}
} // namespace

void CQxImageDib::Fill(const wxColour& colour)
{
    uint8_t pixel[4];
    PutColour(pixel, colour);
    for (size_t i = 0; i + 4 <= m_Pixels.size(); i += 4)
        std::memcpy(&m_Pixels[i], pixel, 4);
}

void CQxImageDib::DrawImage(int targetCell, const CQxImage& source, int sourceCell)
{
    const auto* s = dynamic_cast<const CQxImageDib*>(&source);
    if (!s) return;
    const int rows = std::min(m_nHeight, s->m_nHeight);
    const int sx0 = sourceCell * s->m_nCellWidth, tx0 = targetCell * m_nCellWidth;
    // The columns that lie inside both images.
    const int columns = std::min({m_nCellWidth, s->m_nWidth - sx0, m_nWidth - tx0});
    // A cell past the end leaves no columns: in a strip 36 wide with 18-pixel cells, cell 2 gives
    // 36 - 36 = 0.
    if (sx0 < 0 || tx0 < 0 || columns <= 0) return;
    for (int y = 0; y < rows; ++y)
    {
        const uint8_t* sp = s->Pixel(sx0, y);
        uint8_t* tp = Pixel(tx0, y);
        for (int x = 0; x < columns; ++x, sp += 4, tp += 4)
        {
            const unsigned a = sp[3];
            // Skipping is not just for speed: the formula below would turn an untouched 200 into
            // 199.
            if (a == 0) continue;
            // A premultiplied 100 with alpha 128 over 200 gives 100 + (200 * 127 >> 8) = 199. The
            // sum fits a byte as long as no source channel exceeds its alpha.
            for (int k = 0; k < 4; ++k)
                tp[k] = static_cast<uint8_t>(sp[k] + ((tp[k] * (255 - a)) >> 8));
        }
    }
}

// Scales the colours and leaves alpha alone, so a second call would darken them again: 200 at
// alpha 128 becomes 100, then 50.
void CQxImageDib::Premultiply()
{
    for (size_t i = 0; i + 4 <= m_Pixels.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            m_Pixels[i + k] = static_cast<uint8_t>((m_Pixels[i + k] * m_Pixels[i + 3]) >> 8);
}

void CQxImageDib::BlendOnto(const wxColour& colour)
{
    const unsigned c[3] = {colour.Blue(), colour.Green(), colour.Red()};
    for (size_t i = 0; i + 4 <= m_Pixels.size(); i += 4)
    {
        uint8_t* p = &m_Pixels[i];
        const unsigned a = p[3];
        // Background pixels take the exact colour, which a later mask by colour depends on; the
        // formula below would turn 255 into 254.
        if (a == 0)
        {
            PutColour(p, colour);
            continue;
        }
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<uint8_t>((p[k] * a + (255 - a) * c[k]) >> 8);
        p[3] = 255;
    }
}

void CQxImageDib::ReplaceTransparent(const wxColour& colour)
{
    for (size_t i = 0; i + 4 <= m_Pixels.size(); i += 4)
        if (m_Pixels[i + 3] == 0) PutColour(&m_Pixels[i], colour);
}

bool CQxImageDib::MakeDisabled(const CQxImageDib& source, const wxColour& background)
{
    return MakeDisabled(source, background, wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW),
                        wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
}

bool CQxImageDib::MakeDisabled(const CQxImageDib& source, const wxColour& background,
                               const wxColour& dark, const wxColour& light)
{
    // The source must be another object, because CreateBlank clears this one's pixels.
    if (source.m_Pixels.empty() || !CreateBlank(source.m_nWidth, source.m_nHeight)) return false;
    uint8_t g[4];
    PutColour(g, background);
    const int d[3] = {dark.Blue(), dark.Green(), dark.Red()};
    const int l[3] = {light.Blue(), light.Green(), light.Red()};
    for (size_t i = 0; i + 4 <= m_Pixels.size(); i += 4)
    {
        const uint8_t* p = &source.m_Pixels[i];
        uint8_t* q = &m_Pixels[i];
        // The comparison includes alpha, so background pixels stay exact while an opaque pixel of
        // the same colour is still greyed.
        if (std::memcmp(p, g, 4) == 0)
        {
            std::memcpy(q, p, 4);
            continue;
        }
        // Brightness from 0 to 1, with the weights matched to the blue, green, red byte order.
        double lum = std::min(1.0, (p[1] * 0.587 + p[2] * 0.299 + p[0] * 0.114) / 255.0);
        const unsigned a = p[3];
        for (int k = 0; k < 3; ++k)
        {
            // Brightness picks a shade between dark and light, and alpha then mixes it with the
            // background. Dark 100, light 240 and brightness 0.5 give 170; at alpha 128 over 200
            // that becomes 184.
            const unsigned v =
                static_cast<unsigned>(static_cast<int>(d[k] + (l[k] - d[k]) * lum)) & 0xFF;
            q[k] = static_cast<uint8_t>((v * a + g[k] * (255 - a)) >> 8);
        }
        q[3] = 255;
    }
    return true;
}

bool CQxImageDib::CreateBlank(int width, int height)
{
    if (width <= 0 || height <= 0) return false;
    m_nWidth = width;
    m_nHeight = height;
    m_Header = Header{};
    m_Header.width = width;
    m_Header.height = height;
    m_Header.sizeImage = static_cast<uint32_t>(width) * height * 4;
    // Drops old contents; each pixel starts as transparent black.
    m_Pixels.assign(m_Header.sizeImage, 0);
    return true;
}

bool CQxImageDib::LoadFromImage(const wxImage& image)
{
    // CreateBlank comes last, so an image refused for lacking alpha leaves the present pixels
    // intact.
    if (!image.IsOk() || !image.HasAlpha() || !CreateBlank(image.GetWidth(), image.GetHeight()))
        return false;
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    // wxImage keeps red, green, blue triples and a separate alpha plane; both are interleaved
    // here.
    for (size_t i = 0, n = static_cast<size_t>(m_nWidth) * m_nHeight; i < n; ++i)
    {
        m_Pixels[i * 4] = rgb[i * 3 + 2];
        m_Pixels[i * 4 + 1] = rgb[i * 3 + 1];
        m_Pixels[i * 4 + 2] = rgb[i * 3];
        m_Pixels[i * 4 + 3] = alpha[i];
    }
    return true;
}

bool CQxImageDib::LoadFromResource(uint32_t id)
{
    guiplatform::LanguageModule* module = guiplatform::CurrentLanguageModule();
    std::string_view png = module ? module->Bitmap(id) : std::string_view();
    if (png.empty()) return false;
    // The stream reads the module's bytes in place, and decoding needs wxImage's PNG handler
    // registered.
    wxMemoryInputStream in(png.data(), png.size());
    wxImage image;
    return image.LoadFile(in, wxBITMAP_TYPE_PNG) && LoadFromImage(image);
}

wxImage CQxImageDib::GetImage(bool alpha) const
{
    if (m_Pixels.empty()) return wxImage();
    wxImage image(m_nWidth, m_nHeight, false);
    if (alpha) image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* a = alpha ? image.GetAlpha() : nullptr;
    for (size_t i = 0, n = static_cast<size_t>(m_nWidth) * m_nHeight; i < n; ++i)
    {
        rgb[i * 3] = m_Pixels[i * 4 + 2];
        rgb[i * 3 + 1] = m_Pixels[i * 4 + 1];
        rgb[i * 3 + 2] = m_Pixels[i * 4];
        if (a) a[i] = m_Pixels[i * 4 + 3];
    }
    return image;
}

wxBitmap* CQxImageDib::MakeBitmap(bool alpha)
{
    if (m_Pixels.empty()) return nullptr;
    // Both getters share m_Bitmap: each call replaces the earlier result, and later pixel changes
    // show only after another call.
    m_Bitmap = wxBitmap(GetImage(alpha));
    return &m_Bitmap;
}

wxBitmap* CQxImageDib::GetBitmap()
{
    return MakeBitmap(false);
}

wxBitmap* CQxImageDib::GetAlphaBitmap()
{
    return MakeBitmap(true);
}
