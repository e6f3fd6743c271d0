/*
 * Keeps named pointers to objects in an array whose first count slots have been used; slot and
 * object point at each other. Register fills a slot and takes over the object, which is deleted
 * when replaced or with the table. A lookup that finds a name without its object raises the slot's
 * error count, which stays until TakeErrorFlag reads and clears it.
 */
#include "HandleTable.h"

#include "DebugTrace.h"
#include "Error.h"
#include "LastChance.h"
#include "MsgOs.h"
#include "Tunables.h"

HandleTable::~HandleTable()
{
    for (int i = 0; i < count; ++i)
        delete slots[i].object; // detaches itself from the slot
}

HandleSlot* HandleTable::Lookup(const StrPtr& name)
{
    for (int i = 0; i < count; ++i)
        if (slots[i].name == name) return &slots[i];
    return nullptr;
}

LastChance* HandleTable::Register(const StrPtr& name, LastChance* object, Error* e)
{
    if (Tunables::Get(DT_HANDLE) >= 1) DebugTrace::Printf("set handle %s\n", name.Text());

    HandleSlot* slot = nullptr;
    for (int i = 0; i < count && !slot; ++i)
    {
        HandleSlot& s = slots[i];
        // An empty slot can pass to another name only once its error count is 0, so an unread
        // failure stays with its name.
        if (s.name == name || (!s.object && !s.errorFlag)) slot = &s;
    }
    if (!slot)
    {
        if (count == kMaxHandles)
        {
            if (e) e->AddId(MsgOs::TooManyHandles) << name;
            return nullptr;
        }
        slot = &slots[count++];
        slot->errorFlag = 0;
    }

    // The object held so far would otherwise be lost to everybody, and
    // its own destruction later would empty the slot of its successor.
    if (slot->object && slot->object != object) delete slot->object;

    slot->name.Set(name);
    slot->object = object;
    // A null object is allowed: the name is kept, and until the slot is reused asking for it
    // reports DeletedHandle.
    if (object)
    {
        // One slot per object: two would destroy it twice.
        if (object->slot && object->slot != slot) object->slot->object = nullptr;
        object->slot = slot;
    }
    return object;
}

LastChance* HandleTable::ObjectOf(const StrPtr& name, Error* e)
{
    if (Tunables::Get(DT_HANDLE) >= 1) DebugTrace::Printf("get handle %s\n", name.Text());

    HandleSlot* slot = Lookup(name);
    if (!slot)
    {
        if (e) e->AddId(MsgOs::NoSuchHandle) << name;
        return nullptr;
    }
    if (!slot->object)
    {
        if (e) e->AddId(MsgOs::DeletedHandle) << name;
        ++slot->errorFlag;
    }
    return slot->object;
}

int HandleTable::TakeErrorFlag(const StrPtr& name)
{
    HandleSlot* slot = Lookup(name);
    int flag = 0;
    if (slot)
    {
        // An unknown name answers 0, as does a second call with no failed lookup between.
        flag = slot->errorFlag;
        slot->errorFlag = 0;
    }
    if (Tunables::Get(DT_HANDLE) >= 1)
        DebugTrace::Printf("anyError handle %s = %d\n", name.Text(), flag);
    return flag;
}
