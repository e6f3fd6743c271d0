// HandleTable: the objects of one command that live from request to
// request, at most ten, each under the handle name the server gave it.
// A failure recorded on an object stays in its slot after the object is
// gone, until the closing request takes it. Names compare exactly.
#pragma once

#include "StrBuf.h"

class Error;
class LastChance;

// One slot: free for reuse when it holds no object and no error flag.
struct HandleSlot
{
    StrBuf name;
    int errorFlag = 0;
    LastChance* object = nullptr; // owned
};

class HandleTable
{
public:
    static constexpr int kMaxHandles = 10;

    HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;
    // Destroys every object still registered.
    ~HandleTable();

    // Takes the object under the name: into the first slot that has the
    // name or is free, else a new one. An object already held under the
    // name is destroyed first, its error flag kept in the slot. Returns
    // the object, or null with "too many handles" in e; then the caller
    // still owns it.
    LastChance* Register(const StrPtr& name, LastChance* object, Error* e);
    // The object under the name. A slot whose object was destroyed
    // already counts one more failure in its flag.
    LastChance* ObjectOf(const StrPtr& name, Error* e);
    // The slot's accumulated error flag, cleared; 0 without a slot.
    int TakeErrorFlag(const StrPtr& name);

    int Count() const { return count; }

private:
    HandleSlot* Lookup(const StrPtr& name);

    int count = 0;
    HandleSlot slots[kMaxHandles];
};
