/*
 * Finds the value of a 16-bit key by binary search in the sorted pairs, or copies the pairs into
 * pages, one per high byte in use.
 */
#include "CodeMap.h"

#include <algorithm>

uint16_t CodePairLookup(unsigned key, const CodePair* table, int count, uint16_t miss)
{
    // An empty table gives hi = -1, so the loop is skipped and the miss value returned.
    int lo = 0, hi = count - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        unsigned k = table[mid].key;
        if (k == key) return table[mid].value;
        if (k < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return miss;
}

CodeMap::CodeMap(const CodePair* table, int count, uint16_t miss)
{
    bool used[256] = {};
    for (int i = 0; i < count; ++i)
        used[table[i].key >> 8] = true;
    int n = static_cast<int>(std::count(used, used + 256, true));
    // The extra first page holds only misses: keys 0x0041 and 0x0142 need 3 pages, 768 values.
    storage.reset(new uint16_t[(n + 1) * 256]);
    std::fill(storage.get(), storage.get() + (n + 1) * 256, miss);
    uint16_t* next = storage.get() + 256;
    for (int h = 0; h < 256; ++h)
    {
        pages[h] = storage.get();
        if (used[h])
        {
            pages[h] = next;
            next += 256;
        }
    }
    for (int i = 0; i < count; ++i)
        pages[table[i].key >> 8][table[i].key & 0xFF] = table[i].value;
}
