// NetTcpEndPoint: a TCP port. It resolves its parser's host and port,
// opens a socket of the preferred family, connects it or binds and
// listens, and hands each connected socket to a new NetTcpTransport.
// One thread uses an endpoint.
#pragma once

#include <sys/socket.h>

#include "NetEndPoint.h"

class AddrInfoQuery;

class NetTcpEndPoint : public NetEndPoint
{
public:
    // What a socket is opened for.
    enum Mode
    {
        kListen = 0,
        kBindTest = 1,
        kConnect = 2,
    };

    // Starting the socket library cannot fail here; e is for the kinds
    // of host where it can.
    explicit NetTcpEndPoint(Error& e);
    ~NetTcpEndPoint() override;

    const StrPtr& Address(int flags) override;
    const StrPtr& Host() override { return parser.Host(); }
    const StrPtr& PrintableHost() override;
    bool IsListening() override { return listener; }
    void Listen(Error& e) override;
    int ListenCheck(Error& e) override;
    bool PortDiffers(const StrPtr& other) override;
    void Unlisten() override;
    NetTransport* Connect(Error& e) override;
    NetTransport* Accept(Error& e) override;
    bool IsPipe() override { return false; }
    int Descriptor() override { return sock; }
    void MoreSocketOptions(int, bool) override {}

protected:
    // "-> " on a listening endpoint's debug lines, "<- " otherwise.
    const char* Side() const { return listener ? "->" : "<-"; }
    // The socket, or -1 with the error set.
    int OpenSocket(int mode, Error& e);
    // The lookup with its retries; false with the error set.
    bool Resolve(int mode, const StrPtr& host, const StrPtr& port, AddrInfoQuery& query, Error& e);
    // The next connection on the listening socket, or -1 (errno says why).
    int AcceptSocket();
    // Socket, options, bind or connect on one address; -1 on failure.
    int TryAddress(int mode, const struct addrinfo* a, Error& e);
    // connect(2) without blocking, waiting in slices that ask the
    // keep-alive object and watch net.maxwait; 0, or -1 with errno set
    // (ECANCELED, ETIMEDOUT or the connect's own).
    int ConnectWaiting(int s, const struct sockaddr* to, unsigned length);
    static constexpr int kConnectPollMs = 100;

    int sock = -1;
    StrBuf addressText;
    StrBuf hostText;
    bool listener = false;
};
