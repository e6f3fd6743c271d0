// VVarArray: a VarArray whose elements a subclass knows how to order
// and to free, with the sorted-array operations built on that. Delete it
// as a VVarArray: its VarArray base has no virtual destructor.
#pragma once

#include "VarArray.h"

class VVarArray : public VarArray
{
public:
    VVarArray() = default;
    explicit VVarArray(int capacity) : VarArray(capacity) {}
    virtual ~VVarArray() = default;

    // Negative, 0 or positive as a orders before, with or after b.
    virtual int Compare(const void* a, const void* b) const = 0;
    // Frees an element that a merge drops.
    virtual void Destroy(void* element) const = 0;

    // Not stable; equal elements of fewer than seven stay in order.
    void Sort();

    // The operations below need a sorted array.

    // The first index whose element does not order before key; Count()
    // when every element does.
    int LowerBound(const void* key) const;
    // The element at LowerBound when it equals key, else null.
    void* Find(const void* key) const;
    // Drops each element equal to the one kept before it (without
    // destroying it: the caller owns it) and returns the new count.
    int Uniq();

    enum MergeMode
    {
        // Each array keeps what the other lacks; shared ones are destroyed.
        kMergeDifference = 0,
        // This array keeps what both hold, the other what only it holds.
        kMergeIntersect = 1,
        // This array takes the union (the other's element wins a tie);
        // the other is left empty.
        kMergeUnion = 2,
    };
    // Returns this array's new count. Any other mode changes nothing.
    int Merge(int mode, VVarArray& other);

private:
    void SortRange(void** a, int n) const;
    // True when the range ended up sorted within the move budget.
    bool TryInsertionSort(void** a, int n) const;
    void** MedianOf3(void** a, void** b, void** c) const;
};
