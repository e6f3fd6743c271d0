// NetAddress: the address texts of messages and debug lines, the
// literal tests the port parser uses, numeric conversions and socket
// option setting with its debug line.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "StrBuf.h"

// Flags of NetAddressText.
enum NetAddressFlags
{
    NAF_NAME = 1, // the host name when it can be looked up
    NAF_PORT = 2, // ":" and the port after the address
};

// "unknown" for families other than IPv4 and IPv6; the looked-up name
// with NAF_NAME; otherwise dotted IPv4 or "[" IPv6 "]"; then the port.
void NetAddressText(int family, const sockaddr* address, int flags, StrBuf& out);

// Strict: digits, dots and at most one ':' (the scan stops at a second),
// exactly three dots. Loose also takes fewer dots when no ':' occurs.
bool NetIsIPv4Literal(const StrPtr& text, bool loose);
// Hex digits, ':' and '.', optionally bracketed, an optional "%zone";
// at least two ':' and either no '.' or exactly three.
bool NetIsIPv6Literal(const StrPtr& text);
// The classic dotted form of one to four parts, each decimal, octal or
// hex. False for anything else.
bool NetParseIPv4(const StrPtr& text, uint32_t& address);

// Numeric conversions of IPv4 and IPv6 addresses (network byte order
// in addr). False on failure; other families set the socket error
// WSAEAFNOSUPPORT (NetErrors).
bool NetAddressToText(int family, const void* addr, StrBuf& out);
bool NetTextToAddress(int family, const StrPtr& text, void* addr);

// setsockopt; a failure is printed at "net" level 1 with the owner, the
// option's name and the value.
bool NetSetSocketOption(const char* owner, int socket, int level, int option, const void* value,
                        socklen_t length, const char* optionName);

// 127.0.0.1/8, ::1 and ::ffff:127.0.0.1/104.
bool NetIsLoopback(const StrPtr& text);

// The port of an IPv4 or IPv6 socket address, -1 for other families.
int NetAddressPort(const sockaddr* address);
// 0.0.0.0 or the all-zero IPv6 address.
bool NetIsAnyAddress(const sockaddr* address);
