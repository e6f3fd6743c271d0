// CodeMap: a direct-indexed copy of a sorted pair table, for the
// converters' per-character lookups.
//
// Built once from the constant pair table (the table stays the
// reference, and CodePairLookup answers the same); a lookup is two
// array reads instead of a binary search. Read-only after construction,
// so one map serves every thread.
#pragma once

#include <cstdint>
#include <memory>

#include "CodePageTables.h"

class CodeMap
{
public:
    CodeMap(const CodePair* table, int count, uint16_t miss);
    CodeMap(const CodeMap&) = delete;
    CodeMap& operator=(const CodeMap&) = delete;

    // The value of a 16-bit key, or the miss value.
    uint16_t operator[](unsigned key) const { return pages[key >> 8 & 0xFF][key & 0xFF]; }

private:
    // One page of 256 values per high byte; high bytes without a key
    // share the page of miss values.
    uint16_t* pages[256];
    std::unique_ptr<uint16_t[]> storage;
};

// The map of one constant pair table, made on first use and kept for
// the process (miss value U+FFFD).
template <const CodePair* Table, const int* Count> const CodeMap& SharedCodeMap()
{
    static const CodeMap* map = new CodeMap(Table, *Count, 0xFFFD);
    return *map;
}
