#include "RpcRecvBuffer.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "DebugTrace.h"
#include "MsgRpc.h"
#include "RpcSendBuffer.h"
#include "RpcTransport.h"
#include "Tunables.h"

namespace
{

// The first NUL from p on, or end. Names are short: eight bytes are
// looked at in one step while eight remain (the lowest flagged byte of
// a little-endian word is its first NUL), and no call is made.
const char* FindNul(const char* p, const char* end)
{
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    for (; std::endian::native == std::endian::little && end - p >= 8; p += 8)
    {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (uint64_t zero = (w - ones) & ~w & highs) return p + std::countr_zero(zero) / 8;
    }
    while (p < end && *p)
        ++p;
    return p;
}

unsigned GetLength(const char* at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(at);
    if constexpr (std::endian::native == std::endian::little)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
}
} // namespace

RpcRecvBuffer::~RpcRecvBuffer()
{
    if (lender) lender->Forget(this);
}

void RpcRecvBuffer::EndView()
{
    if (lender) lender->Forget(this);
    lender = nullptr;
    viewing = false;
    view = StrPtr();
    if (adopted.Size()) adopted = StrBuf();
}

void RpcRecvBuffer::Clear()
{
    EndView();
    body.Clear();
    vars.Clear();
    args.Clear();
}

void RpcRecvBuffer::Borrow(RpcTransport* from, const char* at, int n)
{
    lender = from;
    viewing = true;
    view.Set(at, n);
}

void RpcRecvBuffer::Adopt(StrBuf&& memory)
{
    adopted = std::move(memory);
    lender = nullptr;
}

StrBuf& RpcRecvBuffer::Bytes()
{
    if (!viewing) return body;
    body.Set(view.Text(), view.Length());
    const char* from = view.Text();
    const char* to = body.Text();
    int n = view.Length();
    auto follow = [&](StrPtr& s)
    {
        if (s.Text() >= from && s.Text() <= from + n) s.Set(to + (s.Text() - from), s.Length());
    };
    vars.ForEach([&](StrPtr& name, StrPtr& value) { follow(name), follow(value); });
    for (int i = 0; i < args.Count(); ++i)
        follow(*args.At(i));
    EndView();
    return body;
}

void RpcRecvBuffer::Parse(Error& e)
{
    vars.Clear();
    args.Clear();

    const int trace = Tunables::Get(DT_RPC);
    const char* p = Text();
    const char* end = p + Length();

    while (p < end)
    {
        // name NUL, a 4-byte length, the value and its NUL: the length
        // is checked against what is left before anything is read past
        // it, so a length near 4 GB cannot wrap around the body.
        const char* nul = FindNul(p, end);
        size_t left = size_t(end - nul);
        size_t length = 0;
        bool bad = left < 6;
        if (!bad)
        {
            length = GetLength(nul + 1);
            bad = length > left - 6 || nul[5 + length] != 0;
        }
        if (bad) [[unlikely]]
            return ParseFailed(p, nul, end, left < 6 ? 0 : length, trace, e);

        if (nul != p) [[likely]]
            vars.Append(p, int(nul - p), nul + 5, int(length));
        else
            args.Append(StrPtr(nul + 5, int(length)));
        p = nul + 6 + length;
    }
    if (trace >= 3) TraceVars();
}

void RpcRecvBuffer::ParseFailed(const char* p, const char* nul, const char* end, size_t length,
                                int trace, Error& e)
{
    if (trace >= 3)
    {
        long long need = (nul - p) + 6LL + (long long)length;
        long long have = end - p;
        DebugTrace::Printf("Rpc Buffer parse failure %.*s %d!\n", int(nul - p), p,
                           int(need > have ? need - have : 0));
    }
    e.AddId(MsgRpc::NotPartner);
}

void RpcRecvBuffer::TraceVars()
{
    // After the walk, so that "func" is known: the "data" of a ticket
    // must not reach the trace.
    StrPtr* func = vars.Find("func");
    bool maskData = func && *func == "client-SetPassword";
    StrPtr name, value;
    for (int i = 0; vars.EntryAt(i, name, value); ++i)
    {
        int shown;
        const char* text = RpcSendBuffer::TraceValue(name, value, maskData, shown);
        DebugTrace::Printf("RpcRecvBuffer %.*s = %.*s\n", name.Length(), name.Text(), shown, text);
    }
    for (int i = 0; i < args.Count(); ++i)
    {
        int shown;
        const char* text = RpcSendBuffer::TraceValue(StrPtr("", 0), *args.At(i), false, shown);
        DebugTrace::Printf("RpcRecvBuffer  = %.*s\n", shown, text);
    }
}
