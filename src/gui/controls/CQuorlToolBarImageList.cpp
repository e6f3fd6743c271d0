#include "CQuorlToolBarImageList.h"

bool CQuorlToolBarImageList::Create()
{
    return CreateToolBarImages(18, 16, 400, 410, 401, wxColour(255, 0, 255));
}
