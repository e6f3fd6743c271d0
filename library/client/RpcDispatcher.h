// RpcDispatcher: the handler tables a connection looks the peer's
// functions up in. A table is a static array of rows ended by a row
// whose name is null; the dispatcher keeps pointers to the tables and
// owns none of them. Tables added later are searched first.
#pragma once

#include <string_view>
#include <unordered_map>

#include "StrPtr.h"
#include "VarArray.h"

class Error;
class Rpc;

// A handler runs one received message; what goes wrong goes into e.
using RpcHandler = void (*)(Rpc& rpc, Error& e);

struct RpcFunctionEntry
{
    const char* name;   // null ends the table
    RpcHandler handler; // null: the row names a function not served here
};

class RpcDispatcher
{
public:
    void Add(const RpcFunctionEntry* table);

    // The first row of that name, newest table first; rows without a
    // handler are passed over. Null when none.
    const RpcFunctionEntry* Find(const StrPtr& name) const;
    const RpcFunctionEntry* Find(const char* name) const { return Find(StrPtr(name)); }

private:
    VarArray tables;
    // Each served name's row as the tables' order decides it, made again
    // by Add: a look-up hashes the name once instead of comparing it with
    // every row (all the client's functions begin alike).
    std::unordered_map<std::string_view, const RpcFunctionEntry*> rows;
};
