// NetStdioTransport: the RPC stream over two pipe descriptors: the pipes
// of a started command, or the program's own standard input and output
// when it is the started side. Sends and receives take turns (the default
// SendOrReceive); a receive with a keep-alive object polls the pipe every
// 500 ms so that a cancel is noticed. One thread uses a transport.
#pragma once

#include <memory>

#include "NetTransport.h"

class ChildProcessIo;

class NetStdioTransport : public NetTransport
{
public:
    // The pipes of a started command: read is its output, write its
    // input. The descriptors stay the command object's; Close goes
    // through it.
    NetStdioTransport(std::shared_ptr<ChildProcessIo> child, int read, int write);
    // The started side's own descriptors; Close closes them itself.
    NetStdioTransport(int read, int write);
    ~NetStdioTransport() override;

    int IsAlive() override;
    bool IsNetwork() override { return false; }
    const StrPtr& LocalAddress(int) override { return unknown; }
    const StrPtr& PeerAddress(int) override { return unknown; }
    bool IsAccepted() override { return accepted; }
    void Send(const char* bytes, int count, Error& e) override;
    int Receive(char* buffer, int size, Error& e) override;
    void Close() override;
    void SetKeepAlive(KeepAlive* k) override { keepAlive = k; }
    int SendBufferSize() override { return kBufferSize; }
    int ReceiveBufferSize() override { return kBufferSize; }

    // What the first message announces as both buffer sizes: small, so
    // that the peer's flow-control marks stay low over pipes.
    static constexpr int kBufferSize = 2048;

private:
    // Waits until input is there or the pipe has ended, asking the
    // keep-alive object between polls; false with e set when the wait
    // is abandoned or the pipe cannot be asked.
    bool AwaitInput(Error& e);

    std::shared_ptr<ChildProcessIo> child;
    int readFd;
    int writeFd;
    bool accepted;
    KeepAlive* keepAlive = nullptr;
    StrBuf unknown;
};
