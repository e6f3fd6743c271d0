#include "RpcDispatcher.h"

const RpcFunctionEntry* RpcDispatcher::Find(const StrPtr& name) const
{
    const char first = name.Length() ? name.Text()[0] : '\0';
    for (int t = tables.Count() - 1; t >= 0; --t)
        for (const RpcFunctionEntry* row = static_cast<const RpcFunctionEntry*>(tables.At(t));
             row->name; ++row)
            // The first letters first, then one pass over the row's name
            // (no length taken of it).
            if (row->handler && row->name[0] == first && name == row->name) return row;
    return nullptr;
}
