/*
 * Wraps getaddrinfo for stream sockets: the stored texts, family and flags become its hints, and
 * the object owns the address list until the next Lookup, Release or destruction.
 */
#include "AddrInfoQuery.h"

#include <cerrno>
#include <cstring>

void AddrInfoQuery::Release()
{
    if (result) freeaddrinfo(result);
    result = nullptr;
}

int AddrInfoQuery::Lookup()
{
    Release();
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = 0;
    hints.ai_flags = (flags & kPassive ? AI_PASSIVE : 0) | (flags & kAll ? AI_ALL : 0) |
                     (flags & kAddrConfig ? AI_ADDRCONFIG : 0) |
                     (flags & kV4Mapped ? AI_V4MAPPED : 0);
    // The host's AI_ALL means something only with AI_V4MAPPED.
    if ((hints.ai_flags & AI_ALL) && !(hints.ai_flags & AI_V4MAPPED)) hints.ai_flags &= ~AI_ALL;
    // Cleared so that the saved value cannot be left from an earlier call.
    errno = 0;
    code = getaddrinfo(hostText.Length() ? hostText.Text() : nullptr,
                       portText.Length() ? portText.Text() : nullptr, &hints, &result);
    savedErrno = errno;
    // After a failure Release must find null, not a pointer it would free.
    if (code) result = nullptr;
    return code;
}
