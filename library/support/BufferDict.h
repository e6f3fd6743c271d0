// BufferDict: a dictionary of at most 20 pairs kept in one buffer,
// the argument store of an Error. A 21st pair replaces the 20th.
#pragma once

#include "StrDict.h"

class BufferDict : public StrDict
{
public:
    static constexpr int kMaxEntries = 20;

    BufferDict() = default;
    BufferDict(const BufferDict& other);
    BufferDict& operator=(const BufferDict& other);
    ~BufferDict() override;

    int Count() const { return count; }

protected:
    // The view returned is valid until the next find or put.
    StrPtr* DoFind(const StrPtr& name) override;
    void DoPut(const StrPtr& name, const StrPtr& value) override;
    // Only the last entry can go, and only under its own name.
    bool DoRemove(const StrPtr& name) override;
    int DoEntryAt(int i, StrPtr& name, StrPtr& value) override;
    void DoClear() override;

private:
    struct Entry
    {
        int nameOffset, nameLength, valueOffset, valueLength;
    };

    StrPtr found;
    int count = 0;
    Entry entries[kMaxEntries];
    // Names and values back to back, each followed by a 0 byte.
    StrBuf storage;
};
