/*
 * Finds catalog messages inside an Error: one id is compared first, then all ids of an error, then
 * a network error's argument.
 */
#include "QxServerMessages.h"

#include "Error.h"
#include "MsgOs.h"
#include "StrDict.h"

namespace qxmsg
{
bool Is(const MessageId* id, int subsystem, int number)
{
    return id && id->Subsystem() == subsystem && id->SubCode() == number;
}

bool Carries(const Error& e, int subsystem, int number)
{
    for (int i = 0; i < e.IdCount(); ++i)
        if (Is(e.IdAt(i), subsystem, number)) return true;
    return false;
}

bool IsConnectionReset(const Error& e)
{
    if (!Carries(e, MsgOs::subsystem, MsgOs::Net.SubCode())) return false;
    // Either the dictionary or its entry may be missing; both give false.
    StrDict* args = e.GetDict();
    StrPtr* name = args ? args->Find("errmsg") : nullptr;
    return name && *name == StrPtr("WSAECONNRESET");
}
} // namespace qxmsg
