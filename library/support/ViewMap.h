// ViewMap: an ordered list of mapping lines, later lines overriding
// earlier ones, that translates paths between its two sides.
//
// Lines are added first; the first query after that (MapPath, Count, the
// per-line accessors, Join) rewrites the table once so that both
// directions decide by the same line. A map belongs to one thread at a
// time, queries included.
#pragma once

#include "MapItemTable.h"

class ViewMap
{
public:
    ViewMap() = default;
    ViewMap(const ViewMap&) = delete;
    ViewMap& operator=(const ViewMap&) = delete;

    // Type 1 excludes, 2 overlays, anything else includes.
    MapItem* AddLine(const StrPtr& left, const StrPtr& right, int type);
    MapItem* AddLine(const StrPtr& pattern, int type) { return AddLine(pattern, pattern, type); }
    void Clear();

    int Count();
    void Disambiguate();
    // Line i counted from the oldest (0); null out of range.
    const StrBuf* LeftOf(int i);
    const StrBuf* RightOf(int i);
    // 1 or 2 as stored, 0 for any other type or out of range.
    int TypeOf(int i);

    // Left to right, or right to left when direction is 1: 1 with the
    // translation in to, else 0 with to untouched.
    int MapPath(const StrPtr& from, StrBuf& to, int direction = 0);

    // map1 (left to right unless direction1 is 1) composed with map2
    // (likewise): joined where map1's far side meets map2's near side.
    // The caller owns the result; check its EmptyReason when it is empty.
    static ViewMap* Join(ViewMap& map1, int direction1, ViewMap& map2, int direction2);

    // Why the map is empty after a join or a failed disambiguation, or
    // null.
    const MessageId* EmptyReason() const { return table.EmptyReason(); }
    int JoinError() const { return table.JoinError(); }

    MapItemTable& Table() { return table; }

private:
    const MapItem* Line(int i);

    MapItemTable table;
    int needsDisambiguation = 0;
};
