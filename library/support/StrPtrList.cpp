#include "StrPtrList.h"

#include <climits>
#include <new>

void StrPtrList::Append(const StrPtr& from)
{
    const StrPtr s = from; // may be one of our own items, freed below
    if (count == capacity)
    {
        if (capacity > INT_MAX - 10) throw std::bad_alloc(); // as when the allocator gives up
        StrPtr* grown = new StrPtr[capacity + 10];
        for (int i = 0; i < count; ++i)
            grown[i] = items[i];
        delete[] items;
        items = grown;
        capacity += 10;
    }
    items[count++] = s;
}
