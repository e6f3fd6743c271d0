// NetErrorSeam: how the network code puts system and socket failures
// into an Error: "%operation%: %arg%: %errmsg%" with the Winsock name of
// a socket error, or with the host's text of a system error. One place,
// so that the library's own error helpers can take over here alone.
#pragma once

#include "Error.h"
#include "StrBuf.h"

// The Winsock code for the calling thread's errno (0 when none).
int NetLastSocketCode();
// The socket error with that code: its Winsock name, or "unknown
// network error" with the code less 10000.
void NetAddSocketError(Error& e, const char* operation, const StrPtr& arg, int code);
// The system error err with the host's text for it.
void NetAddSysError(Error& e, const char* operation, const StrPtr& arg, int err);
// What debug lines print for a socket error code: the Winsock name, or
// the number.
void NetSocketErrorText(int code, StrBuf& out);
