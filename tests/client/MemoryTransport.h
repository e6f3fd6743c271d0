// MemoryTransport: a transport over two strings, for tests of the layers
// above the socket. Input is handed out in pieces of at most `piece`
// bytes; output is collected. It notes where the windows it was given
// pointed, so a test can tell a direct send or read from a copied one.
#pragma once

#include <algorithm>
#include <string>

#include "NetTransport.h"

class MemoryTransport : public NetTransport
{
public:
    explicit MemoryTransport(std::string input = "", size_t piece = 1 << 20)
        : input(std::move(input)), piece(piece)
    {
    }

    int SendOrReceive(NetIoWindow& io, Error& sendError, Error& receiveError) override
    {
        ++rounds;
        lastSendStart = io.sendStart;
        lastRecvEnd = io.recvEnd;
        if (io.sendEnd > io.sendStart && sendError.GetSeverity() < E_WARN)
        {
            output.append(io.sendStart, size_t(io.sendEnd - io.sendStart));
            io.sendStart = io.sendEnd;
            return 1;
        }
        if (io.recvLimit > io.recvEnd && receiveError.GetSeverity() < E_WARN && at < input.size())
        {
            size_t n = std::min({piece, input.size() - at, size_t(io.recvLimit - io.recvEnd)});
            input.copy(io.recvEnd, n, at);
            at += n;
            io.recvEnd += n;
            return 1;
        }
        return 0;
    }

    int IsAlive() override { return alive; }
    bool IsNetwork() override { return false; }
    const StrPtr& LocalAddress(int) override { return EmptyText(); }
    const StrPtr& PeerAddress(int) override { return EmptyText(); }
    bool IsAccepted() override { return false; }
    void Send(const char* bytes, int count, Error&) override
    {
        output.append(bytes, size_t(count));
    }
    int Receive(char*, int, Error&) override { return 0; }
    void Close() override {}
    void SetKeepAlive(KeepAlive*) override {}
    int SendBufferSize() override { return 4096; }
    int ReceiveBufferSize() override { return 4096; }

    std::string input;
    size_t piece;
    size_t at = 0;
    std::string output;
    int alive = 1;
    int rounds = 0;
    const char* lastSendStart = nullptr;
    const char* lastRecvEnd = nullptr;
};
