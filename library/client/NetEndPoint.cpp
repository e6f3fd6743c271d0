/*
 * Chooses the endpoint class from the parsed port string and stores the parse in the new endpoint;
 * a null from a factory is returned as null.
 */
#include "NetEndPoint.h"

#include "NetTcpEndPoint.h"

NetEndPoint::~NetEndPoint() = default;

NetEndPoint* NetEndPoint::Create(const char* port, Error& e)
{
    NetPortParser local(port);
    NetEndPoint* endPoint;
    if (local.IsJsh() || local.IsRsh())
        endPoint = NetNewStdioEndPoint(local, e);
    else if (local.IsSecure())
        endPoint = NetNewSecureEndPoint(local, e);
    else
        endPoint = new NetTcpEndPoint(e);
    if (endPoint) endPoint->SetPortParser(local);
    return endPoint;
}
