// MapDisambiguate: for each place where a newer line overlaps an older
// one, an exclusion of the older line restricted to the overlap.
#pragma once

#include "MapJoiner.h"

class MapDisambiguate : public MapJoiner
{
public:
    void Insert() override;
};
