// RpcService: what the connections of one kind share: the endpoint made
// from the port string, the handler tables (the built-in functions come
// first and are searched last) and the protocol variables that every
// connection announces in its first message.
#pragma once

#include "Error.h"
#include "RpcDispatcher.h"
#include "RpcSendBuffer.h"
#include "StrBuf.h"

class NetEndPoint;

class RpcService
{
public:
    enum Mode
    {
        kUnopened = 0,
        kListening = 1,
        kConnecting = 2,
    };

    RpcService();
    RpcService(const RpcService&) = delete;
    RpcService& operator=(const RpcService&) = delete;
    virtual ~RpcService();

    // The fingerprint of the endpoint's own credentials (empty but for
    // the secure endpoint).
    virtual void MyFingerprint(StrBuf& out);

    // Replaces the endpoint by one made from the port string.
    void SetEndpoint(const char* port, Error& e);
    NetEndPoint* Endpoint() const { return endpoint; }

    // One variable more for the first message of every connection.
    void SetProtocol(const char* name, const StrPtr& value);
    void SetProtocol(const char* name, const char* value) { SetProtocol(name, StrPtr(value)); }
    // "name=value", or a bare name with an empty value.
    void SetProtocolPair(const StrPtr& text);
    const RpcSendBuffer& ProtocolVars() const { return protocolVars; }

    void AddTable(const RpcFunctionEntry* table) { dispatcher.Add(table); }
    RpcDispatcher* Dispatcher() { return &dispatcher; }

    int GetMode() const { return mode; }
    // Mode 1 and the endpoint listening; on failure "Listen %address%
    // failed." and mode 0.
    void Listen(Error& e);
    // The endpoint's port text; without an endpoint the "not valid"
    // error with "no endpoint".
    void PortText(StrBuf& out, Error& e);

    // Forwarders to the endpoint: nothing, 0 or false without one.
    void CertificateExpiration(StrBuf& out);
    bool PortDiffers(const StrPtr& other);
    int ListenCheck(Error& e);
    void Unlisten();
    bool IsPipe();

    // The eight functions every connection answers.
    static const RpcFunctionEntry builtins[];

private:
    int mode = kConnecting;
    RpcDispatcher dispatcher;
    NetEndPoint* endpoint = nullptr;
    RpcSendBuffer protocolVars;
};
