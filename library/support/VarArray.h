// VarArray: a growable array of pointers. The array owns its slots,
// never the elements: whoever puts an element in frees it.
#pragma once

class VarArray
{
public:
    VarArray() = default;
    explicit VarArray(int capacity);
    VarArray(const VarArray&) = delete;
    VarArray& operator=(const VarArray&) = delete;
    ~VarArray();

    int Count() const { return count; }
    int Capacity() const { return capacity; }

    // The address of a new slot at the end (uninitialised), growing the
    // slot array first when it is full.
    void** AddSlot();
    void* Put(void* element) { return *AddSlot() = element; }

    // Null when i is not a slot in use.
    void* At(int i) const { return i >= 0 && i < count ? elems[i] : nullptr; }
    // Puts element at i and returns what was there; null (and nothing
    // stored) when i is not a slot in use.
    void* Replace(int i, void* element);
    void Exchange(int i, int j);

    // Closes the gap left by slot i; other indices change nothing.
    void RemoveAt(int i);
    // Truncates to n slots. Never grows: slots past the count hold
    // nothing that could be handed out.
    void SetCount(int n);
    void Clear() { count = 0; }

    // The capacity growth would choose to hold `needed` slots, or 0
    // when the array needs no growth for it.
    int GrowSize(int needed) const;

    void** Elems() const { return elems; }

protected:
    // Hands the slot array over to this array, freeing the old one.
    void Adopt(void** slots, int slotCount, int slotCapacity);

private:
    void** elems = nullptr;
    int capacity = 0;
    int count = 0;
};
