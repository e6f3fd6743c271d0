// NetEndPoint: the place to connect to or listen on that a port string
// names. Create picks the kind from the prefix: TCP, the secure
// transport, or the pipes of a started command.
#pragma once

#include "Error.h"
#include "KeepAlive.h"
#include "NetPortParser.h"
#include "NetTransport.h"

class NetEndPoint
{
public:
    // A new endpoint, the caller's to delete; it is returned even when
    // the error is set, except where the kind cannot be made here (then
    // null and the error says why).
    static NetEndPoint* Create(const char* port, Error& e);

    virtual void CertificateExpiration(StrBuf& out) { out.Clear(); }
    virtual ~NetEndPoint();
    // The text of the endpoint's own socket address.
    virtual const StrPtr& Address(int flags) = 0;
    virtual const StrPtr& Host() = 0;
    virtual const StrPtr& PrintableHost() { return Host(); }
    virtual void Fingerprint(StrBuf& out) { out.Clear(); }
    virtual bool IsListening() { return listening; }
    virtual void Listen(Error& e) = 0;
    // Whether the port could be bound: the socket, or -1.
    virtual int ListenCheck(Error& e) = 0;
    // Whether another port string names a different port of this host.
    virtual bool PortDiffers(const StrPtr& other) = 0;
    virtual void Unlisten() = 0;
    // A new transport, the caller's, or null with the error set.
    virtual NetTransport* Connect(Error& e) = 0;
    virtual NetTransport* Accept(Error& e) = 0;
    virtual bool IsPipe() = 0;
    virtual int Descriptor() { return -1; }
    // A hook after the standard socket options.
    virtual void MoreSocketOptions(int socket, bool listening) = 0;

    // Asked while a connect waits: a caller who has gone ends the wait.
    void SetKeepAlive(KeepAlive* k) { keepAlive = k; }

    const NetPortParser& GetPortParser() const { return parser; }
    void SetPortParser(const NetPortParser& p) { parser = p; }

protected:
    NetPortParser parser;
    bool listening = false;
    KeepAlive* keepAlive = nullptr;
};

// The endpoint kinds that live with their own transports: the secure one
// and the command pipes.
NetEndPoint* NetNewSecureEndPoint(const NetPortParser& parser, Error& e);
NetEndPoint* NetNewStdioEndPoint(const NetPortParser& parser, Error& e);
