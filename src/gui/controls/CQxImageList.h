// CQxImageList: an image list built from the language module's strips,
// with the colour depth chosen from the display: 16 or more bits per
// pixel take the 32-bit strips with alpha, fewer (or m_bSixteenColours,
// the "Use256colorIcons" setting) the 16-colour strips with magenta as
// the transparent colour. On a dark desktop (the system's appearance)
// it takes the strips drawn for a dark background. It may own two companions: the disabled
// images (toolbar buttons) and the images for disabled menu items.
//
// A strip is cut into its cells as images before any bitmap is made:
// wxImageList::Add of a whole strip copies the strip once per cell on
// GTK, which made start-up slow and large. The cells are ordinary images
// of the list, so wx controls that take it as a plain wxImageList (and
// call its non-virtual GetBitmap) see them alike.
#pragma once

#include <wx/image.h>
#include <wx/imaglist.h>

#include <cstdint>
#include <memory>

class CQxImageList : public wxImageList
{
public:
    using wxImageList::Create;
    // Builds the list; false when a list cannot be made (the caller goes
    // on with an empty one).
    virtual bool Create() = 0;
    // After a system colour change: rebuilds unless the list does not
    // depend on the background (16 colours on a 16-colour display, or
    // 32-bit images on a 32-bit display) and the appearance stayed light
    // or dark.
    void ResetBkColor(const wxColour& colour);
    // Whether the list was last built from the dark strips.
    bool IsDark() const { return m_bDark; }

    wxImageList* GetDisabledList() const { return m_pDisabledList.get(); }
    wxImageList* GetMenuDisabledList() const { return m_pMenuDisabledList.get(); }
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }

    // The cells of a strip as the list's images: masked by the colour, or
    // (without one) as the strip's own alpha or plain pixels. A list
    // holds one strip; false for one narrower or lower than a cell, or
    // for a second strip.
    bool AddStrip(const wxBitmap& strip, const wxColour& maskColour);
    bool AddStrip(const wxBitmap& strip);
    // The same from the strip's pixels (an image without alpha when
    // masked by colour).
    bool AddStrip(wxImage strip, const wxColour& maskColour);
    bool AddStrip(const wxImage& strip);

    std::unique_ptr<wxImageList> m_pDisabledList;
    std::unique_ptr<wxImageList> m_pMenuDisabledList;
    int m_nBitsPerPixel = 0;
    bool m_bSixteenColours = false;

protected:
    // The display's bits per pixel (tests stand in other displays).
    virtual int DisplayBitsPerPixel() const;
    // Whether the desktop shows dark backgrounds (tests stand in either).
    virtual bool SystemIsDark() const;
    // Notes the appearance for this build and picks its strip id.
    uint32_t PickStrip(uint32_t light, uint32_t dark);

    bool m_bDark = false;

private:
    bool TakeStrip(const wxImage& strip);
};

// After a system colour change: the view list on the window colour, the
// toolbar list on the button face.
void UpdateImageListBackgrounds(CQxImageList& view, CQxImageList& toolbar);
