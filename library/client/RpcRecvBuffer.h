// RpcRecvBuffer: the body of the last message received into it and its
// variables. Parsing copies nothing: names and values point into the
// body and are valid until the next message is received here.
#pragma once

#include "Error.h"
#include "StrBuf.h"
#include "StrPtrDict.h"
#include "StrPtrList.h"

class RpcRecvBuffer
{
public:
    // Fills the variables and the positional list from the body. A
    // malformed variable stops the walk; those before it stay.
    void Parse(Error& e);

    // The body; the receiver appends to it, so clear it first.
    StrBuf& Bytes() { return body; }
    void Clear()
    {
        body.Clear();
        vars.Clear();
        args.Clear();
    }

    StrPtrDict& Vars() { return vars; }
    StrPtr* GetVar(const char* name) { return vars.Find(name); }
    int ArgCount() const { return args.Count(); }
    StrPtr* GetArg(int i) const { return args.At(i); }

private:
    // The "rpc" level 3 lines of the variables, secrets masked.
    void TraceVars();

    StrBuf body;
    StrPtrDict vars;
    StrPtrList args;
};
