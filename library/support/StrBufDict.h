// StrBufDict: a dictionary that keeps its own copies of names and values.
#pragma once

#include "StrDictTable.h"

class StrBufDict : public StrDictTable<StrBuf>
{
public:
    StrBufDict() = default;
    StrBufDict(const StrBufDict& other) : StrBufDict() { *this = other; }
    explicit StrBufDict(StrDict& other) : StrBufDict() { CopyFrom(other); }
    StrBufDict& operator=(const StrBufDict& other);
    ~StrBufDict() override;

    // The value of name to fill in place: the first entry of the name,
    // or a new entry with the name and an empty value.
    StrBuf* FindOrAdd(const StrPtr& name);
};
