/*
 * Expands each item's unjoined side with that item's own wildcard slices.
 */
#include "MapJoiner2.h"

#include "MapItemTable.h"

void MapJoiner2::Insert()
{
    itemA->Half(1 - sideA).Expand(*this, outA, paramsA);
    itemB->Half(1 - sideB).Expand(*this, outB, paramsB);
    output->InsertNoDup(outA, outB, JoinType());
}
