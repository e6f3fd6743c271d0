// NetTransport: one connected byte stream (a TCP socket, a TLS
// connection, the pipes of a started command) that can send, receive,
// wait on both directions at once, close and describe itself. It is a
// KeepAlive, so one transport can serve as the liveness test of another.
//
// Errors go into the Error of the direction that failed; nothing throws.
// A transport is used by one thread at a time.
#pragma once

#include "Error.h"
#include "KeepAlive.h"
#include "StrBuf.h"

// The caller's buffers as SendOrReceive sees them: bytes waiting to be
// sent run from sendStart to sendEnd; input is written from recvEnd up to
// recvLimit. The transport advances sendStart by what it sent and recvEnd
// by what it received.
struct NetIoWindow
{
    char* sendStart = nullptr;
    char* sendEnd = nullptr;
    char* recvEnd = nullptr;
    char* recvLimit = nullptr;
};

class NetTransport : public KeepAlive
{
public:
    ~NetTransport() override;

    // The connection can still deliver data.
    int IsAlive() override = 0;
    // On an accepting side: refuses a peer that speaks the other
    // protocol (plain versus TLS).
    virtual void CheckPeerProtocol(Error&) {}
    virtual void DoHandshake(Error&) {}
    virtual bool IsNetwork() = 0;
    // Address texts; flags as for NetAddressText. The text stays valid
    // until the next call.
    virtual const StrPtr& LocalAddress(int flags) = 0;
    virtual const StrPtr& PeerAddress(int flags) = 0;
    virtual int LocalPort() { return -1; }
    virtual bool IsIPv6() { return false; }
    virtual bool IsAccepted() = 0;
    virtual void Send(const char* bytes, int count, Error& e) = 0;
    // The count received, 0 at end of stream, -1 on failure.
    virtual int Receive(char* buffer, int size, Error& e) = 0;
    virtual void Close() = 0;
    // The object polled while waiting; not owned.
    virtual void SetKeepAlive(KeepAlive* keepAlive) = 0;
    virtual int SendBufferSize() = 0;
    virtual int ReceiveBufferSize() = 0;
    virtual const StrPtr& CipherSuite();
    virtual const StrPtr& PeerFingerprint();
    // Sends from the window, or receives into it, or both: 1 when
    // anything moved, 0 when nothing could.
    virtual int SendOrReceive(NetIoWindow& io, Error& sendError, Error& receiveError);
    // The socket, or -1.
    virtual int Descriptor() { return -1; }
    // Reads without consuming: the count, or -1.
    virtual int Peek(int descriptor, char* buffer, int size);

    // What the first three bytes waiting on the descriptor say, without
    // taking them: 0 fewer than three, 1 a TLS handshake record of
    // version 3.1, 2 anything else.
    int SniffTls(int descriptor);

protected:
    // The empty text of the slots without one.
    static const StrPtr& EmptyText();
};
