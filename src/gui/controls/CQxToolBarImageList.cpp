/*
 * Picks one of three ways to build the toolbar pictures from the display's colour depth. At 32
 * bits the strip goes in with its own alpha; from 16 bits up to that it is blended onto the button
 * face, with a greyed copy as the disabled list; otherwise, or when the blended way fails, the
 * 16-colour strip is used. The companion for disabled menu items is filled first, whichever way
 * follows.
 */
#include "CQxToolBarImageList.h"

#include "CQxImageDib.h"
#include "ResourceModule.h"

#include <wx/settings.h>

namespace
{
// The face colour moved toward white by share (0-1).
wxColour Lighter(const wxColour& face, double share)
{
    // The fraction is cut off: 100 with a share of 0.3 gives 146.5, stored as 146, while 255 stays
    // 255.
    auto mix = [share](int c) { return static_cast<unsigned char>(c + (255 - c) * share); };
    return wxColour(mix(face.Red()), mix(face.Green()), mix(face.Blue()));
}
} // namespace

bool CQxToolBarImageList::CreateToolBarImages(int cx, int cy, uint32_t bitmap16,
                                              uint32_t menuBitmap, uint32_t bitmap32,
                                              const wxColour& mask)
{
    const wxColour magenta(255, 0, 255);
    m_nBitsPerPixel = DisplayBitsPerPixel();
    RemoveAll();

    if (menuBitmap)
    {
        wxBitmap menu = guiplatform::LoadBitmapResource(menuBitmap);
        // An existing companion is reused on a rebuild, so it has to be emptied before it is
        // filled again.
        if (!m_pMenuDisabledList) m_pMenuDisabledList = std::make_unique<wxImageList>();
        m_pMenuDisabledList->RemoveAll();
        if (m_pMenuDisabledList->Create(cx, cy, true, 5) && menu.IsOk())
            m_pMenuDisabledList->Add(menu, mask);
    }

    if (m_nBitsPerPixel >= 16 && !m_bSixteenColours)
    {
        if (m_nBitsPerPixel == 32)
        {
            if (!Create(cx, cy, false, 5)) return false;
            CQxImageDib image(cx);
            if (image.LoadFromResource(bitmap32)) AddStrip(image.GetImage(true));
            m_pDisabledList.reset();
            return true;
        }
        if (!Create(cx, cy, true, 5)) return false;
        if (!m_pDisabledList) m_pDisabledList = std::make_unique<wxImageList>();
        m_pDisabledList->RemoveAll();
        if (!m_pDisabledList->Create(cx, cy, true, 5)) return false;
        const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        CQxImageDib p(cx), q(cx);
        if (p.LoadFromResource(bitmap32))
        {
            p.BlendOnto(face);
            // A dark theme's shadow and highlight are both dark: greyed
            // there, the pictures vanished into the face. They are greyed
            // between two lighter shades of it instead.
            const bool greyed =
                m_bDark ? q.MakeDisabled(p, face, Lighter(face, 0.3), Lighter(face, 0.6))
                        : q.MakeDisabled(p, face);
            if (greyed)
            {
                p.ReplaceTransparent(magenta);
                q.ReplaceTransparent(magenta);
                // This build masks with magenta whatever mask was asked for.
                AddStrip(p.GetImage(false), magenta);
                m_pDisabledList->Add(*q.GetBitmap(), magenta);
                return true;
            }
        }
    }

    // Also reached when the strip above could not be loaded or greyed, so the disabled list made
    // for that attempt is dropped here.
    m_pDisabledList.reset();
    if (!Create(cx, cy, true, 5)) return false;
    wxBitmap strip = guiplatform::LoadBitmapResource(bitmap16);
    if (strip.IsOk()) AddStrip(strip, mask);
    // From here on GetBitsPerPixel reports the depth of the strip in use, not that of the display.
    m_nBitsPerPixel = 4;
    return true;
}
