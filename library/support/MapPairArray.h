// MapPairArray: the candidate line pairs of a tree-accelerated join,
// tried in rank order: item A's precedence first, then item B's, higher
// first. The pair records belong to the join loop.
#pragma once

#include "VVarArray.h"

class MapHalf;
struct MapItem;

struct MapPair
{
    const MapItem* itemA;
    const MapItem* itemB;
    const MapHalf* halfA;
    const MapHalf* halfB;
};

class MapPairArray : public VVarArray
{
public:
    MapPairArray(int sideA, int sideB) : sideA(sideA), sideB(sideB) {}

    int Compare(const void* a, const void* b) const override;
    void Destroy(void*) const override {}

    MapPair* Get(int i) const { return static_cast<MapPair*>(At(i)); }

    int sideA;
    int sideB;
};
