// ReconcileHandle: what one reconcile learns between its requests: the
// workspace paths the server already knows (so the search for new files
// leaves them out) and how many known files are missing on disk. It
// lives under the handle name "skipAdd" until the flush.
#pragma once

#include "LastChance.h"
#include "StrList.h"

class ReconcileHandle : public LastChance
{
public:
    static constexpr const char* kName = "skipAdd";

    StrList paths;
    int missing = 0;
};
