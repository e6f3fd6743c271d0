#include "RpcRecvBuffer.h"

#include <cstring>

#include "DebugTrace.h"
#include "MsgRpc.h"
#include "RpcSendBuffer.h"
#include "Tunables.h"

namespace
{

unsigned GetLength(const char* at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(at);
    return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
}
} // namespace

void RpcRecvBuffer::Parse(Error& e)
{
    vars.Clear();
    args.Clear();

    const int trace = Tunables::Get(DT_RPC);
    const char* p = body.Text();
    const char* end = p + body.Length();

    while (p < end)
    {
        const char* nul = static_cast<const char*>(std::memchr(p, 0, size_t(end - p)));
        int nameLength = int((nul ? nul : end) - p);
        // Where the variable would end, counted in 64 bits: a length near
        // 4 GB must not wrap around the body.
        long long left = end - p;
        long long need = nameLength + 1LL + 4 + 1;
        unsigned length = 0;
        bool bad = !nul || need > left;
        if (!bad)
        {
            length = GetLength(nul + 1);
            need += length;
            bad = (length & 0x80000000u) || need > left || nul[5 + length] != 0;
        }
        if (bad)
        {
            if (trace >= 3)
                DebugTrace::Printf("Rpc Buffer parse failure %.*s %d!\n", nameLength, p,
                                   int(need > left ? need - left : 0));
            e.AddId(MsgRpc::NotPartner);
            return;
        }

        StrPtr name(p, nameLength);
        StrPtr value(nul + 5, int(length));
        if (nameLength)
            vars.Put(name, value);
        else
            args.Append(value);
        p = nul + 5 + length + 1;
    }
    if (trace >= 3) TraceVars();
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
