// HostErrors: the host's own texts for system and resolver errors, and
// the one table that names socket errors after the Winsock constants
// that the message texts and the callers' checks expect.
#pragma once

#include <string>

namespace platform
{
// strerror_r's text for an errno value.
std::string ErrnoText(int err);
// gai_strerror's text for a getaddrinfo result; EAI_SYSTEM gives the
// text of the errno value passed with it.
std::string ResolverText(int code, int savedErrno = 0);

// The Winsock code (10004 ... 10112, 11001 ... 11004) that stands for a
// socket errno value or a getaddrinfo result; 0 for 0 and for values
// that have no counterpart. EAI_SYSTEM maps through savedErrno.
int WinsockCodeFromErrno(int err);
int WinsockCodeFromResolver(int code, int savedErrno = 0);

// The constant's name for a Winsock code ("WSAECONNREFUSED" for 10061);
// "NO_ERROR" for a code in 10001-10112 that has no constant; null for
// any code outside 10001-10112 and 11001-11004.
const char* WinsockName(int code);

// The host's text for what a Winsock code stands for: the errno value
// of its row, else the resolver result that maps to it; empty for a
// code that stands for nothing here.
std::string WinsockCodeText(int code);
} // namespace platform
