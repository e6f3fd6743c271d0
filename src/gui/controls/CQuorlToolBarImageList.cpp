#include "CQuorlToolBarImageList.h"

#include "QxResourceIds.h"

bool CQuorlToolBarImageList::Create()
{
    return CreateToolBarImages(18, 16, IDB_TOOLBAR_16_COLOURS, IDB_MENU_DISABLED, IDB_TOOLBAR_ALPHA,
                               wxColour(255, 0, 255));
}
