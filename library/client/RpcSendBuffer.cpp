#include "RpcSendBuffer.h"

#include "DebugTrace.h"
#include "RpcRecvBuffer.h"
#include "RpcTransport.h"
#include "Tunables.h"

namespace
{
constexpr int kBigValue = 110; // debug output shows longer values as "<big>"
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

void RpcSendBuffer::PutVarSlowly(const StrPtr& name, const StrPtr& value)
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
    // Compared as views: the lengths first, no walk of the names.
    return func == StrPtr("client-Prompt") || func == StrPtr("client-Crypto") ||
           func == StrPtr("client-SetPassword");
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
