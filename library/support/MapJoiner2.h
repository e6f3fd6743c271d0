// MapJoiner2: the join of two tables through one side of each; a new
// line runs from item A's other side to item B's other side.
#pragma once

#include "MapJoiner.h"

class MapJoiner2 : public MapJoiner
{
public:
    MapJoiner2(int sideA, int sideB) : sideA(sideA), sideB(sideB) {}

    void Insert() override;

    int sideA;
    int sideB;
};
