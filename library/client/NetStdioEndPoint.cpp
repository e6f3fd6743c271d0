#include "NetStdioEndPoint.h"

#include <csignal>

#include "ArgList.h"
#include "ChildProcessIo.h"
#include "DebugTrace.h"
#include "NetStdioTransport.h"
#include "ProcessSpawn.h"
#include "Tunables.h"

NetStdioEndPoint::NetStdioEndPoint(bool rsh, Error&) : rsh(rsh) {}

NetStdioEndPoint::~NetStdioEndPoint() = default;

const StrPtr& NetStdioEndPoint::Address(int)
{
    static const StrPtr unknown("unknown");
    return unknown;
}

const StrPtr& NetStdioEndPoint::Host()
{
    static const StrPtr none("", 0);
    return none;
}

void NetStdioEndPoint::Listen(Error&)
{
    listening = true;
    // The started side ends when its pipes do; an interrupt meant for
    // whoever started it must not cut a reply short.
    signal(SIGINT, SIG_IGN);
}

NetTransport* NetStdioEndPoint::Connect(Error& e)
{
    const StrBuf& command = parser.Host();
    if (Tunables::Get(DT_NET) >= 1)
        DebugTrace::Printf("NetStdioEndPoint: cmd='%s'\n", command.Text());

    ArgList args;
    for (const std::string& a :
         platform::SplitCommandLine(std::string(command.Text(), size_t(command.Length()))))
        args.Append(StrPtr(a.data(), int(a.size())));

    // Both kinds pipe the command's input and output and leave its error
    // output on ours. It runs away from our terminal, so that the user's
    // interrupt reaches us, and we end it by closing its pipes.
    auto started = std::make_shared<ChildProcessIo>();
    int descriptors[2];
    started->Start(args, ChildProcessIo::kOwnErrors, descriptors, &e);
    if (descriptors[0] < 0 || descriptors[1] < 0) return nullptr;
    child = started;
    return new NetStdioTransport(std::move(started), descriptors[0], descriptors[1]);
}

NetTransport* NetStdioEndPoint::Accept(Error&)
{
    // Descriptors are binary on this host: no line-end translation can
    // touch the message bytes.
    return new NetStdioTransport(0, 1);
}
