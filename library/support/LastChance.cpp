/*
 * Reports a dying object's failures through its slot, which must therefore still exist; OR-ing
 * keeps earlier failures.
 */
#include "LastChance.h"

#include "DebugTrace.h"
#include "HandleTable.h"
#include "Tunables.h"

LastChance::~LastChance()
{
    if (!slot) return;
    if (Tunables::Get(DT_HANDLE) >= 1) DebugTrace::Printf("finish handle %s\n", slot->name.Text());
    slot->object = nullptr;
    slot->errorFlag |= errorFlag;
}
