/*
 * Puts TLS transports on the sockets of the TCP endpoint. The credentials object is made on first
 * demand and filled by Listen before the port opens; Accept then passes it to the process-wide
 * server context and to each new transport. Neither Connect nor Accept shakes hands: that waits
 * until the transport is first used.
 */
#include "NetSslEndPoint.h"

#include "DebugTrace.h"
#include "HostErrors.h"
#include "MsgRpc.h"
#include "NetErrors.h"
#include "NetSslLibrary.h"
#include "NetSslTransport.h"
#include "Tunables.h"

NetSslEndPoint::NetSslEndPoint(Error& e) : NetTcpEndPoint(e) {}

NetSslEndPoint::~NetSslEndPoint() = default;

NetSslCredentials& NetSslEndPoint::Credentials()
{
    if (!credentials) credentials = std::make_unique<NetSslCredentials>();
    return *credentials;
}

void NetSslEndPoint::CertificateExpiration(StrBuf& out)
{
    out.Clear();
    if (credentials) credentials->GetExpiration(out);
}

void NetSslEndPoint::Fingerprint(StrBuf& out)
{
    out.Clear();
    if (credentials) out.Set(credentials->GetFingerprint());
}

void NetSslEndPoint::Listen(Error& e)
{
    NetSslCredentials& c = Credentials();
    // A key already held is kept and not read again. Reading comes before the TCP listen, so bad
    // credentials leave the port unopened.
    if (!c.Key())
    {
        c.ReadCredentials(e);
        if (e.GetSeverity() >= E_WARN) return;
    }
    NetTcpEndPoint::Listen(e);
}

int NetSslEndPoint::ListenCheck(Error& e)
{
    e.AddId(MsgRpc::SslBadOperation) << parser.PortText();
    return -1;
}

NetTransport* NetSslEndPoint::Connect(Error& e)
{
    int s = OpenSocket(kConnect, e);
    if (s < 0)
    {
        if (Tunables::Get(DT_SSL) >= 1)
            DebugTrace::Printf("%s NetSslEndpoint::Connect In fail error code.\n", Side());
        return nullptr;
    }
    if (Tunables::Get(DT_SSL) >= 4)
        DebugTrace::Printf("%s NetSslEndpoint setup connect socket on %d\n", Side(), s);
    auto* t = new NetSslTransport(s, false);
    t->SetPortParser(parser);
    // Returned even when the library cannot be used: the error says so,
    // and the connection deletes the transport.
    NetSslLibrary::ClientContext(parser.PortText(), e);
    return t;
}

NetTransport* NetSslEndPoint::Accept(Error& e)
{
    if (Tunables::Get(DT_SSL) >= 4)
        DebugTrace::Printf("%s NetSslEndpoint accept on %d\n", Side(), sock);
    int s = AcceptSocket();
    if (s < 0)
    {
        NetErrors::SetFromErrno(errno);
        e.AddSocketError("accept", StrPtr("socket"));
        if (Tunables::Get(DT_SSL) >= 1)
            DebugTrace::Printf("NetSslEndpoint::Accept In fail error code.\n");
        e.AddId(MsgRpc::SslAccept) << parser.PortText();
        return nullptr;
    }
    auto* t = new NetSslTransport(s, true);
    t->SetPortParser(parser);
    // The context is built from the credentials of the first successful call in the process; later
    // calls get the same one back. On failure the transport is still returned, and its handshake
    // finds no context and closes the socket.
    NetSslLibrary::ServerContext(Credentials(), parser.PortText(), e);
    t->SetCredentials(Credentials());
    return t;
}
