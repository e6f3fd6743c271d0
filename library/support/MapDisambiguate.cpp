#include "MapDisambiguate.h"

#include "MapItemTable.h"

void MapDisambiguate::Insert()
{
    // Item A is the older line, the second pattern of the intersection.
    itemA->left.Expand(*this, outA, paramsB);
    itemA->right.Expand(*this, outB, paramsB);
    output->InsertNoDup(outA, outB, MfUnmap);
}
