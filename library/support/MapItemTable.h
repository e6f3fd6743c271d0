// MapItemTable: an ordered table of mapping lines with a search tree per
// side. Later lines win: a path's deciding line is the matching line of
// highest precedence, and the path maps only when that line is not an
// exclusion.
//
// A table belongs to one thread at a time; queries build the trees
// lazily, so even queries must not run concurrently. Inserting a line or
// reversing the table drops the trees, which the next query rebuilds.
#pragma once

#include <vector>

#include "MapHalf.h"
#include "MessageId.h"

enum MapType : int
{
    MfMap = 0,     // include
    MfUnmap = 1,   // exclude
    MfRemap = 2,   // overlay: maps, but overrides nothing older
    MfHavemap = 3, // '$': an overlay with its own join types
};

struct MapItem
{
    MapItem* next = nullptr; // the item inserted before this one
    int type = MfMap;
    int precedence = 0;
    MapHalf left;
    MapHalf right;

    MapHalf& Half(int side) { return side ? right : left; }
    const MapHalf& Half(int side) const { return side ? right : left; }
    bool IsExclude() const { return type == MfUnmap; }
    bool IsOverlay() const { return type == MfRemap || type == MfHavemap; }
    char TypeChar() const { return " -+$"[type & 3]; }
};

// One side's search: a ternary tree over the fixed prefixes of that
// side's halves, linked through the halves' tree fields.
struct MapTree
{
    std::vector<MapItem*> sorted; // built once, kept until Clear
    MapItem* root = nullptr;
    int depth = 0;
    bool built = false;
};

// One entry of MapStrings: a distinct fixed prefix of a side.
struct MapString
{
    const MapHalf* half;
    int flag; // a slash or dots follows the prefix in some line
};

class MapJoiner;

class MapItemTable
{
public:
    MapItemTable() = default;
    MapItemTable(const MapItemTable&) = delete;
    MapItemTable& operator=(const MapItemTable& other);
    ~MapItemTable();

    // Frees every line and both trees; empty reason and join error stay.
    void Clear();

    MapItem* Insert(const StrPtr& left, const StrPtr& right, int type);
    // Inserts unless one of the 8 most recent lines covers the new one.
    void InsertNoDup(const StrPtr& left, const StrPtr& right, int type);
    void CopyFrom(const MapItemTable& other, int copy, int copySwapped);
    MapItemTable* CopyWithoutType(int type) const;
    MapItemTable* Swapped() const;
    // Reverses the list: the oldest line becomes the head.
    void Reverse();

    int Count() const { return count; }
    MapItem* Head() const { return head; }
    MapItem* ItemAt(int n) const;
    int CountOfType(int type) const;
    uint32_t Hash() const;

    int HasInclude() const { return hasInclude; }
    int HasOverlay() const { return hasOverlay; }
    int HasHavemap() const { return hasHavemap; }
    int JoinError() const { return joinError; }
    const MessageId* EmptyReason() const { return emptyReason; }
    void SetEmptyReason(const MessageId* reason) { emptyReason = reason; }
    void SetJoinError() { joinError = 1; }
    // Forgets how an earlier join or disambiguation ended.
    void ClearStatus()
    {
        emptyReason = nullptr;
        joinError = 0;
    }

    void BuildTree(int side);
    void EnsureTree(int side)
    {
        if (!trees[side].built) BuildTree(side);
    }
    int HasTree(int side) const { return trees[side].built; }
    int TreeDepth(int side) const { return trees[side].depth; }

    // The deciding line for path on that side when it maps (out holds
    // the translation), else null with out untouched.
    const MapItem* MapTrans(int side, const StrPtr& path, StrBuf& out);
    const MapItem* Find(int side, const StrPtr& path);
    int ShallowerThan(MapItemTable& other, int side);

    void Validate(int side, Error& e) const;
    static void ValidatePair(const StrPtr& left, const StrPtr& right, Error& e);

    // Trace: newest line first when oldestFirst is 0.
    void Dump(const char* label, int oldestFirst = 0) const;
    void DumpTree(int side, const char* label);
    std::vector<MapString> MapStrings(int side);
    // Inserts a line generalised from two concrete paths.
    void InsertPaths(const StrPtr& left, const StrPtr& right, int type);

    // Rewrites the table so that each line overrides the older lines it
    // overlaps, with explicit exclusions. When an intersection needs more
    // wildcards than map.maxwild allows, the table is emptied with join
    // error 1 and the "Excessive combinations" reason: a map that cannot
    // keep its exclusions must not map what they exclude.
    void Disambiguate();
    // A new table of this side a joined with other's side b (the caller
    // owns it); an empty result carries reason when it has none of its
    // own.
    MapItemTable* Join(int sideA, MapItemTable& other, int sideB,
                       const MessageId* reason = nullptr);
    MapItemTable* JoinPlain(int sideA, MapItemTable& other, int sideB,
                            const MessageId* reason = nullptr);
    // Fills this table, the joiner's output.
    void JoinTables(MapItemTable& t1, int sideA, MapItemTable& t2, int sideB, MapJoiner& joiner,
                    const MessageId* reason);
    int IsInMap(int side, const StrPtr& path);

private:
    void SetFlags(int type);
    void DropTrees();
    MapItem* BuildRange(int side, int lo, int hi, MapItem* parent, int* depth);
    void DumpNode(int side, const MapItem* item, const char* label, int depth) const;
    // Marks a join that gave up: no lines, join error 1, the reason.
    void GiveUp();

    int count = 0;
    MapItem* head = nullptr;
    MapTree trees[2];
    const MessageId* emptyReason = nullptr;
    int joinError = 0;
    int hasInclude = 0;
    int hasOverlay = 0;
    int hasHavemap = 0;
};
