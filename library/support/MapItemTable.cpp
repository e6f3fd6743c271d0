/*
 * Keeps an ordered list of mapping lines, translates paths through it and joins two lists into a
 * third. The list runs from head, the newest line with the highest precedence, down to precedence
 * 0. Bulk work walks from head and inserts each result in front, which turns the order round, so
 * it ends with Reverse. Lookups use a ternary tree for each side, built from the lines sorted by
 * fixed prefix; a change to the list drops both trees. Joins hand pairs of lines to a joiner that
 * fills its output table, and one that grows too large ends empty with a reason.
 */
#include "MapItemTable.h"

#include <algorithm>
#include <cstring>

#include "DebugTrace.h"
#include "Error.h"
#include "MapDisambiguate.h"
#include "MapJoiner2.h"
#include "MapPairArray.h"
#include "MsgParse.h"
#include "Tunables.h"

namespace
{
// Bounds the cost of InsertNoDup as the table grows. A duplicate farther down goes unnoticed and
// stays as an extra line.
constexpr int kDupLookBack = 8;

bool SameByte(unsigned char a, unsigned char b)
{
    // The two cases of an ASCII letter differ in bit 0x20 alone, as 'A' 0x41 and 'a' 0x61 do, so
    // CharEqual is asked for such pairs and no others. It must still decide, because '@' and '`'
    // differ by that bit too.
    return a == b || ((a ^ b) == 0x20 && StrPtr::CharEqual(a, b));
}
} // namespace

MapItemTable& MapItemTable::operator=(const MapItemTable& other)
{
    // On self-assignment Clear would delete the very lines that CopyFrom is to read.
    if (this != &other)
    {
        Clear();
        CopyFrom(other, 1, 0);
    }
    return *this;
}

MapItemTable::~MapItemTable()
{
    Clear();
}

// The sorted vectors must go along with the roots: BuildTree refills a vector when it is empty, so
// a kept one would hold deleted items after Clear and stale precedences after Reverse.
void MapItemTable::DropTrees()
{
    for (MapTree& t : trees)
    {
        t.sorted.clear();
        t.root = nullptr;
        t.depth = 0;
        t.built = false;
    }
}

// Leaves emptyReason and joinError as they were. JoinTables relies on that when it sets the reason
// first and clears afterwards.
void MapItemTable::Clear()
{
    while (head)
    {
        MapItem* next = head->next;
        delete head;
        head = next;
    }
    count = 0;
    DropTrees();
    hasInclude = hasOverlay = hasHavemap = 0;
}

// The flags add up over the lines until Clear resets them. MfHavemap raises all three and MfUnmap
// none, so hasInclude means that at least one line is not an exclusion.
void MapItemTable::SetFlags(int type)
{
    if (type != MfUnmap) hasInclude = 1;
    if (type == MfRemap || type == MfHavemap) hasOverlay = 1;
    if (type == MfHavemap) hasHavemap = 1;
}

// The new line takes the highest precedence. That holds because the lines present are numbered 0
// to count - 1, which Reverse preserves. The table owns the item, and the pointer is good until
// Clear.
MapItem* MapItemTable::Insert(const StrPtr& left, const StrPtr& right, int type)
{
    MapItem* item = new MapItem;
    item->next = head;
    item->type = type;
    item->precedence = count;
    item->left.Set(left);
    item->right.Set(right);
    head = item;
    ++count;
    SetFlags(type);
    // A tree built before would not know the new line.
    if (trees[0].built || trees[1].built) DropTrees();
    return item;
}

// Drops a line that a recent one already accounts for: with //a/... -> //b/... in the table,
// //a/x/... -> //b/x/... adds nothing, since each of its halves is covered.
void MapItemTable::InsertNoDup(const StrPtr& left, const StrPtr& right, int type)
{
    MapHalf l(left), r(right);
    const bool overlay = type == MfRemap || type == MfHavemap;
    int looked = 0;
    for (const MapItem* i = head; i && looked < kDupLookBack; i = i->next, ++looked)
    {
        if (overlay || i->IsOverlay())
        {
            // When either line is an overlay, being covered is not enough to drop the new one;
            // both texts have to be equal.
            if (i->left.Text() == l.Text() && i->right.Text() == r.Text()) return;
        }
        // An exclusion stands even below a line that covers it: a join
        // takes each line on its own, and without the exclusion the
        // older line would map there again through a different pairing
        // of its wildcards.
        else if ((type != MfUnmap || i->IsExclude()) && i->left.Covers(l) && i->right.Covers(r))
            return;
    }
    Insert(left, right, type);
}

