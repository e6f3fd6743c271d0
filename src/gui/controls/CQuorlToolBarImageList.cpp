/*
 * Builds the toolbar list from light or dark strips.
 */
#include "CQuorlToolBarImageList.h"

#include "QxResourceIds.h"

bool CQuorlToolBarImageList::Create()
{
    const uint32_t sixteen = PickStrip(IDB_TOOLBAR_16_COLOURS, IDB_TOOLBAR_16_COLOURS_DARK);
    // Reads m_bDark, which PickStrip has just set.
    const uint32_t alpha = m_bDark ? IDB_TOOLBAR_ALPHA_DARK : IDB_TOOLBAR_ALPHA;
    return CreateToolBarImages(18, 16, sixteen, IDB_MENU_DISABLED, alpha, wxColour(255, 0, 255));
}
