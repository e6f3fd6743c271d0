/*
 * Supplies what a transport gets when it does not override: empty cipher and fingerprint texts, a
 * Peek that fails, and a SendOrReceive built from the transport's own Send and Receive. SniffTls
 * classifies a peer's first bytes through the derived class's Peek.
 */
#include "NetTransport.h"

#include "DebugTrace.h"
#include "Tunables.h"

NetTransport::~NetTransport() = default;

const StrPtr& NetTransport::EmptyText()
{
    static const StrPtr empty("", 0);
    return empty;
}

const StrPtr& NetTransport::CipherSuite()
{
    return EmptyText();
}

const StrPtr& NetTransport::PeerFingerprint()
{
    return EmptyText();
}

int NetTransport::Peek(int, char*, int)
{
    return -1;
}

// For transports without a wait of their own: one blocking direction at
// a time, sending first.
int NetTransport::SendOrReceive(NetIoWindow& io, Error& sendError, Error& receiveError)
{
    if (io.sendEnd > io.sendStart && sendError.GetSeverity() < E_WARN)
    {
        Send(io.sendStart, int(io.sendEnd - io.sendStart), sendError);
        if (sendError.GetSeverity() >= E_WARN) return 0;
        // Send returns no count, so the absence of an error is taken to mean that everything went.
        io.sendStart = io.sendEnd;
        return 1;
    }
    if (io.recvLimit > io.recvEnd && receiveError.GetSeverity() < E_WARN)
    {
        // End of stream and failure both lead to the 0 below; only receiveError tells them apart.
        int n = Receive(io.recvEnd, int(io.recvLimit - io.recvEnd), receiveError);
        if (n > 0)
        {
            io.recvEnd += n;
            return 1;
        }
    }
    return 0;
}

int NetTransport::SniffTls(int descriptor)
{
    unsigned char head[3];
    int n = Peek(descriptor, reinterpret_cast<char*>(head), 3);
    // The default Peek's -1 lands here too, so such a transport reports 0.
    if (n < 3)
    {
        if (Tunables::Get(DT_SSL) >= 1) DebugTrace::Printf("Peek return %d bytes.\n", n);
        return 0;
    }
    if (head[0] == 0x16 && head[1] == 0x03 && head[2] == 0x01) return 1;
    if (Tunables::Get(DT_SSL) >= 1) DebugTrace::Printf("Peek signature not SSL.\n");
    return 2;
}