// With both flags set, each straight line ends above its swapped twin, because the one inserted
// first comes out nearer the head. The final Reverse turns the whole table, so lines that were
// there before the call change their order too.
void MapItemTable::CopyFrom(const MapItemTable& other, int copy, int copySwapped)
{
    // Walks from the other's head; new lines go in before it, so copying
    // a table into itself ends too.
    int n = other.count;
    for (const MapItem* i = other.head; i && n-- > 0; i = i->next)
    {
        if (copy) Insert(i->left.Text(), i->right.Text(), i->type);
        if (copySwapped) Insert(i->right.Text(), i->left.Text(), i->type);
    }
    Reverse();
}

// The caller owns the returned table. The remaining lines keep their order but are renumbered
// without gaps.
MapItemTable* MapItemTable::CopyWithoutType(int type) const
{
    MapItemTable* t = new MapItemTable;
    for (const MapItem* i = head; i; i = i->next)
        if (i->type != type) t->Insert(i->left.Text(), i->right.Text(), i->type);
    t->Reverse();
    return t;
}

MapItemTable* MapItemTable::Swapped() const
{
    MapItemTable* t = new MapItemTable;
    for (const MapItem* i = head; i; i = i->next)
        t->Insert(i->right.Text(), i->left.Text(), i->type);
    t->Reverse();
    return t;
}

// Flips the links and the numbers together, so that head has the highest precedence again: with
// three lines top is 2, and 2, 1, 0 become 0, 1, 2 while the old head moves to the tail.
void MapItemTable::Reverse()
{
    if (!head) return;
    const int top = head->precedence;
    MapItem* reversed = nullptr;
    while (head)
    {
        MapItem* next = head->next;
        head->next = reversed;
        head->precedence = top - head->precedence;
        reversed = head;
        head = next;
    }
    head = reversed;
    DropTrees();
}

// Counts from the newest line, so 0 is head. A negative n or one past the last line gives null.
MapItem* MapItemTable::ItemAt(int n) const
{
    if (n < 0) return nullptr;
    MapItem* i = head;
    while (i && n--)
        i = i->next;
    return i;
}

int MapItemTable::CountOfType(int type) const
{
    int n = 0;
    for (const MapItem* i = head; i; i = i->next)
        n += i->type == type;
    return n;
}

uint32_t MapItemTable::Hash() const
{
    uint32_t h = 0;
    auto add = [&h](const StrPtr& s)
    {
        // The cast to signed char gives bytes above 127 the same value whether plain char is
        // signed or not. The unsigned arithmetic wraps, so a long table cannot cause a signed
        // overflow.
        for (int k = 0; k < s.Length(); ++k)
            h = h * 293 + uint32_t(int32_t(static_cast<signed char>(s.Text()[k])));
    };
    for (const MapItem* i = head; i; i = i->next)
    {
        add(i->left.Text());
        add(i->right.Text());
        h = h * 293;
        h = h + uint32_t(i->type);
    }
    return h;
}

// The search tree of a side.

void MapItemTable::BuildTree(int side)
{
    MapTree& t = trees[side];
    if (t.sorted.empty() && count)
    {
        t.sorted.reserve(count);
        for (MapItem* i = head; i; i = i->next)
            t.sorted.push_back(i);
        std::stable_sort(t.sorted.begin(), t.sorted.end(),
                         [side](const MapItem* a, const MapItem* b)
                         {
                             int r = a->Half(side).SortCompare(b->Half(side));
                             // Among equal prefixes the higher precedence comes first, so Find
                             // meets the newest line of a chain early and can cut off the rest.
                             return r ? r < 0 : a->precedence > b->precedence;
                         });
    }
    t.root = BuildRange(side, 0, int(t.sorted.size()), nullptr, &t.depth);
    t.built = true;
}

