// RpcSendBuffer: the body of the outgoing message under construction,
// one per connection and reused for every message. A variable is
// name, NUL, its value's length (4 bytes, least significant first),
// the value and a NUL; the length is written back once the value is
// complete, so content can be read straight into the buffer.
#pragma once

#include <cstring>

#include "StrBuf.h"

class RpcRecvBuffer;
class RpcTransport;

// While attached to a transport (RpcTransport::Attach) a message is
// built in the free room of the transport's send queue, behind the room
// for its header, and goes out from there with no copy; it moves to the
// buffer's own memory when it outgrows the room, when a value is
// streamed into it, or when anything else is about to write to the queue.
class RpcSendBuffer
{
public:
    RpcSendBuffer() = default;
    RpcSendBuffer(const RpcSendBuffer&) = delete;
    RpcSendBuffer& operator=(const RpcSendBuffer&) = delete;
    ~RpcSendBuffer();

    // Closes an open value first. An empty name is a positional argument.
    void PutVar(const StrPtr& name, const StrPtr& value);
    void PutVar(const char* name, const StrPtr& value) { PutVar(StrPtr(name), value); }

    // Opens a value: the caller appends its bytes to the buffer returned
    // (or through AppendRaw) until the next variable or EndVar closes it.
    StrBuf& BeginVar(const char* name);
    void EndVar()
    {
        if (openOffset) CloseOpenValue();
    }
    void AppendRaw(const char* bytes, int count)
    {
        MoveToOwn();
        body.Append(bytes, count);
    }

    // Every named variable of a received message but "func" and "data".
    void CopyVars(RpcRecvBuffer& received);
    // Variables already encoded (the protocol variables of a service).
    void AppendEncoded(const StrPtr& bytes)
    {
        EndVar();
        if (char* at = Grow(bytes.Length())) std::memcpy(at, bytes.Text(), size_t(bytes.Length()));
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

    // Length 0 and no open value; the capacity stays (and so does the
    // queue's room lent to it).
    void Clear()
    {
        body.Clear();
        if (inRoom)
            end = start;
        else
            start = end = limit = nullptr;
        openOffset = 0;
    }

    bool IsOpen() const { return openOffset != 0; }
    // The body so far, wherever it is built.
    StrPtr Bytes() const { return start ? StrPtr(start, int(end - start)) : StrPtr(body); }
    int Length() const { return start ? int(end - start) : body.Length(); }

private:
    friend class RpcTransport;
    // Room for n more bytes at the end of the body; null when it cannot
    // grow so far.
    char* Grow(int n)
    {
        if (n >= 0 && limit - end >= n)
        {
            char* at = end;
            end += n;
            return at;
        }
        return GrowSlowly(n);
    }
    // A new message first asks the transport for its queue's room; one
    // that outgrows it moves to the own memory, which grows.
    char* GrowSlowly(int n);
    // The bytes move to the own memory, whose length is then up to date.
    void MoveToOwn();
    // Writes the open value's length and its closing NUL.
    void CloseOpenValue();

    // The body is built from start to end, in the queue's room (inRoom)
    // or in the own memory, and may grow there up to limit; while start
    // is null the own memory's length is the body's.
    StrBuf body;
    char* start = nullptr;
    char* end = nullptr;
    char* limit = nullptr;
    bool inRoom = false;
    RpcTransport* queue = nullptr; // attached to
    // Where the open value begins; 0 when none is open (a value never
    // begins at 0: its name's NUL and length come first).
    int openOffset = 0;
    bool maskSecrets = false;
    int trace = 0; // the debug level of the message being built
};
