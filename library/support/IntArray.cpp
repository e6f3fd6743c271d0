#include "IntArray.h"

#include <cstring>

int& IntArray::operator[](int i)
{
    if (i < 0) i = 0; // callers index by field position; never write before the array
    if (i >= size)
    {
        int grown = i * 3 / 2;
        if (grown <= i) grown = i + 1;
        int* bigger = new int[grown];
        if (size) std::memcpy(bigger, counts, sizeof(int) * size_t(size));
        std::memset(bigger + size, 0, sizeof(int) * size_t(grown - size));
        delete[] counts;
        counts = bigger;
        size = grown;
    }
    return counts[i];
}
