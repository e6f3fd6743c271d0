// NetSslEndPoint: an "ssl" port: a TCP endpoint whose transports run TLS.
// A listening one presents the credentials of its directory (QXSSLDIR
// unless set otherwise), read when it starts to listen. One thread uses
// an endpoint.
#pragma once

#include <memory>

#include "NetSslCredentials.h"
#include "NetTcpEndPoint.h"

class NetSslEndPoint : public NetTcpEndPoint
{
public:
    explicit NetSslEndPoint(Error& e);
    ~NetSslEndPoint() override;

    void CertificateExpiration(StrBuf& out) override;
    void Fingerprint(StrBuf& out) override;
    void Listen(Error& e) override;
    int ListenCheck(Error& e) override;
    NetTransport* Connect(Error& e) override;
    NetTransport* Accept(Error& e) override;

    // The credentials, made (not read) when there are none yet, so that
    // their directory can be set before Listen.
    NetSslCredentials& Credentials();

private:
    std::unique_ptr<NetSslCredentials> credentials;
};
