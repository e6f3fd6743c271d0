// RpcRecvBuffer: the body of the last message received into it and its
// variables. Parsing copies nothing: names and values point into the
// body and are valid until the buffer is cleared or receives again.
//
// A frame that sits whole in a transport's input is not copied either:
// the buffer views it there, and the transport keeps those bytes in
// place (or hands their memory over) for as long as the view lasts.
#pragma once

#include "Error.h"
#include "StrBuf.h"
#include "StrPtrDict.h"
#include "StrPtrList.h"

class RpcTransport;

class RpcRecvBuffer
{
public:
    RpcRecvBuffer() = default;
    RpcRecvBuffer(const RpcRecvBuffer&) = delete;
    RpcRecvBuffer& operator=(const RpcRecvBuffer&) = delete;
    ~RpcRecvBuffer();

    // Fills the variables and the positional list from the body. A
    // malformed variable stops the walk; those before it stay.
    void Parse(Error& e);

    // The message's bytes, wherever they are.
    const char* Text() const { return viewing ? view.Text() : body.Text(); }
    int Length() const { return viewing ? view.Length() : body.Length(); }
    // The body as bytes of its own, to fill or append to (clear first);
    // a viewed message is copied in and its variables follow it.
    StrBuf& Bytes();
    // Ends the message; a transport's bytes are given back.
    void Clear();

    StrPtrDict& Vars() { return vars; }
    StrPtr* GetVar(const char* name) { return vars.Find(name); }
    int ArgCount() const { return args.Count(); }
    StrPtr* GetArg(int i) const { return args.At(i); }

private:
    friend class RpcTransport;
    bool IsEmpty() const { return !viewing && !body.Length(); }
    // Views n bytes of from's input, which it keeps for this buffer.
    void Borrow(RpcTransport* from, const char* at, int n);
    // The lender's old input memory, the viewed bytes in it: the views
    // stay valid, and the memory goes with the next clear.
    void Adopt(StrBuf&& memory);
    void EndView();

    // Reports a variable that does not fit the body (the walk stops).
    [[gnu::noinline]] static void ParseFailed(const char* p, const char* nul, const char* end,
                                              size_t length, int trace, Error& e);
    // The "rpc" level 3 lines of the variables, secrets masked.
    void TraceVars();

    StrBuf body;
    StrPtr view;
    bool viewing = false;
    RpcTransport* lender = nullptr; // keeps the viewed bytes in place
    StrBuf adopted;                 // or holds them here
    StrPtrDict vars;
    StrPtrList args;
};
