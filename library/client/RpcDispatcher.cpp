#include "RpcDispatcher.h"

#include <cstring>

const RpcFunctionEntry* RpcDispatcher::Find(const StrPtr& name) const
{
    for (int t = tables.Count() - 1; t >= 0; --t)
        for (const RpcFunctionEntry* row = static_cast<const RpcFunctionEntry*>(tables.At(t));
             row->name; ++row)
            if (row->handler && std::strlen(row->name) == size_t(name.Length()) &&
                !std::memcmp(row->name, name.Text(), size_t(name.Length())))
                return row;
    return nullptr;
}
