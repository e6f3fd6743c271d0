// CQxLabel: a label as the label list shows it.
#pragma once

#include "CQxNamedRecord.h"

class CQxLabel : public CQxNamedRecord
{
public:
    CQxLabel() : CQxNamedRecord("label", 6) {} // "Label "
};
