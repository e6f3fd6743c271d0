// NetSslTransport: a TCP transport with TLS in between. The handshake runs
// on the first SendOrReceive (or when the connection asks for it); the
// connecting side then holds the server's certificate and the fingerprint
// of its key, which the connection checks against the trust file before
// its first command. The library does not vouch for the server: trust is
// the fingerprint's, so a connecting side that gets no certificate fails
// its handshake rather than go on with nothing to check.
//
// An accepting side whose peer did not open with TLS answers one plain
// exchange (so that the peer reads why) and closes. One thread uses a
// transport.
#pragma once

#include <openssl/ssl.h>

#include "NetSslCredentials.h"
#include "NetTcpTransport.h"

class NetSslTransport : public NetTcpTransport
{
public:
    NetSslTransport(int socket, bool accepted);
    ~NetSslTransport() override;

    void CheckPeerProtocol(Error& e) override;
    void DoHandshake(Error& e) override;
    void Close() override;
    const StrPtr& CipherSuite() override { return cipher; }
    // On the connecting side the server key's fingerprint (the handshake
    // runs first when it has not yet); empty on the accepting side.
    const StrPtr& PeerFingerprint() override;
    int SendOrReceive(NetIoWindow& io, Error& sendError, Error& receiveError) override;

    // The listening side's credentials, copied.
    void SetCredentials(const NetSslCredentials& c) { credentials = c; }
    const NetSslCredentials& Credentials() const { return credentials; }
    bool HandshakeDone() const { return ssl != nullptr; }

private:
    // One pass of the accept or connect step at a time, waiting for the
    // socket in between; false with e set.
    bool HandshakeLoop(Error& e);
    // What a failed read or write leaves: the library's or the socket's
    // text, or the EOF note; then the transport closes.
    void Failure(int sslError, int sysErr, bool writing, Error& e);
    // Frees the connection handle.
    void FreeSsl();
    // The message of a failed handshake, with the socket's text when it
    // has one.
    void AddHandshakeMessage(Error& e, int socketCode);

    SSL* ssl = nullptr;
    StrBuf cipher;
    NetSslCredentials credentials;
    bool mismatch = false;
    // A failed handshake that nobody could be told of yet.
    Error laterError;
    // Which socket readiness a blocked write or read waits for.
    bool writeWaitsWrite = false;
    bool writeWaitsRead = false;
    bool readWaitsWrite = false;
    bool readWaitsRead = false;
};
