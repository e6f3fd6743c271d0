#include "RpcSendBuffer.h"

#include <cstdint>

#include "DebugTrace.h"
#include "RpcRecvBuffer.h"
#include "RpcTransport.h"
#include "Tunables.h"

namespace
{
constexpr int kBigValue = 110; // debug output shows longer values as "<big>"

// Names and the values of small messages are a few bytes long, where a
// call to memcpy costs more than the copy: up to 16 bytes are copied
// inline, in two overlapping moves that read and write only the n bytes.
inline void CopyBytes(char* to, const char* from, size_t n)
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

void PutLength(char* at, unsigned v)
{
    at[0] = char(v & 0xFF);
    at[1] = char((v >> 8) & 0xFF);
    at[2] = char((v >> 16) & 0xFF);
    at[3] = char((v >> 24) & 0xFF);
}
} // namespace

RpcSendBuffer::~RpcSendBuffer()
{
    if (queue) queue->Detach();
}

char* RpcSendBuffer::GrowSlowly(int n)
{
    if (!start && !body.Length() && queue && n >= 0)
    {
        int capacity = 0;
        if (char* room = queue->SendQueueRoom(capacity))
        {
            start = end = room;
            limit = room + capacity;
            inRoom = true;
            if (limit - end >= n) return Grow(n);
        }
    }
    MoveToOwn();
    char* at = body.Alloc(n);
    if (!at) return nullptr;
    // Room for the terminator is kept: the own memory reads as text.
    start = body.Text();
    end = start + body.Length();
    limit = start + body.Size() - 1;
    return at;
}

void RpcSendBuffer::MoveToOwn()
{
    if (!start) return;
    if (inRoom)
    {
        body.Clear();
        body.Append(start, int(end - start));
    }
    else
        body.SetLength(int(end - start));
    start = end = limit = nullptr;
    inRoom = false;
}

void RpcSendBuffer::PutVar(const StrPtr& name, const StrPtr& value)
{
    if (openOffset) CloseOpenValue();
    // The trace level is read once per message, at its first variable.
    if (!Length()) trace = Tunables::Get(DT_RPC);
    if (trace >= 3)
    {
        int shown;
        const char* text = TraceValue(name, value, maskSecrets, shown);
        DebugTrace::Printf("RpcSendBuffer %.*s = %.*s\n", name.Length(), name.Text(), shown, text);
    }

    char* at = Grow(name.Length() + 1 + 4 + value.Length() + 1);
    if (!at) return;
    CopyBytes(at, name.Text(), size_t(name.Length()));
    at += name.Length();
    *at++ = 0;
    PutLength(at, unsigned(value.Length()));
    at += 4;
    CopyBytes(at, value.Text(), size_t(value.Length()));
    at[value.Length()] = 0;
}

StrBuf& RpcSendBuffer::BeginVar(const char* name)
{
    EndVar();
    if (!Length()) trace = Tunables::Get(DT_RPC);
    // The caller grows the value in place: it is built in the own memory.
    MoveToOwn();
    body.Append(name, int(std::strlen(name)) + 1); // with its NUL
    body.Append("\0\0\0\0", 4);
    openOffset = body.Length();
    return body;
}

void RpcSendBuffer::CloseOpenValue()
{
    // An open value is always in the own memory (BeginVar moved it there).
    MoveToOwn();
    PutLength(body.Text() + openOffset - 4, unsigned(body.Length() - openOffset));
    body.Append("", 1); // the closing NUL, not counted
    openOffset = 0;
}

bool RpcSendBuffer::IsSecretName(const StrPtr& name)
{
    static const char* const names[] = {"token", "token2", "password", "passwd", "ticket", nullptr};
    for (const char* const* n = names; *n; ++n)
        if (name == *n) return true;
    return false;
}

bool RpcSendBuffer::RequestCarriesSecrets(const StrPtr& func)
{
    return func == "client-Prompt" || func == "client-Crypto" || func == "client-SetPassword";
}

const char* RpcSendBuffer::TraceValue(const StrPtr& name, const StrPtr& value, bool maskData,
                                      int& length)
{
    static const char masked[] = "<masked>";
    if (value.Length() && (IsSecretName(name) || (maskData && name == "data")))
    {
        length = int(sizeof masked) - 1;
        return masked;
    }
    if (value.Length() >= kBigValue)
    {
        length = 5;
        return "<big>";
    }
    length = value.Length();
    return value.Text();
}

void RpcSendBuffer::CopyVars(RpcRecvBuffer& received)
{
    StrPtr name, value;
    for (int i = 0; received.Vars().EntryAt(i, name, value); ++i)
        if (name != "func" && name != "data") PutVar(name, value);
}
