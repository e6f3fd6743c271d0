// MapJoiner: turns each intersection of two mapping lines into a new line
// of its output table. The plain joiner keeps item A's two sides; the
// subclasses pick other sides (MapJoiner2) or make exclusions
// (MapDisambiguate). A joiner lives for one join.
#pragma once

#include "Joiner.h"
#include "MapHalf.h"

class MapItemTable;
struct MapItem;

class MapJoiner : public Joiner
{
public:
    MapJoiner();
    ~MapJoiner() override;

    void Insert() override;

    // The type of a line made from item A and item B.
    int JoinType() const;
    // The output, now the caller's.
    MapItemTable* TakeOutput();

    // 1 once an intersection needed more generated wildcards than
    // map.maxwild allows; never reset.
    int tooMany = 0;
    // Slices of the joined text that the wildcards of the first and of
    // the second pattern of MapHalf::Join took.
    MapParams paramsA;
    MapParams paramsB;
    MapItemTable* output;
    const MapItem* itemA = nullptr;
    const MapItem* itemB = nullptr;
    StrBuf outA;
    StrBuf outB;
};
