/*
 * Handlers for the functions a peer can invoke on any connection sit in a table that the
 * constructor hands to the dispatcher, while the methods manage one owned endpoint that may be
 * absent. The methods that use the endpoint test for it first and answer empty, 0, false or an
 * error without one. SetEndpoint has to come before Listen, which moves the mode to listening and
 * back to unopened on failure.
 */
#include "RpcService.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MsgRpc.h"
#include "NetEndPoint.h"
#include "Rpc.h"
#include "RpcTransport.h"

namespace
{
int IntValue(Rpc& rpc, const char* name)
{
    StrPtr* v = rpc.Find(name);
    return v ? std::atoi(v->Text()) : 0;
}

void Compress1(Rpc& rpc, Error& e)
{
    // Receiving is switched first so that this side is ready for compressed input. compress2 is
    // invoked before sending is switched, because the peer starts decompressing only when it
    // handles that message.
    rpc.StartReceiveCompression(e);
    rpc.Invoke("compress2");
    rpc.StartSendCompression(e);
}

void Compress2(Rpc& rpc, Error& e)
{
    rpc.StartReceiveCompression(e);
}

void Echo(Rpc& rpc, Error&)
{
    StrPtr* arg = rpc.Find("arg");
    // Written by length, so NUL bytes inside the value reach stdout too. Without an arg only the
    // newline is printed.
    std::fwrite(arg ? arg->Text() : "", 1, size_t(arg ? arg->Length() : 0), stdout);
    std::fputc('\n', stdout);
}

void Flush1(Rpc& rpc, Error&)
{
    rpc.EchoReceivedVars();
    rpc.Invoke("flush2");
}

void Flush2(Rpc& rpc, Error&)
{
    rpc.Acknowledge(IntValue(rpc, "fseq"), IntValue(rpc, "rseq"));
}

void Protocol(Rpc& rpc, Error&)
{
    // server2 wins when both are present; with neither, the level stays as it was.
    if (StrPtr* v = rpc.Find("server2"))
        rpc.SetServerLevel(std::atoi(v->Text()));
    else if (StrPtr* v = rpc.Find("server"))
        rpc.SetServerLevel(std::atoi(v->Text()));
}

void Release(Rpc& rpc, Error&)
{
    rpc.SetEndDispatch();
}
} // namespace

const RpcFunctionEntry RpcService::builtins[] = {
    {"compress1", Compress1}, {"compress2", Compress2}, {"echo", Echo},
    {"flush1", Flush1},       {"flush2", Flush2},       {"protocol", Protocol},
    {"release", Release},     {"release2", Release},    {nullptr, nullptr},
};

RpcService::RpcService()
{
    dispatcher.Add(builtins);
}

RpcService::~RpcService()
{
    delete endpoint;
}

void RpcService::MyFingerprint(StrBuf& out)
{
    if (endpoint)
        endpoint->Fingerprint(out);
    else
        out.Clear();
}

void RpcService::SetEndpoint(const char* port, Error& e)
{
    // A pointer obtained earlier from Endpoint() is dead after this.
    delete endpoint;
    endpoint = NetEndPoint::Create(port ? port : "", e);
}

void RpcService::SetProtocol(const char* name, const StrPtr& value)
{
    protocolVars.PutVar(name, value);
}

void RpcService::SetProtocolPair(const StrPtr& text)
{
    // The first '=' splits, so "a=b=c" gives n = 1, the name a and a value of 5 - 1 - 1 = 3 bytes,
    // b=c.
    const char* eq = static_cast<const char*>(std::memchr(text.Text(), '=', size_t(text.Length())));
    if (!eq)
    {
        protocolVars.PutVar(text, StrPtr("", 0));
        return;
    }
    int n = int(eq - text.Text());
    protocolVars.PutVar(StrPtr(text.Text(), n), StrPtr(eq + 1, text.Length() - n - 1));
}

void RpcService::Listen(Error& e)
{
    mode = kListening;
    if (!endpoint)
    {
        e.AddId(MsgRpc::InvalidServerPort) << "no endpoint";
        mode = kUnopened;
        return;
    }
    endpoint->Listen(e);
    // A warning is enough to count as failure. The endpoint itself is kept.
    if (e.GetSeverity() >= E_WARN)
    {
        e.AddId(MsgRpc::ListenFailed) << endpoint->Address(0);
        mode = kUnopened;
    }
}

void RpcService::PortText(StrBuf& out, Error& e)
{
    out.Clear();
    if (!endpoint)
    {
        e.AddId(MsgRpc::InvalidServerPort) << "no endpoint";
        return;
    }
    out.Set(endpoint->GetPortParser().PortText());
}

void RpcService::CertificateExpiration(StrBuf& out)
{
    if (endpoint)
        endpoint->CertificateExpiration(out);
    else
        out.Clear();
}

bool RpcService::PortDiffers(const StrPtr& other)
{
    return endpoint ? endpoint->PortDiffers(other) : false;
}

int RpcService::ListenCheck(Error& e)
{
    return endpoint ? endpoint->ListenCheck(e) : 0;
}

void RpcService::Unlisten()
{
    if (endpoint) endpoint->Unlisten();
}

bool RpcService::IsPipe()
{
    return endpoint ? endpoint->IsPipe() : false;
}
