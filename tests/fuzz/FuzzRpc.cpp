// Fuzz target: bytes as a peer would send them, cut into frames and
// parsed into variables. The first byte chooses a plain or a compressed
// stream; the rest is also parsed as one body on its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MemoryTransport.h"
#include "RpcTransport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!size) return 0;
    const bool compressed = data[0] & 1;
    std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Small pieces, so frames straddle the reads.
    RpcTransport rpc(new MemoryTransport(stream, 97));
    Error re, se;
    if (compressed) rpc.StartReceiveCompression(re);
    RpcRecvBuffer in;
    for (int i = 0; i < 64; ++i)
    {
        in.Clear();
        if (rpc.ReceiveMessage(in, re, se) != 1) break;
        in.Parse(re);
        if (re.Test()) break;
        for (int a = 0; a < in.ArgCount(); ++a)
            (void)in.GetArg(a)->Length();
    }

    RpcRecvBuffer body;
    body.Bytes().Set(stream.data(), int(stream.size()));
    Error e;
    body.Parse(e);
    return 0;
}
