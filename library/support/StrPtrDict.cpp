#include "StrPtrDict.h"

#include <cstdint>
#include <cstring>

StrPtrDict::~StrPtrDict()
{
    if (entries != inlineEntries) delete[] entries;
}

void StrPtrDict::Grow()
{
    Entry* grown = new Entry[size_t(capacity) * 2];
    for (int i = 0; i < used; ++i)
        grown[i] = entries[i];
    if (entries != inlineEntries) delete[] entries;
    entries = grown;
    capacity *= 2;
}

namespace
{
// A message's names are short and many share a length ("data", "func",
// "path", "type"): their first four bytes are compared in one step, and
// memcmp is called only for the rest of a longer name.
bool SameBytes(const char* a, const char* b, int n)
{
    if (n < 4)
    {
        for (int i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    uint32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return x == y && (n == 4 || !std::memcmp(a + 4, b + 4, size_t(n - 4)));
}
} // namespace

int StrPtrDict::IndexOf(const StrPtr& name) const
{
    const int n = name.Length();
    const char* text = name.Text();
    for (int i = 0; i < used; ++i)
    {
        const StrPtr& e = entries[i].name;
        if (e.Length() == n && SameBytes(e.Text(), text, n)) return i;
    }
    return -1;
}

StrPtr* StrPtrDict::DoFind(const StrPtr& name)
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : &entries[i].value;
}

void StrPtrDict::DoPut(const StrPtr& name, const StrPtr& value)
{
    // An empty text is never null: callers read values as C strings.
    Append(name.Length() ? name : StrPtr("", 0), value.Length() ? value : StrPtr("", 0));
}

bool StrPtrDict::DoRemove(const StrPtr& name)
{
    int i = IndexOf(name);
    if (i < 0) return false;
    entries[i] = entries[--used];
    return true;
}

int StrPtrDict::DoEntryAt(int i, StrPtr& name, StrPtr& value)
{
    if (i < 0 || i >= used) return 0;
    name = entries[i].name;
    value = entries[i].value;
    return 1;
}
