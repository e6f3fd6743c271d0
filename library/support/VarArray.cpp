/*
 * Manages one heap block of untyped pointers, with the count in use kept apart from the block's
 * capacity. AddSlot is where the block grows; removing and truncating just lower the count and
 * leave the block as it is. Adopt replaces block, count and capacity together.
 */
#include "VarArray.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "DebugTrace.h"
#include "Tunables.h"

namespace
{
// Half again plus 75 slots, computed wide so a vast array caps at the
// limit of its signed count instead of wrapping.
int Grown(int64_t base)
{
    // The division truncates: an empty array grows to 75 slots, 75 to 187, and 187 to 355.
    int64_t n = (base * 3 + 150) / 2;
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}
} // namespace

VarArray::VarArray(int initial)
{
    if (initial > 0)
    {
        elems = new void*[initial];
        capacity = initial;
    }
}

VarArray::~VarArray()
{
    if (Tunables::Get(DT_RECORDS) > 3) DebugTrace::Printf("~VarArray %d/%d\n", count, capacity);
    delete[] elems;
}

void** VarArray::AddSlot()
{
    if (count >= capacity)
    {
        if (capacity == INT_MAX) throw std::bad_alloc(); // as when the allocator gives up
        int grown = Grown(capacity);
        if (Tunables::Get(DT_RECORDS) > 4) DebugTrace::Printf("VarArray extend %d\n", grown);
        void** slots = new void*[grown];
        // The new block is allocated before the old one is freed, so a throwing new leaves the
        // array unchanged. With no elements elems may still be null, which memcpy must not be
        // given.
        if (count) std::memcpy(slots, elems, sizeof(void*) * size_t(count));
        delete[] elems;
        elems = slots;
        capacity = grown;
    }
    return &elems[count++];
}

void* VarArray::Replace(int i, void* element)
{
    if (i < 0 || i >= count) return nullptr;
    void* old = elems[i];
    elems[i] = element;
    return old;
}

void VarArray::Exchange(int i, int j)
{
    if (i < 0 || i >= count || j < 0 || j >= count) return;
    void* t = elems[i];
    elems[i] = elems[j];
    elems[j] = t;
}

void VarArray::RemoveAt(int i)
{
    if (i < 0 || i >= count) return;
    // Source and destination overlap, hence memmove. Removing the last slot moves zero bytes.
    std::memmove(elems + i, elems + i + 1, sizeof(void*) * size_t(count - i - 1));
    --count;
}

void VarArray::SetCount(int n)
{
    if (n >= 0 && n < count) count = n;
}

int VarArray::GrowSize(int needed) const
{
    if (capacity < needed || int64_t(capacity) < int64_t(needed) + count)
        return Grown(capacity > needed ? capacity : needed);
    return 0;
}

void VarArray::Adopt(void** slots, int slotCount, int slotCapacity)
{
    // The block must come from new[], since it is released with delete[], and must not be the one
    // already held.
    delete[] elems;
    elems = slots;
    count = slotCount;
    capacity = slotCapacity;
}
