/*
 * Checks a pointer array that leaves order and disposal to virtual methods: sorting, binary
 * search, removal of duplicates and merging. ItemArray compares keys, counts the comparisons and
 * logs destructions, while Pool owns the items, so the array's pointers stay valid whatever a test
 * does. The tag has no part in the order, which lets a test see which of several equal elements
 * was kept, found or destroyed. Search, Uniq and Merge get their input already sorted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "VVarArray.h"

namespace
{
// An element: a key and a tag naming where it came from.
struct Item
{
    int key;
    char tag;
};

class ItemArray : public VVarArray
{
public:
    // Mutable because Compare and Destroy are const and still have to record their calls.
    mutable long compares = 0;
    mutable std::string destroyed;

    int Compare(const void* a, const void* b) const override
    {
        ++compares;
        // Only the sign matters to the order. Test keys lie between -1 and 999999, so the
        // difference cannot overflow.
        return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
    }
    // Nothing is freed, since Pool owns the items. A second destruction of the same item therefore
    // shows as a repeated name instead of a crash.
    void Destroy(void* e) const override { destroyed += Name(static_cast<Item*>(e)) + " "; }

    static std::string Name(const Item* e) { return std::to_string(e->key) + e->tag; }

    Item* Get(int i) const { return static_cast<Item*>(At(i)); }
    std::string Names() const
    {
        std::string s;
        for (int i = 0; i < Count(); ++i)
            s += (i ? " " : "") + Name(Get(i));
        return s;
    }
};

// Items that live as long as the test; arrays hold pointers into it.
struct Pool
{
    // Items are allocated one by one, so their addresses hold while the vector grows.
    std::vector<std::unique_ptr<Item>> items;
    Item* Make(int key, char tag)
    {
        items.push_back(std::make_unique<Item>(Item{key, tag}));
        return items.back().get();
    }
    void Fill(ItemArray& a, const std::vector<int>& keys, char tag)
    {
        for (int k : keys)
            a.Put(Make(k, tag));
    }
};

// Builds n keys of a named shape. For n = 8, "halves reversed" gives 4 3 2 1 5 8 7 6: smaller keys
// already stand left of the middle one and larger keys right of it, yet neither half is sorted.
// For n = 6, "sorted, ends swapped" gives 6 1 2 3 4 -1 and "organ pipe" 0 1 2 3 2 1.
std::vector<int> Pattern(const std::string& name, int n)
{
    std::vector<int> v(n);
    // The seed depends on the arguments alone, so a failing case comes back with the same keys.
    std::mt19937 rng(n * 7919 + int(name.size()));
    for (int i = 0; i < n; ++i)
    {
        if (name == "random")
            v[i] = int(rng() % 1000000);
        else if (name == "sorted")
            v[i] = i;
        else if (name == "reversed")
            v[i] = n - i;
        else if (name == "equal")
            v[i] = 42;
        else if (name == "three keys")
            v[i] = int(rng() % 3);
        else if (name == "organ pipe")
            v[i] = std::min(i, n - i);
        else if (name == "sawtooth")
            v[i] = i % 17;
        else if (name == "sorted, ends swapped")
            v[i] = i == 0 ? n : i == n - 1 ? -1 : i;
        else if (name == "halves reversed") // partitions without a swap
            v[i] = i < n / 2 ? n / 2 - i : i == n / 2 ? n / 2 + 1 : n + n / 2 - i + 1;
    }
    return v;
}
} // namespace

TEST(VVarArray, SortsEveryShapeOfInput)
{
    const char* patterns[] = {"random",         "sorted",     "reversed", "equal",
                              "three keys",     "organ pipe", "sawtooth", "sorted, ends swapped",
                              "halves reversed"};
    // Neighbouring sizes such as 6, 7, 8 and 40, 41, 42 would meet a change of method from both
    // sides. Sizes 0 and 1 leave nothing to compare.
    const int sizes[] = {0, 1, 2, 6, 7, 8, 40, 41, 42, 100, 1000, 5003};
    for (const char* p : patterns)
        for (int n : sizes)
        {
            Pool pool;
            ItemArray a;
            std::vector<int> keys = Pattern(p, n);
            pool.Fill(a, keys, 'a');
            a.Sort();

            std::vector<int> want = keys;
            std::sort(want.begin(), want.end());
            std::vector<Item*> seen;
            ASSERT_EQ(a.Count(), n);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ(a.Get(i)->key, want[i]) << p << ", " << n << " items, at " << i;
                seen.push_back(a.Get(i));
            }
            // Equal keys hide a lost item, because one pointer stored twice would still give the
            // right keys. With n pointers and no two alike, that is ruled out.
            std::sort(seen.begin(), seen.end());
            EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end())
                << p << ", " << n << " items: not a permutation";
        }
}

TEST(VVarArray, SortedInputCostsAboutTwoComparisonsPerElement)
{
    // One partition finds nothing to swap; one insertion pass confirms.
    Pool pool;
    ItemArray a;
    pool.Fill(a, Pattern("sorted", 10000), 'a');
    a.Sort();
    // The bound is 20032. A sort that did its full n log n work on 10000 items would need over
    // 100000 comparisons.
    EXPECT_LT(a.compares, 2 * 10000 + 32);
}

TEST(VVarArray, SmallRangesKeepEqualElementsInOrder)
{
    Pool pool;
    ItemArray a;
    // Tags follow the input order, so 1b 1d 1f shows that equal keys were not exchanged. The test
    // claims this for a short array only.
    const int keys[] = {2, 1, 2, 1, 2, 1};
    for (int i = 0; i < 6; ++i)
        a.Put(pool.Make(keys[i], char('a' + i)));
    a.Sort();
    EXPECT_EQ(a.Names(), "1b 1d 1f 2a 2c 2e");
}

TEST(VVarArray, LowerBoundAndFind)
{
    Pool pool;
    ItemArray empty;
    Item probe{1, 'k'};
    EXPECT_EQ(empty.LowerBound(&probe), 0);
    EXPECT_EQ(empty.Find(&probe), nullptr);

    ItemArray a;
    pool.Fill(a, {10, 20, 20, 20, 30}, 'a');
    a.Get(1)->tag = 'f'; // the first of the 20s
    // The bound is the index of the first element not below the key: 15 gives 1 and 25 gives 4.
    // For 35 it is 5, the count itself, so a bound must be checked before it is used as an index.
    // Among equal elements Find returns the first, marked 'f'.
    struct Row
    {
        int key, bound;
        const char* found;
    } rows[] = {
        {5, 0, nullptr},  {10, 0, "10a"}, {15, 1, nullptr}, {20, 1, "20f"},
        {25, 4, nullptr}, {30, 4, "30a"}, {35, 5, nullptr},
    };
    for (const Row& r : rows)
    {
        Item key{r.key, 'k'};
        EXPECT_EQ(a.LowerBound(&key), r.bound) << r.key;
        Item* e = static_cast<Item*>(a.Find(&key));
        EXPECT_EQ(e ? ItemArray::Name(e) : "none", r.found ? r.found : "none") << r.key;
    }
}

TEST(VVarArray, UniqKeepsTheFirstOfEachRunAndDestroysNothing)
{
    // The tag is the position in the input: of the 3s at d, e and f, 3d stays. Dropped elements
    // are not destroyed, so whoever owns them still has to free them.
    struct Row
    {
        std::vector<int> keys;
        int count;
        const char* left;
    } rows[] = {
        {{}, 0, ""},
        {{7}, 1, "7a"},
        {{1, 1, 2, 3, 3, 3, 4}, 4, "1a 2c 3d 4g"},
        {{5, 5, 5}, 1, "5a"},
    };
    for (const Row& r : rows)
    {
        Pool pool;
        ItemArray a;
        for (size_t i = 0; i < r.keys.size(); ++i)
            a.Put(pool.Make(r.keys[i], char('a' + i)));
        EXPECT_EQ(a.Uniq(), r.count);
        EXPECT_EQ(a.Names(), r.left);
        EXPECT_EQ(a.destroyed, "");
    }
}

TEST(VVarArray, MergeModes)
{
    // Mode 0 removes and destroys what both arrays hold, so each keeps its own. Mode 1 keeps the
    // common elements here, destroys their partners and this array's unmatched ones, and leaves
    // the other's unmatched ones there. Mode 2 gathers the union here and empties the other array;
    // for a common key the other array's element stays, so 3b replaces 3a.
    struct Row
    {
        int mode;
        std::vector<int> mine, theirs;
        const char* mineAfter;
        const char* theirsAfter;
        const char* destroyed; // this array's first, then the other's
    } rows[] = {
        {0, {1, 3, 5}, {2, 3, 4, 5, 6}, "1a", "2b 4b 6b", "3a 5a 3b 5b "},
        {1, {1, 3, 5}, {2, 3, 4, 5, 6}, "3a 5a", "2b 4b 6b", "1a 3b 5b "},
        {2, {1, 3, 5}, {2, 3, 4, 5, 6}, "1a 2b 3b 4b 5b 6b", "", "3a 5a "},
        {2, {1, 3}, {2, 3}, "1a 2b 3b", "", "3a "},
        // One side empty: the other side's elements are all "lower".
        {0, {}, {1, 2}, "", "1b 2b", ""},
        {1, {1, 2}, {}, "", "", "1a 2a "},
        {2, {}, {1, 2}, "1b 2b", "", ""},
        {2, {}, {}, "", "", ""},
        // Duplicates pair off one by one.
        {0, {4, 4}, {4}, "4a", "", "4a 4b "},
    };
    for (const Row& r : rows)
    {
        Pool pool;
        ItemArray a, b;
        pool.Fill(a, r.mine, 'a');
        pool.Fill(b, r.theirs, 'b');
        // Built before Merge, which changes both arrays.
        const std::string label =
            "mode " + std::to_string(r.mode) + ", " + a.Names() + " with " + b.Names();
        const int count = a.Merge(r.mode, b);
        EXPECT_EQ(count, a.Count()) << label;
        EXPECT_EQ(a.Names(), r.mineAfter) << label;
        EXPECT_EQ(b.Names(), r.theirsAfter) << label;
        // The two logs are joined after the fact, so the order is checked within each array but
        // not between them.
        EXPECT_EQ(a.destroyed + b.destroyed, r.destroyed) << label;
    }
}

TEST(VVarArray, MergeWithItselfOrAnUnknownModeDestroysNothingTwice)
{
    Pool pool;
    for (int mode : {0, 1, 2, 3, -1})
    {
        ItemArray a;
        pool.Fill(a, {1, 2}, 'a');
        // Both sides are the same object. In mode 0 its elements pair with themselves and must be
        // destroyed once, not once for either side; in the other modes nothing may change.
        a.Merge(mode, a);
        EXPECT_EQ(a.Names(), mode == 0 ? "" : "1a 2a") << mode;
        EXPECT_EQ(a.destroyed, mode == 0 ? "1a 2a " : "") << mode;
    }
    ItemArray a, b;
    pool.Fill(a, {1}, 'a');
    pool.Fill(b, {1}, 'b');
    EXPECT_EQ(a.Merge(3, b), 1);
    EXPECT_EQ(b.Count(), 1);
}
