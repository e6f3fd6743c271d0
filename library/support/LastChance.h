// LastChance: the base of objects that a connection keeps under a
// handle name from one request of a command to the next (an open file,
// a merge, a reconcile). Registered in a HandleTable, the object is
// owned by the table; whatever is left at the end of the command is
// destroyed with the table, its last chance to finish or clean up.
#pragma once

struct HandleSlot;

class LastChance
{
public:
    LastChance() = default;
    LastChance(const LastChance&) = delete;
    LastChance& operator=(const LastChance&) = delete;
    // When registered, leaves the error flag in the slot for the closing
    // request and empties the slot's object.
    virtual ~LastChance();

    // Set by the owner when one of the object's operations failed.
    void SetError(int flag = 1) { errorFlag |= flag; }
    int GetError() const { return errorFlag; }
    bool IsRegistered() const { return slot != nullptr; }

private:
    friend class HandleTable;

    HandleSlot* slot = nullptr;
    int errorFlag = 0;
};
