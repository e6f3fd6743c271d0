/*
 * Keeps each thread's last socket error as a Winsock code, together with the errno or resolver
 * result it came from. The setters replace all three values at once, so Text can use the host's
 * wording when asked about the current code and falls back to the code's own text otherwise.
 */
#include "NetErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "HostErrors.h"

namespace
{
thread_local int lastCode = 0;
// What the code was made from, so that its text is the host's own.
thread_local int lastErrno = 0;
thread_local int lastResolver = 0;

void Copy(const std::string& text, char* buf, int size)
{
    std::snprintf(buf, size_t(size), "%s", text.c_str());
}
} // namespace

int NetErrors::LastCode()
{
    return lastCode;
}

void NetErrors::SetCode(int code)
{
    lastCode = code;
    lastErrno = 0;
    lastResolver = 0;
}

void NetErrors::SetFromErrno(int err)
{
    lastCode = platform::WinsockCodeFromErrno(err);
    lastErrno = err;
    lastResolver = 0;
}

void NetErrors::SetFromResolver(int code, int savedErrno)
{
    lastCode = platform::WinsockCodeFromResolver(code, savedErrno);
    lastErrno = savedErrno;
    lastResolver = code;
}

int NetErrors::SysPending()
{
    return errno != 0;
}

void NetErrors::Text(int code, char* buf, int size)
{
    if (size <= 0) return;
    // The resolver result is tested first, since SetFromResolver may have stored an errno as well.
    if (code == lastCode && lastResolver)
        return Copy(platform::ResolverText(lastResolver, lastErrno), buf, size);
    if (code == lastCode && lastErrno) return Copy(platform::ErrnoText(lastErrno), buf, size);
    Copy(platform::WinsockCodeText(code), buf, size);
}
