// CQuorlToolBarImageList: the program's toolbar images, 18 x 16, from
// strips 400 (16 colours), 401 (alpha) and 410 (disabled menu items), or
// 480 and 481 in place of 400 and 401 on a dark desktop.
#pragma once

#include "CQxToolBarImageList.h"

class CQuorlToolBarImageList : public CQxToolBarImageList
{
public:
    using CQxImageList::Create;
    bool Create() override;
};
