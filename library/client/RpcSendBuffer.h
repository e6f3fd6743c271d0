// RpcSendBuffer: the body of the outgoing message under construction,
// one per connection and reused for every message. A variable is
// name, NUL, its value's length (4 bytes, least significant first),
// the value and a NUL; the length is written back once the value is
// complete, so content can be read straight into the buffer.
#pragma once

#include "StrBuf.h"

class RpcRecvBuffer;

class RpcSendBuffer
{
public:
    // Closes an open value first. An empty name is a positional argument.
    void PutVar(const StrPtr& name, const StrPtr& value);
    void PutVar(const char* name, const StrPtr& value) { PutVar(StrPtr(name), value); }

    // Opens a value: the caller appends its bytes to the buffer returned
    // (or through AppendRaw) until the next variable or EndVar closes it.
    StrBuf& BeginVar(const char* name);
    void EndVar();
    void AppendRaw(const char* bytes, int count) { body.Append(bytes, count); }

    // Every named variable of a received message but "func" and "data".
    void CopyVars(RpcRecvBuffer& received);
    // Variables already encoded (the protocol variables of a service).
    void AppendEncoded(const StrPtr& bytes)
    {
        EndVar();
        body.Append(&bytes);
    }

    // The debug trace never shows secrets: the values of the names that
    // always carry one, and while masking is on (a reply to a request
    // that asks for a password or a ticket is being built) "data" too.
    void SetMaskSecrets(bool on) { maskSecrets = on; }
    bool MasksSecrets() const { return maskSecrets; }
    static bool IsSecretName(const StrPtr& name);
    // The requests whose replies, or whose own "data", carry secrets.
    static bool RequestCarriesSecrets(const StrPtr& func);
    // What the trace prints for a value.
    static const char* TraceValue(const StrPtr& name, const StrPtr& value, bool maskData,
                                  int& length);

    // Length 0 and no open value; the capacity stays.
    void Clear()
    {
        body.Clear();
        openOffset = 0;
    }

    bool IsOpen() const { return openOffset != 0; }
    const StrBuf& Bytes() const { return body; }
    int Length() const { return body.Length(); }

private:
    StrBuf body;
    // Where the open value begins; 0 when none is open (a value never
    // begins at 0: its name's NUL and length come first).
    int openOffset = 0;
    bool maskSecrets = false;
    int trace = 0; // the debug level of the message being built
};
