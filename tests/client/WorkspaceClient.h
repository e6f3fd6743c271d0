// The client of a workspace test: the scripted server's address, user
// alice on client ws, no password from the settings.
#pragma once

#include <string>

#include "ClientApi.h"

inline void PointAtWorkspace(ClientApi& api, const std::string& address, const std::string& ticket,
                             const std::string& root, bool charset = true)
{
    api.SetPort(address.c_str());
    api.SetUser("alice");
    api.SetClient("ws");
    if (charset) api.SetCharset("none");
    api.SetTicketFile(ticket.c_str());
    api.SetWorkspaceRoot(root.c_str());
    api.IgnorePasswdSetting();
}
