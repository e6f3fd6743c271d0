/*
 * Fills both sides of item A with the text an intersection captured and adds the line, typed from
 * both items, to an output table that the joiner owns until TakeOutput.
 */
#include "MapJoiner.h"

#include "MapItemTable.h"

namespace
{
// By item A's type (rows) and item B's: exclusions win, then '$', then
// overlay.
constexpr int kJoinTypes[4][4] = {
    {MfMap, MfUnmap, MfRemap, MfHavemap},
    {MfUnmap, MfUnmap, MfUnmap, MfUnmap},
    {MfRemap, MfUnmap, MfRemap, MfHavemap},
    {MfHavemap, MfUnmap, MfHavemap, MfHavemap},
};
} // namespace

MapJoiner::MapJoiner() : output(new MapItemTable) {}

MapJoiner::~MapJoiner()
{
    delete output;
}

int MapJoiner::JoinType() const
{
    return kJoinTypes[itemA->type & 3][itemB->type & 3];
}

MapItemTable* MapJoiner::TakeOutput()
{
    MapItemTable* t = output;
    // With the pointer cleared, the destructor's delete does nothing to the caller's table.
    output = nullptr;
    return t;
}

void MapJoiner::Insert()
{
    itemA->left.Expand(*this, outA, paramsA);
    itemA->right.Expand(*this, outB, paramsA);
    output->InsertNoDup(outA, outB, JoinType());
}
