/*
 * Ranks two pairs for sorting: -1 puts the higher precedence first, item B's counts when item A's
 * are equal, and 0 means both tie.
 */
#include "MapPairArray.h"

#include "MapItemTable.h"

int MapPairArray::Compare(const void* a, const void* b) const
{
    const MapPair* x = static_cast<const MapPair*>(a);
    const MapPair* y = static_cast<const MapPair*>(b);
    if (x->itemA->precedence != y->itemA->precedence)
        return x->itemA->precedence > y->itemA->precedence ? -1 : 1;
    if (x->itemB->precedence != y->itemB->precedence)
        return x->itemB->precedence > y->itemB->precedence ? -1 : 1;
    return 0;
}
