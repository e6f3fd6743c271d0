// CQxBranch: a branch as the branch list shows it.
#pragma once

#include "CQxNamedRecord.h"

class CQxBranch : public CQxNamedRecord
{
public:
    CQxBranch() : CQxNamedRecord("branch", 7) {} // "Branch "
};
