// NetTcpTransport: one connected TCP socket, kept non-blocking. It waits
// on reading and writing at once, so a peer sending a large reply never
// blocks a client that is still sending; while it waits it asks the
// keep-alive object every 500 ms (that is how a cancel arrives) and
// enforces "net.maxwait". Owns its socket; one thread uses it.
#pragma once

#include <poll.h>

#include "NetPortParser.h"
#include "NetTransport.h"

class NetTcpTransport : public NetTransport
{
public:
    // Takes ownership of the socket; accepted tells which end this is.
    NetTcpTransport(int socket, bool accepted);
    ~NetTcpTransport() override;

    int IsAlive() override;
    void CheckPeerProtocol(Error& e) override;
    bool IsNetwork() override { return true; }
    const StrPtr& LocalAddress(int flags) override;
    const StrPtr& PeerAddress(int flags) override;
    int LocalPort() override;
    bool IsIPv6() override;
    bool IsAccepted() override { return accepted; }
    void Send(const char* bytes, int count, Error& e) override;
    int Receive(char* buffer, int size, Error& e) override;
    void Close() override;
    void SetKeepAlive(KeepAlive* k) override { keepAlive = k; }
    int SendBufferSize() override;
    int ReceiveBufferSize() override;
    int SendOrReceive(NetIoWindow& io, Error& sendError, Error& receiveError) override;
    int Descriptor() override { return sock; }
    int Peek(int descriptor, char* buffer, int size) override;

    void SetPortParser(const NetPortParser& p) { parser = p; }
    const NetPortParser& GetPortParser() const { return parser; }
    // 1 when the last successful operation was a read.
    int LastRead() const { return lastRead; }

    // How long a close waits for the peer after a read, at most.
    static constexpr int kCloseWaitMs = 1000;

protected:
    // "-> " on an accepted transport's debug lines, "<- " otherwise.
    const char* Side() const { return accepted ? "->" : "<-"; }
    // The wait on one socket: -1 failure, 0 timeout (both flags cleared),
    // 1 the flags say which directions are ready. A negative timeout
    // waits without limit.
    int Wait(bool& readable, bool& writable, int timeoutMs);
    // A 1-byte look without waiting: true when data is there.
    bool DataWaiting();
    void ApplyKeepAlive();
    // What a close does before the socket goes: after a read, a bounded
    // wait for the peer to close first.
    void AwaitPeerClose();

    int sock;
    KeepAlive* keepAlive = nullptr;
    int lastRead = 0;
    pollfd waitRecord{};
    bool accepted;
    StrBuf localText;
    StrBuf peerText;
    NetPortParser parser;
};
