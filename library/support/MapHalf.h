// MapHalf: one side of a mapping line, a pattern compiled into elements.
//
// '/' is the only separator. "%%d" (d a digit) and "*" match a run of
// bytes without '/'; "..." matches any run. Wildcards of the two sides of
// a line correspond by parameter number: %%d is d, the k-th "*" is 10 + k
// and the k-th "..." is 20 + k. Comparisons follow caseMode through
// StrPtr's functions, read at every comparison.
#pragma once

#include <cstdint>

#include "StrBuf.h"

class Error;
class MapJoiner;
struct MapItem;

enum MapCharType : int
{
    cEOS = 0,   // the end element
    cCHAR = 1,  // a literal byte
    cSLASH = 2, // '/'
    cPERC = 3,  // %%d
    cSTAR = 4,  // *
    cDOTS = 5,  // ...
};

struct MapChar
{
    unsigned char c; // the unit's byte: the literal, '/', '%', '*', '.' or 0
    signed char param;
    int type;

    bool IsWild() const { return type >= cPERC; }
    bool IsFixed() const { return type == cCHAR || type == cSLASH; }
};

// The slice of a matched text that one wildcard took: start to end - 1.
struct MapParam
{
    int32_t start;
    int32_t end;
};

// Slots indexed by parameter number. One more slot than parameter numbers
// catches the numbers of wildcards past the ones a pattern may hold, so
// that no such pattern reaches outside the array.
struct MapParams
{
    static constexpr int kSlots = 30;
    MapParam slot[kSlots + 1];

    MapParams() { Clear(); }
    void Clear()
    {
        for (MapParam& p : slot)
            p = {0, 0};
    }
    MapParam& operator[](int param) { return slot[param >= 0 && param < kSlots ? param : kSlots]; }
    const MapParam& operator[](int param) const
    {
        return slot[param >= 0 && param < kSlots ? param : kSlots];
    }
};

class MapHalf
{
public:
    MapHalf() = default;
    explicit MapHalf(const StrPtr& text) { Set(text); }
    MapHalf(const MapHalf&) = delete;
    MapHalf& operator=(const MapHalf&) = delete;
    ~MapHalf() { delete[] chars; }

    void Set(const StrPtr& text);

    const StrBuf& Text() const { return text; }
    const MapChar* Chars() const { return chars; }
    int FixedLength() const { return fixedLen; }
    int IsWild() const { return isWild; }
    int WildCount() const { return wildCount; }
    // Elements from the suffix start to the end element.
    const MapChar* SuffixStart() const { return suffix; }
    const MapChar* EndChar() const { return end; }

    // Compares the fixed prefix with path from *pos on, leaving *pos where
    // the comparison stopped: negative when the path sorts before the
    // pattern, -1 when the path is shorter than the prefix, else 0.
    int HeadCompare(const StrPtr& path, int* pos) const;
    // 1 when the whole path matches, with the wildcards' slices in params.
    // The caller has checked the prefix with HeadCompare.
    int Match(const StrPtr& path, MapParams& params) const;
    // The pattern alone against a path, prefix included.
    static int MatchText(const StrPtr& pattern, const StrPtr& path);
    // This pattern with each wildcard replaced by its slice of from.
    void Expand(const StrPtr& from, StrBuf& out, const MapParams& params) const;

    // Order by fixed prefix; a prefix that stops sorts before a longer one.
    int SortCompare(const MapHalf& other) const;
    // Leading fixed elements of this half that other shares.
    int SharedPrefix(const MapHalf& other) const;
    // Fixed prefixes compared over the shorter of the two.
    int PrefixCompare(const MapHalf& other) const;
    // 1 when the fixed trailing parts differ over the shorter of the two.
    int SuffixDiffers(const MapHalf& other) const;
    // 1 when this pattern matches everything other matches.
    int Covers(const MapHalf& other) const;

    // Wildcard rules of one half, and of both halves of a line when other
    // is given; the first violation is added to e.
    void Validate(const MapHalf* other, Error& e) const;
    // "Excessive combinations of wildcards" when this half has more
    // wildcards than map.maxwild allows.
    int CheckWildCount(Error& e) const;

    // Every intersection of this pattern with other, handed to the joiner.
    // Stops, setting the joiner's too-many flag, when one needs more
    // generated wildcards than map.maxwild allows.
    void Join(const MapHalf& other, MapJoiner& joiner) const;

    // The tree links of a side's search tree (MapItemTable).
    MapItem* lower = nullptr;
    MapItem* equal = nullptr;
    MapItem* higher = nullptr;
    int maxPrecedence = 0;
    int sharedPrefix = 0;

    // The map debug level and the wildcard limit from the tunables.
    static int DebugLevel();
    static int MaxWild();

private:
    int ValidateOne(Error& e) const;

    StrBuf text;
    MapChar* chars = nullptr;
    MapChar* suffix = nullptr;
    MapChar* end = nullptr;
    int fixedLen = 0;
    int isWild = 0;
    int wildCount = 0;
};
