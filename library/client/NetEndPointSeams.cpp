// The endpoint kinds that have their own transports, made by kind.
#include "NetEndPoint.h"
#include "NetSslEndPoint.h"
#include "NetStdioEndPoint.h"

NetEndPoint* NetNewSecureEndPoint(const NetPortParser&, Error& e)
{
    return new NetSslEndPoint(e);
}

NetEndPoint* NetNewStdioEndPoint(const NetPortParser& parser, Error& e)
{
    return new NetStdioEndPoint(parser.IsRsh(), e);
}
