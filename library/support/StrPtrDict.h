// StrPtrDict: a dictionary of views. It copies nothing: the caller keeps
// the bytes of every name and value alive while the dictionary is used.
// The puts that compose their own text (PutInt, PutAt, PutAt2) would
// leave views of a temporary: use a StrBufDict for those.
//
// The entries sit side by side in one array (the first few inside the
// dictionary itself), so a clear is a count set to 0 and a message's
// handful of variables is filled and looked up without a pointer chase
// or an allocation.
#pragma once

#include "StrDict.h"

class StrPtrDict final : public StrDict
{
public:
    StrPtrDict() = default;
    StrPtrDict(const StrPtrDict&) = delete;
    StrPtrDict& operator=(const StrPtrDict&) = delete;
    ~StrPtrDict() override;

    int Count() const { return used; }

    // Every entry's name and value, to change in place.
    template <class F> void ForEach(F f)
    {
        for (int i = 0; i < used; ++i)
            f(entries[i].name, entries[i].value);
    }

    // What a put does, without the virtual call, for a parser filling
    // the dictionary once per message. Both texts must be non-null.
    void Append(const char* name, int nameLength, const char* value, int valueLength)
    {
        if (used == capacity) [[unlikely]]
            Grow();
        Entry& e = entries[used++];
        e.name.Set(name, nameLength);
        e.value.Set(value, valueLength);
    }
    void Append(const StrPtr& name, const StrPtr& value)
    {
        Append(name.Text(), name.Length(), value.Text(), value.Length());
    }

protected:
    StrPtr* DoFind(const StrPtr& name) override;
    // Always appends: a name put twice is there twice.
    void DoPut(const StrPtr& name, const StrPtr& value) override;
    // The last entry takes the place of the removed one.
    bool DoRemove(const StrPtr& name) override;
    int DoEntryAt(int i, StrPtr& name, StrPtr& value) override;
    void DoClear() override { used = 0; }

private:
    struct Entry
    {
        StrPtr name;
        StrPtr value;
    };
    static constexpr int kInline = 8;

    // Doubles the room, keeping the entries.
    void Grow();
    // The first entry of the name, or -1.
    int IndexOf(const StrPtr& name) const;

    Entry* entries = inlineEntries;
    int used = 0;
    int capacity = kInline;
    Entry inlineEntries[kInline];
};
