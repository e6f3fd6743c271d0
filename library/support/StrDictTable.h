// StrDictTable: the entry table of StrBufDict (S = StrBuf, owned copies).
//
// Entries are made once and kept until the dictionary goes: a clear
// only forgets them, and later puts reuse them and their buffers, so a
// dictionary refilled for every message allocates only when it grows.
#pragma once

#include <cstring>

#include "StrDict.h"
#include "VarArray.h"

template <class S> class StrDictTable : public StrDict
{
public:
    StrDictTable() = default;
    StrDictTable(const StrDictTable&) = delete;
    StrDictTable& operator=(const StrDictTable&) = delete;
    ~StrDictTable() override
    {
        for (int i = 0; i < allocated; ++i)
            delete At(i);
    }

    int Count() const { return used; }

    // Every entry's name and value, to change in place.
    template <class F> void ForEach(F f)
    {
        for (int i = 0; i < used; ++i)
            f(At(i)->name, At(i)->value);
    }

    // What a put does, without the virtual call: a parser filling the
    // dictionary once per message takes this.
    void Append(const StrPtr& name, const StrPtr& value)
    {
        Entry* e = Next();
        Assign(e->name, name);
        Assign(e->value, value);
    }

protected:
    struct Entry
    {
        S name;
        S value;
    };

    Entry* At(int i) const { return static_cast<Entry*>(entries.At(i)); }

    static bool Same(const StrPtr& a, const StrPtr& b)
    {
        return a.Length() == b.Length() &&
               (!a.Length() || !std::memcmp(a.Text(), b.Text(), a.Length()));
    }

    static void Assign(StrBuf& to, const StrPtr& from)
    {
        if (from.Length())
            to.Set(from);
        else
            to.Clear();
    }

    // The entry at index used, made when none is left over.
    Entry* Next()
    {
        if (used == allocated)
        {
            entries.Put(new Entry);
            ++allocated;
        }
        return static_cast<Entry*>(entries.Elems()[used++]);
    }

    Entry* Lookup(const StrPtr& name) const
    {
        for (int i = 0; i < used; ++i)
            if (Same(At(i)->name, name)) return At(i);
        return nullptr;
    }

    StrPtr* DoFind(const StrPtr& name) override
    {
        Entry* e = Lookup(name);
        return e ? &e->value : nullptr;
    }

    // Always appends: a name put twice is there twice.
    void DoPut(const StrPtr& name, const StrPtr& value) override { Append(name, value); }

    // The last entry takes the place of the removed one.
    bool DoRemove(const StrPtr& name) override
    {
        for (int i = 0; i < used; ++i)
        {
            if (Same(At(i)->name, name))
            {
                entries.Exchange(i, used - 1);
                --used;
                return true;
            }
        }
        return false;
    }

    int DoEntryAt(int i, StrPtr& name, StrPtr& value) override
    {
        if (i < 0 || i >= used) return 0;
        name.Set(At(i)->name);
        value.Set(At(i)->value);
        return 1;
    }

    void DoClear() override { used = 0; }

    VarArray entries;
    int allocated = 0; // entries ever made
    int used = 0;      // the first ones of entries
};
