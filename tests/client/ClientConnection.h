// ClientConnection: an RpcTransport connected to a port, with the buffers
// and the two error objects a connection keeps, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NetEndPoint.h"
#include "RpcTransport.h"

struct ClientConnection
{
    // Unconnected: the test sets rpc itself.
    ClientConnection() = default;
    explicit ClientConnection(const std::string& port)
    {
        Error e;
        endPoint.reset(NetEndPoint::Create(port.c_str(), e));
        if (endPoint)
            if (NetTransport* t = endPoint->Connect(e)) rpc = std::make_unique<RpcTransport>(t);
        Format(e, connectError);
    }

    // Sends one message of (name, value) pairs, func last.
    void Send(std::initializer_list<std::pair<std::string, std::string>> vars)
    {
        out.Clear();
        for (const auto& [n, v] : vars)
            out.PutVar(StrPtr(n.data(), int(n.size())), StrPtr(v.data(), int(v.size())));
        rpc->SendMessage(out, receiveError, sendError);
    }

    // The result of ReceiveMessage; the message is parsed when whole.
    int Receive()
    {
        in.Clear();
        int r = rpc->ReceiveMessage(in, receiveError, sendError);
        if (r == 1) in.Parse(receiveError);
        return r;
    }

    std::string Var(const char* name)
    {
        StrPtr* v = in.GetVar(name);
        return v ? std::string(v->Text(), size_t(v->Length())) : std::string("<none>");
    }

    static std::string Text(const Error& e)
    {
        StrBuf b;
        Format(e, b);
        return b.Text();
    }
    static void Format(const Error& e, StrBuf& out)
    {
        out.Clear();
        e.Format(out);
    }

    std::unique_ptr<NetEndPoint> endPoint;
    std::unique_ptr<RpcTransport> rpc;
    StrBuf connectError;
    RpcSendBuffer out;
    RpcRecvBuffer in;
    Error receiveError, sendError;
};
