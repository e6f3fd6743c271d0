#include "VVarArray.h"

#include <algorithm>
#include <utility>

namespace
{
// Below this many elements a plain insertion sort wins.
constexpr int kSmallRange = 7;
// What an optimistic insertion pass over a partitioned range may spend
// in element moves before the quicksort takes over again.
constexpr long kInsertionBudget = 1024;

void Swap(void** a, void** b)
{
    std::swap(*a, *b);
}

void SwapRuns(void** a, void** b, int n)
{
    for (int i = 0; i < n; ++i)
        Swap(a + i, b + i);
}
} // namespace

void VVarArray::Sort()
{
    SortRange(Elems(), Count());
}

void** VVarArray::MedianOf3(void** a, void** b, void** c) const
{
    if (Compare(*a, *b) < 0)
    {
        if (Compare(*b, *c) < 0) return b;
        return Compare(*a, *c) < 0 ? c : a;
    }
    if (Compare(*b, *c) > 0) return b;
    return Compare(*a, *c) < 0 ? a : c;
}

bool VVarArray::TryInsertionSort(void** a, int n) const
{
    long moved = 0;
    for (int i = 1; i < n; ++i)
    {
        void* e = a[i];
        int j = i;
        for (; j > 0 && Compare(a[j - 1], e) > 0; --j)
            a[j] = a[j - 1];
        a[j] = e;
        moved += i - j;
        if (moved > kInsertionBudget) return false;
    }
    return true;
}

// Three-way quicksort: equal keys gather at the edges while partitioning
// and are swapped into the middle, so runs of equal keys cost nothing
// further. A partition that swapped nothing hints at sorted input, which
// an insertion pass then finishes in about n comparisons.
void VVarArray::SortRange(void** a, int n) const
{
    while (n >= kSmallRange)
    {
        void** pivot = a + n / 2;
        if (n > kSmallRange)
        {
            void** first = a;
            void** last = a + n - 1;
            if (n > 40)
            {
                int d = n / 8;
                first = MedianOf3(first, first + d, first + 2 * d);
                pivot = MedianOf3(pivot - d, pivot, pivot + d);
                last = MedianOf3(last - 2 * d, last - d, last);
            }
            pivot = MedianOf3(first, pivot, last);
        }
        Swap(a, pivot);

        // a[1, lowEq) and (highEq, n-1] equal the pivot; [lowEq, lo) is
        // below it and (hi, highEq] above it.
        void** lowEq = a + 1;
        void** lo = a + 1;
        void** hi = a + n - 1;
        void** highEq = a + n - 1;
        bool swapped = false;
        for (;;)
        {
            int r;
            while (lo <= hi && (r = Compare(*lo, *a)) <= 0)
            {
                if (r == 0)
                {
                    swapped = true;
                    Swap(lowEq++, lo);
                }
                ++lo;
            }
            while (lo <= hi && (r = Compare(*hi, *a)) >= 0)
            {
                if (r == 0)
                {
                    swapped = true;
                    Swap(hi, highEq--);
                }
                --hi;
            }
            if (lo > hi) break;
            Swap(lo++, hi--);
            swapped = true;
        }

        void** end = a + n;
        int r = int(std::min(lowEq - a, lo - lowEq));
        SwapRuns(a, lo - r, r);
        r = int(std::min(highEq - hi, end - highEq - 1));
        SwapRuns(lo, end - r, r);

        // The range is now [below | equal | above]; insertion moves keep
        // every element inside its part, so an abandoned pass leaves
        // the partition intact.
        if (!swapped && TryInsertionSort(a, n)) return;

        int below = int(lo - lowEq);
        int above = int(highEq - hi);
        void** upper = end - above;
        // Recurse into the smaller part and loop on the larger one: the
        // stack stays logarithmic whatever the input.
        if (below < above)
        {
            if (below > 1) SortRange(a, below);
            a = upper;
            n = above;
        }
        else
        {
            if (above > 1) SortRange(upper, above);
            n = below;
        }
    }

    // Equal neighbours never swap: small ranges keep their order.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && Compare(a[j - 1], a[j]) > 0; --j)
            Swap(a + j - 1, a + j);
}

int VVarArray::LowerBound(const void* key) const
{
    void** e = Elems();
    int lo = 0, hi = Count();
    int mid = hi / 2;
    while (lo != hi)
    {
        if (Compare(key, e[mid]) > 0)
            lo = lo == mid ? hi : mid;
        else
            hi = mid;
        mid = (lo + hi) / 2;
    }
    return mid;
}

void* VVarArray::Find(const void* key) const
{
    void* e = At(LowerBound(key));
    return e && Compare(key, e) == 0 ? e : nullptr;
}

int VVarArray::Uniq()
{
    void** e = Elems();
    int n = Count();
    if (n < 2) return n;
    int kept = 1;
    for (int i = 1; i < n; ++i)
        if (Compare(e[kept - 1], e[i]) != 0) e[kept++] = e[i];
    SetCount(kept);
    return kept;
}

int VVarArray::Merge(int mode, VVarArray& other)
{
    if (mode < kMergeDifference || mode > kMergeUnion) return Count();
    if (&other == this)
    {
        // Every element is in both: the difference is empty, the
        // intersection and the union are the array itself.
        if (mode == kMergeDifference)
        {
            for (int i = 0; i < Count(); ++i)
                Destroy(At(i));
            SetCount(0);
        }
        return Count();
    }

    void** mine = Elems();
    void** theirs = other.Elems();
    const int myCount = Count(), theirCount = other.Count();
    const int total = myCount + theirCount;
    void** merged = mode == kMergeUnion && total ? new void*[total] : nullptr;
    int i = 0, j = 0;         // next to look at
    int keepI = 0, keepJ = 0; // elements that stayed, compacted in place
    int out = 0;

    enum Case
    {
        kMineLower,
        kTheirsLower,
        kEqual
    };
    while (i < myCount || j < theirCount)
    {
        Case c;
        if (j >= theirCount)
            c = kMineLower;
        else if (i >= myCount)
            c = kTheirsLower;
        else
        {
            int r = Compare(mine[i], theirs[j]);
            c = r < 0 ? kMineLower : r > 0 ? kTheirsLower : kEqual;
        }

        switch (mode * 3 + c)
        {
        case kMergeDifference * 3 + kMineLower:
        case kMergeIntersect * 3 + kEqual:
            mine[keepI++] = mine[i];
            break;
        case kMergeDifference * 3 + kTheirsLower:
        case kMergeIntersect * 3 + kTheirsLower:
            theirs[keepJ++] = theirs[j];
            break;
        case kMergeDifference * 3 + kEqual:
            Destroy(mine[i]);
            other.Destroy(theirs[j]);
            break;
        case kMergeIntersect * 3 + kMineLower:
            Destroy(mine[i]);
            break;
        case kMergeUnion * 3 + kMineLower:
            merged[out++] = mine[i];
            break;
        case kMergeUnion * 3 + kTheirsLower:
            merged[out++] = theirs[j];
            break;
        case kMergeUnion * 3 + kEqual:
            Destroy(mine[i]);
            merged[out++] = theirs[j];
            break;
        }
        if (mode == kMergeIntersect && c == kEqual) other.Destroy(theirs[j]);
        if (c != kTheirsLower) ++i;
        if (c != kMineLower) ++j;
    }

    if (mode == kMergeUnion)
    {
        Adopt(merged, out, total);
        other.SetCount(0);
    }
    else
    {
        SetCount(keepI);
        other.SetCount(keepJ);
    }
    return Count();
}
