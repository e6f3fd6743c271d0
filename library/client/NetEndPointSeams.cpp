// The secure and the command-pipe endpoints are made here once they
// exist; until then a port that asks for them gets a clean refusal.
#include "MsgRpc.h"
#include "NetEndPoint.h"

NetEndPoint* NetNewSecureEndPoint(const NetPortParser&, Error& e)
{
    e.AddId(MsgRpc::SslNotCompiled);
    return nullptr;
}

NetEndPoint* NetNewStdioEndPoint(const NetPortParser& parser, Error& e)
{
    e.AddId(MsgRpc::OperationFailed) << parser.Transport();
    return nullptr;
}
