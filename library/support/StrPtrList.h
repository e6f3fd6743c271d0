// StrPtrList: a growable list of borrowed strings, such as the
// positional arguments of a received message. The list owns its item
// array, never the bytes the items point at.
#pragma once

#include "StrPtr.h"

class StrPtrList
{
public:
    StrPtrList() = default;
    StrPtrList(const StrPtrList&) = delete;
    StrPtrList& operator=(const StrPtrList&) = delete;
    ~StrPtrList() { delete[] items; }

    // Grows by ten items at a time: lists stay short.
    void Append(const StrPtr& s);
    void Append(const StrPtr* s) { Append(*s); }
    void Clear() { count = 0; }

    int Count() const { return count; }
    int Capacity() const { return capacity; }
    // Null when i is not below Count().
    StrPtr* At(int i) const { return i >= 0 && i < count ? &items[i] : nullptr; }
    StrPtr* Items() const { return items; }

private:
    StrPtr* items = nullptr;
    int capacity = 0;
    int count = 0;
};
