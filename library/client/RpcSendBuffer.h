// RpcSendBuffer: the body of the outgoing message under construction,
// one per connection and reused for every message. A variable is
// name, NUL, its value's length (4 bytes, least significant first),
// the value and a NUL; the length is written back once the value is
// complete, so content can be read straight into the buffer.
#pragma once

#include <cstdint>
#include <cstring>

#include "StrBuf.h"
#include "Tunables.h"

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
    // Inline for the usual variable (room enough where the message is
    // built, no value open, no trace): a name known at compile time is
    // copied in a move or two.
    void PutVar(const StrPtr& name, const StrPtr& value)
    {
        // Read once: the stores below could alias the views.
        const char* const nameText = name.Text();
        const char* const valueText = value.Text();
        const int nameLength = name.Length(), valueLength = value.Length();
        const long long need = 6LL + nameLength + valueLength;
        if (!start || openOffset || need > limit - end) [[unlikely]]
            return PutVarSlowly(name, value);
        // The trace level is read once per message, at its first variable.
        if (end == start) trace = Tunables::Get(DT_RPC);
        if (trace >= 3) [[unlikely]]
            return PutVarSlowly(name, value);
        char* at = end;
        end += need;
        CopyBytes(at, nameText, size_t(nameLength));
        at += nameLength;
        *at++ = 0;
        PutLength(at, unsigned(valueLength));
        at += 4;
        CopyBytes(at, valueText, size_t(valueLength));
        at[valueLength] = 0;
    }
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
    void PutVarSlowly(const StrPtr& name, const StrPtr& value);

    // Names and the values of small messages are a few bytes long, where
    // a call to memcpy costs more than the copy: up to 16 bytes are
    // copied inline, in two overlapping moves of the n bytes.
    static void CopyBytes(char* to, const char* from, size_t n)
    {
        if (n > 16)
        {
            std::memcpy(to, from, n);
            return;
        }
        if (n >= 8)
        {
            uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        }
        else if (n >= 4)
        {
            uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        }
        else
            for (size_t i = 0; i < n; ++i)
                to[i] = from[i];
    }
    // A value's length, least significant byte first.
    static void PutLength(char* at, unsigned v)
    {
        at[0] = char(v & 0xFF);
        at[1] = char((v >> 8) & 0xFF);
        at[2] = char((v >> 16) & 0xFF);
        at[3] = char((v >> 24) & 0xFF);
    }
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