// Builds the subtree for sorted[lo, hi) and returns its top node. Each node records the highest
// precedence in its subtree, passed up through raiseParent, and how much of its prefix it shares
// with the parent; Find uses both to save work.
MapItem* MapItemTable::BuildRange(int side, int lo, int hi, MapItem* parent, int* depth)
{
    *depth = 0;
    if (lo >= hi) return nullptr;
    std::vector<MapItem*>& a = trees[side].sorted;
    auto half = [&](int i) -> MapHalf& { return a[i]->Half(side); };
    auto isPrefixOf = [&](int i, int j)
    { return half(i).SharedPrefix(half(j)) == half(i).FixedLength(); };
    auto raiseParent = [&](const MapHalf& node)
    {
        if (parent)
        {
            MapHalf& p = parent->Half(side);
            p.maxPrecedence = std::max(p.maxPrecedence, node.maxPrecedence);
        }
    };

    // In sorted order, a first prefix that begins the last one begins those in between as well, so
    // such a range needs no split and becomes a chain.
    if (hi - lo > 1 && !isPrefixOf(lo, hi - 1))
    {
        // Split: the node is the shortest prefix of the middle item.
        const int mid = lo + (hi - lo) / 2;
        // Taking the shortest prefix matters: no item left of the node can then be a prefix of it,
        // so a path that has the node's prefix need not be looked up in lower.
        int node = mid;
        for (int i = lo; i < mid; ++i)
            if (isPrefixOf(i, mid))
            {
                node = i;
                break;
            }
        // For the prefixes //a/, //a/b/, //a/c/ and //b/, mid is 2 and node 0. Group stops at 3,
        // so the two longer //a/ prefixes go to equal and //b/ to higher.
        int group = node + 1;
        while (group < hi && isPrefixOf(node, group))
            ++group;

        MapItem* item = a[node];
        MapHalf& h = half(node);
        // Must be set before the recursive calls, which raise it from the children.
        h.maxPrecedence = item->precedence;
        h.sharedPrefix = 0;
        int dl, de, dh;
        h.lower = BuildRange(side, lo, node, item, &dl);
        h.equal = BuildRange(side, node + 1, group, item, &de);
        h.higher = BuildRange(side, group, hi, item, &dh);
        *depth = 1 + std::max({dl, de, dh});
        if (parent) h.sharedPrefix = h.SharedPrefix(parent->Half(side));
        raiseParent(h);
        return item;
    }

    // Chain: the items with the first one's prefix, longer ones hanging
    // below the last of them.
    int chainEnd = lo + 1;
    while (chainEnd < hi && half(chainEnd).FixedLength() == half(lo).FixedLength())
        ++chainEnd;
    int subDepth;
    // This call raises maxPrecedence in the last chain item, which may still hold a value from an
    // earlier build. The loop below overwrites it from sub.
    MapItem* sub = BuildRange(side, chainEnd, hi, a[chainEnd - 1], &subDepth);
    const int shared = parent ? half(lo).SharedPrefix(parent->Half(side)) : 0;
    int maxPrec = sub ? sub->Half(side).maxPrecedence : -1;
    // Runs backwards so that each item gets the maximum of itself and what hangs below it, which
    // lets Find stop partway down the chain.
    for (int i = chainEnd - 1; i >= lo; --i)
    {
        MapHalf& h = half(i);
        h.lower = h.higher = nullptr;
        h.equal = i == chainEnd - 1 ? sub : a[i + 1];
        maxPrec = std::max(maxPrec, a[i]->precedence);
        h.maxPrecedence = maxPrec;
        h.sharedPrefix = shared;
    }
    *depth = chainEnd - lo + subDepth;
    raiseParent(half(lo));
    return a[lo];
}

// Finds the line of highest precedence whose side matches path. The walk ends once the subtree
// ahead holds no precedence as high as the best match.
const MapItem* MapItemTable::Find(int side, const StrPtr& path)
{
    EnsureTree(side);
    int best = -1;
    const MapItem* result = nullptr;
    int matched = 0;
    MapParams params;
    for (const MapItem* node = trees[side].root; node && node->Half(side).maxPrecedence >= best;)
    {
        const MapHalf& h = node->Half(side);
        // Matched counts the leading bytes of path known to agree with the parent. This node
        // agrees with the parent over sharedPrefix bytes, so the smaller number still holds here
        // and HeadCompare resumes from it.
        matched = std::min(matched, h.sharedPrefix);
        if (matched < h.FixedLength())
        {
            int r = h.HeadCompare(path, &matched);
            if (r < 0)
            {
                node = h.lower;
                continue;
            }
            if (r > 0)
            {
                node = h.higher;
                continue;
            }
        }
        if (node->precedence > best && h.Match(path, params))
        {
            best = node->precedence;
            result = node;
        }
        // Longer prefixes below may hold a newer line, so a match does not end the search.
        node = h.equal;
    }
    // An exclusion takes part like other lines and hides the older ones it beats; winning, it
    // means the path is unmapped.
    return result && !result->IsExclude() ? result : nullptr;
}

