// CQxToolBarImageList: the toolbar form of an image list. On a 32-bit
// display the images keep their alpha and there is no disabled list
// (the toolbar greys them itself); on 16 and 24 bits they are blended
// onto the button face with a greyed companion; otherwise the
// 16-colour strip is used.
#pragma once

#include "CQxImageList.h"

#include <cstdint>

class CQxToolBarImageList : public CQxImageList
{
public:
    // Strip ids of the language module; menuBitmap 0 makes no
    // menu-disabled companion.
    bool CreateToolBarImages(int cx, int cy, uint32_t bitmap16, uint32_t menuBitmap,
                             uint32_t bitmap32, const wxColour& mask);
};
