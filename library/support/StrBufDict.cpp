/*
 * Copies a dictionary by refilling this one's kept entries, and hands out values to fill in place.
 */
#include "StrBufDict.h"

StrBufDict::~StrBufDict() = default;

StrBufDict& StrBufDict::operator=(const StrBufDict& other)
{
    if (this == &other) return *this;
    DoClear();
    for (int i = 0; i < other.used; ++i)
        DoPut(other.At(i)->name, other.At(i)->value);
    return *this;
}

StrBuf* StrBufDict::FindOrAdd(const StrPtr& name)
{
    if (Entry* e = Lookup(name)) return &e->value;
    Entry* e = Next();
    Assign(e->name, name);
    // A reused entry still holds its old value.
    e->value.Clear();
    return &e->value;
}