const MapItem* MapItemTable::MapTrans(int side, const StrPtr& path, StrBuf& out)
{
    const MapItem* item = Find(side, path);
    if (!item) return nullptr;
    MapParams params;
    // Find keeps its slices to itself, and its last successful Match need not tell them to the
    // caller, so the winner is matched again. The prefix check that Match requires was done in
    // Find.
    item->Half(side).Match(path, params);
    item->Half(1 - side).Expand(path, out, params);
    if (MapHalf::DebugLevel() >= 5)
        DebugTrace::Printf("MapTrans: %s (%d) -> %s\n", path.Text(), item->precedence, out.Text());
    return item;
}

// Builds both trees if needed and compares their depths, where each chain item counts as a level.
// A table emptied for too many combinations reports 0 without building anything.
int MapItemTable::ShallowerThan(MapItemTable& other, int side)
{
    if (emptyReason && emptyReason->UniqueCode() == MsgParse::TooManyDotCombinations.UniqueCode())
        return 0;
    EnsureTree(side);
    other.EnsureTree(side);
    return trees[side].depth < other.trees[side].depth;
}

void MapItemTable::Validate(int side, Error& e) const
{
    // The oldest line first, so that the report names the first bad one.
    std::vector<const MapItem*> lines;
    for (const MapItem* i = head; i; i = i->next)
        lines.push_back(i);
    for (auto i = lines.rbegin(); i != lines.rend() && !e.Test(); ++i)
        (*i)->Half(side).Validate(nullptr, e);
}

void MapItemTable::ValidatePair(const StrPtr& left, const StrPtr& right, Error& e)
{
    MapHalf l(left), r(right);
    l.Validate(&r, e);
}

void MapItemTable::Dump(const char* label, int oldestFirst) const
{
    DebugTrace::Printf("map %s: %d items, joinError %d, emptyReason %d\n", label, count, joinError,
                       emptyReason ? emptyReason->SubCode() : 0);
    std::vector<const MapItem*> lines;
    for (const MapItem* i = head; i; i = i->next)
        lines.push_back(i);
    if (oldestFirst) std::reverse(lines.begin(), lines.end());
    for (const MapItem* i : lines)
        DebugTrace::Printf("\t%c %s -> %s\n", i->TypeChar(), i->left.Text().Text(),
                           i->right.Text().Text());
}

void MapItemTable::DumpTree(int side, const char* label)
{
    EnsureTree(side);
    DebugTrace::Printf("MapTree\n");
    DumpNode(side, trees[side].root, label, 0);
}

// Prints lower, node, equal, higher, which is the sorted order.
void MapItemTable::DumpNode(int side, const MapItem* item, const char* label, int depth) const
{
    if (!item) return;
    const MapHalf& h = item->Half(side);
    DumpNode(side, h.lower, "<<<", depth + 1);
    static const char tabs[] = "\t\t\t\t\t\t\t\t";
    // Skips into a string of eight tabs: depth 3 starts at offset 5 and leaves three. Deeper nodes
    // stay at eight.
    DebugTrace::Printf("%s%s %c%s\n", tabs + 8 - std::min(depth, 8), label, item->TypeChar(),
                       h.Text().Text());
    DumpNode(side, h.equal, "===", depth + 1);
    DumpNode(side, h.higher, ">>>", depth + 1);
}

// Reduces the side to the shortest fixed prefixes that begin all its lines except exclusions. The
// flag tells whether '/' or "..." comes right after the prefix in one of the lines it stands for.
// The results point into this table's items and are good until Clear.
std::vector<MapString> MapItemTable::MapStrings(int side)
{
    EnsureTree(side);
    const int debug = MapHalf::DebugLevel();
    auto follows = [](const MapHalf& h, int at)
    {
        int t = h.Chars()[at].type;
        return t == cSLASH || t == cDOTS ? 1 : 0;
    };
    std::vector<MapString> out;
    for (const MapItem* i : trees[side].sorted)
    {
        if (i->IsExclude()) continue;
        const MapHalf& h = i->Half(side);
        if (out.empty())
        {
            out.push_back({&h, follows(h, h.FixedLength())});
            continue;
        }
        const MapHalf& cur = *out.back().half;
        const int shared = cur.SharedPrefix(h);
        if (debug >= 3)
            DebugTrace::Printf("MapStrings: %s match %d fixed %d\n", h.Text().Text(), shared,
                               h.FixedLength());
        // Sorted order puts a prefix directly before its extensions, so comparing with the last
        // entry is enough. After //a/b from //a/b*, the line //a/b/c adds no entry but sets the
        // flag, since '/' follows at index 5.
        if (shared == cur.FixedLength())
            out.back().flag |= follows(h, shared);
        else
            out.push_back({&h, follows(h, h.FixedLength())});
    }
    if (debug >= 3)
    {
        DebugTrace::Printf("strings for map:\n");
        for (size_t k = 0; k < out.size(); ++k)
            DebugTrace::Printf("\t-> %d: %.*s (%d)\n", int(k), out[k].half->FixedLength(),
                               out[k].half->Text().Text(), out[k].flag);
    }
    return out;
}

