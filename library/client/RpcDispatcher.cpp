/*
 * Indexes the handler tables by name in one hash map, the only thing look-ups read.
 */
#include "RpcDispatcher.h"

void RpcDispatcher::Add(const RpcFunctionEntry* table)
{
    tables.Put(const_cast<RpcFunctionEntry*>(table));
    // Rebuilt from the newest table back: emplace keeps a name's first row, so adding alone could
    // not override.
    rows.clear();
    for (int t = tables.Count() - 1; t >= 0; --t)
        for (const RpcFunctionEntry* row = static_cast<const RpcFunctionEntry*>(tables.At(t));
             row->name; ++row)
            if (row->handler) rows.emplace(row->name, row); // the first stays
}

const RpcFunctionEntry* RpcDispatcher::Find(const StrPtr& name) const
{
    auto found = rows.find(std::string_view(name.Text(), size_t(name.Length())));
    return found == rows.end() ? nullptr : found->second;
}
