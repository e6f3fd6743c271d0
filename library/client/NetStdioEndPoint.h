// NetStdioEndPoint: an "rsh:" or "jsh:" port, where the host part is a
// command rather than an address. Connecting starts the command and talks
// to it over its standard input and output; accepting is the started side,
// which talks over its own. The command is split into arguments by the
// C-runtime rules and started directly, never through a shell, so that
// no byte of the port text is read by one. One thread uses an endpoint.
#pragma once

#include <memory>

#include "NetEndPoint.h"

class ChildProcessIo;

class NetStdioEndPoint : public NetEndPoint
{
public:
    // rsh tells the "rsh" kind from "jsh"; e is for hosts where starting
    // the socket library can fail (never here).
    NetStdioEndPoint(bool rsh, Error& e);
    ~NetStdioEndPoint() override;

    const StrPtr& Address(int flags) override;
    const StrPtr& Host() override;
    void Listen(Error& e) override;
    int ListenCheck(Error&) override { return 0; }
    bool PortDiffers(const StrPtr&) override { return false; }
    void Unlisten() override {}
    NetTransport* Connect(Error& e) override;
    NetTransport* Accept(Error& e) override;
    bool IsPipe() override { return true; }
    int Descriptor() override { return -1; }
    void MoreSocketOptions(int, bool) override {}

    bool IsRsh() const { return rsh; }

private:
    bool rsh;
    // The command of the last Connect. Its transport holds it too, so that
    // the pipes stay valid for as long as either is there; the last one to
    // go closes them and waits for the command to end.
    std::shared_ptr<ChildProcessIo> child;
};