void MapItemTable::InsertPaths(const StrPtr& left, const StrPtr& right, int type)
{
    // Keeps the tail from reaching into the first component: for //depot/a the limit is 8. With
    // fewer than three slashes it is the full length, so nothing is replaced.
    auto afterThirdSlash = [](const StrPtr& p)
    {
        int slashes = 0;
        for (int i = 0; i < p.Length(); ++i)
            if (p.Text()[i] == '/' && ++slashes == 3) return i + 1;
        return p.Length();
    };
    const char* l = left.Text();
    const char* r = right.Text();
    int i = left.Length(), j = right.Length();
    const int li = afterThirdSlash(left), rj = afterThirdSlash(right);
    while (i > li && j > rj && SameByte(l[i - 1], r[j - 1]))
    {
        --i;
        --j;
    }
    // Keeps the slash in the fixed part, so the wildcard starts at a component boundary.
    if (i < left.Length() && l[i] == '/')
    {
        ++i;
        ++j;
    }
    const int common = left.Length() - i;
    const bool slash = common > 0 && std::memchr(l + i, '/', size_t(common)) != nullptr;
    // A tail containing '/' needs "...", because "*" stops at a slash. A tail no longer than its
    // wildcard is left as it is.
    const char* wild = slash ? (common > 3 ? "..." : nullptr) : (common > 1 ? "*" : nullptr);
    if (!wild)
    {
        InsertNoDup(left, right, type);
        return;
    }
    StrBuf nl, nr;
    nl.Set(l, i);
    nl << wild;
    nr.Set(r, j);
    nr << wild;
    InsertNoDup(nl, nr, type);
}

// Joins.

void MapItemTable::GiveUp()
{
    Clear();
    joinError = 1;
    emptyReason = &MsgParse::TooManyDotCombinations;
}

// Rewrites the table so that older lines no longer map what newer ones claim. Exclusions are not
// copied themselves; they take effect as the newer line of a pair.
void MapItemTable::Disambiguate()
{
    MapDisambiguate joiner;
    for (MapItem* older = head; older; older = older->next)
    {
        if (older->IsExclude()) continue;
        for (MapItem* newer = head; newer != older; newer = newer->next)
        {
            if (newer->IsOverlay()) continue;
            joiner.itemA = older;
            joiner.itemB = newer;
            // A newer line can claim a path on either side, so both sides are intersected. What
            // the joiner adds goes in before the older line and so ranks above it after Reverse.
            newer->left.Join(older->left, joiner);
            newer->right.Join(older->right, joiner);
            // An exclusion left out would let the older line map what the
            // newer one claims.
            if (joiner.tooMany)
            {
                GiveUp();
                return;
            }
        }
        joiner.output->Insert(older->left.Text(), older->right.Text(), older->type);
    }
    joiner.output->Reverse();
    // Waits until the loops are done, since they walk this table's own items.
    Clear();
    CopyFrom(*joiner.output, 1, 0);
}

// The joiner's output table runs the join and is then handed to the caller, who must delete it.
MapItemTable* MapItemTable::Join(int sideA, MapItemTable& other, int sideB, const MessageId* reason)
{
    MapJoiner2 joiner(sideA, sideB);
    joiner.output->JoinTables(*this, sideA, other, sideB, joiner, reason);
    return joiner.TakeOutput();
}

MapItemTable* MapItemTable::JoinPlain(int sideA, MapItemTable& other, int sideB,
                                      const MessageId* reason)
{
    MapJoiner joiner;
    joiner.output->JoinTables(*this, sideA, other, sideB, joiner, reason);
    return joiner.TakeOutput();
}

