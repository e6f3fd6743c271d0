/*
 * Turns errno into Winsock-style codes and puts socket or system failures into an Error as
 * operation, argument and text.
 */
#include "NetErrorSeam.h"

#include <cerrno>

#include "HostErrors.h"
#include "MsgOs.h"

int NetLastSocketCode()
{
    return platform::WinsockCodeFromErrno(errno);
}

void NetAddSocketError(Error& e, const char* operation, const StrPtr& arg, int code)
{
    if (const char* name = platform::WinsockName(code))
    {
        e.AddId(MsgOs::Net) << operation << arg << name;
        return;
    }
    // An unnamed code of 10999 is shown as 999, while 0 stays 0 instead of turning into -10000.
    e.AddId(MsgOs::NetUnknown) << operation << arg << (code ? code - 10000 : 0);
}

void NetAddSysError(Error& e, const char* operation, const StrPtr& arg, int err)
{
    std::string text = platform::ErrnoText(err);
    e.AddId(MsgOs::Sys) << operation << arg << text.c_str();
}

void NetSocketErrorText(int code, StrBuf& out)
{
    const char* name = platform::WinsockName(code);
    if (name)
        out.Set(name);
    else
    {
        out.Clear();
        out << code;
    }
}
