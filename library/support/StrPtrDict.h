// StrPtrDict: a dictionary of views. It copies nothing: the caller keeps
// the bytes of every name and value alive while the dictionary is used.
// The puts that compose their own text (PutInt, PutAt, PutAt2) would
// leave views of a temporary: use a StrBufDict for those.
#pragma once

#include "StrDictTable.h"

class StrPtrDict : public StrDictTable<StrPtr>
{
public:
    StrPtrDict() = default;
    ~StrPtrDict() override;
};