namespace
{
// The lines of a tree whose fixed prefix and fixed trailing part agree
// with a's over the shorter of the two; only those can intersect.
void CollectCandidates(const MapHalf& a, const MapItem* node, int side, int debug,
                       std::vector<const MapItem*>& out)
{
    while (node)
    {
        const MapHalf& h = node->Half(side);
        const int c = a.PrefixCompare(h);
        if (debug >= 3) DebugTrace::Printf("cmp %d %s %s\n", c, a.Text().Text(), h.Text().Text());
        if (c == 0 && !a.SuffixDiffers(h)) out.push_back(node);
        if (c <= 0) CollectCandidates(a, h.lower, side, debug, out);
        if (c >= 0) CollectCandidates(a, h.higher, side, debug, out);
        // If the prefixes differ, those under equal extend h's prefix and differ at the same byte.
        // With c == 0 both neighbours are searched too, as a's prefix may be the shorter one and
        // begin several of them.
        if (c != 0) return;
        node = h.equal;
    }
}
} // namespace

void MapItemTable::JoinTables(MapItemTable& t1, int sideA, MapItemTable& t2, int sideB,
                              MapJoiner& joiner, const MessageId* reason)
{
    const int debug = MapHalf::DebugLevel();
    if (debug >= 3)
    {
        t1.Dump(sideA ? "rhs" : "lhs");
        t2.Dump(sideB ? "rhs" : "lhs");
    }
    // With 10 and 20 lines and a T_MAP_JOINMAX1 of 1000 the limit is 1030, unless T_MAP_JOINMAX2
    // is lower. The loops test it once per line of t1, so count can run past it.
    const long long limit =
        std::min<long long>(Tunables::Get(T_MAP_JOINMAX2),
                            (long long)t1.count + t2.count + Tunables::Get(T_MAP_JOINMAX1));

    // Either path gives up as soon as an intersection needed too many
    // wildcards: a join missing some of its lines must not pass for whole.
    if (t2.HasTree(sideB))
    {
        MapPairArray pairs(sideA, sideB);
        std::vector<const MapItem*> found;
        std::vector<MapPair> records;
        for (const MapItem* a = t1.head; a && count < limit; a = a->next)
        {
            found.clear();
            CollectCandidates(a->Half(sideA), t2.trees[sideB].root, sideB, debug, found);
            records.clear();
            // The records are complete before their addresses go to pairs; a push_back after that
            // could move them.
            for (const MapItem* b : found)
                records.push_back({a, b, &a->Half(sideA), &b->Half(sideB)});
            pairs.Clear();
            for (MapPair& p : records)
                pairs.Put(&p);
            pairs.Sort();
            for (int k = 0; k < pairs.Count(); ++k)
            {
                const MapPair* p = pairs.Get(k);
                joiner.itemA = p->itemA;
                joiner.itemB = p->itemB;
                p->halfA->Join(*p->halfB, joiner);
                if (joiner.tooMany)
                {
                    GiveUp();
                    return;
                }
            }
        }
    }
    else
    {
        for (const MapItem* a = t1.head; a && count < limit; a = a->next)
            for (const MapItem* b = t2.head; b; b = b->next)
            {
                joiner.itemA = a;
                joiner.itemB = b;
                a->Half(sideA).Join(b->Half(sideB), joiner);
                if (joiner.tooMany)
                {
                    GiveUp();
                    return;
                }
            }
    }

    Reverse();

    // Reaching the limit may mean that the loop stopped early, so the result is discarded.
    // Otherwise an input without includes passes on its own reason before the caller's is used.
    if (count >= limit)
    {
        emptyReason = &MsgParse::TooManyDotCombinations;
        Clear();
    }
    else if (!t1.hasInclude && t1.emptyReason)
        emptyReason = t1.emptyReason;
    else if (!t2.hasInclude && t2.emptyReason)
        emptyReason = t2.emptyReason;
    else if (!hasInclude && reason)
        emptyReason = reason;

    if (debug >= 3) Dump("map joined");
}

// Joins a table holding just this path with the given side. The path is compiled as a pattern, so
// wildcards in it count as such. The right half stays empty because the result is read for its
// include flag alone.
int MapItemTable::IsInMap(int side, const StrPtr& path)
{
    MapItemTable one;
    one.Insert(path, StrPtr(""), MfMap);
    MapItemTable* joined = one.JoinPlain(0, *this, side);
    const int in = joined->HasInclude();
    delete joined;
    return in;
}
