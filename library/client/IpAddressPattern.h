// IpAddressPattern: an IPv4 or IPv6 address with a prefix length, for
// tests such as "is this a loopback address".
#pragma once

#include <sys/socket.h>

#include "StrBuf.h"

class IpAddressPattern
{
public:
    enum Kind
    {
        kIPv4 = 0,
        kIPv6 = 1,
        kInvalid = 2,
    };

    // A loose IPv4 literal, else an IPv6 one with or without brackets;
    // anything else is invalid. A prefix of -1 means the whole address.
    IpAddressPattern(const StrPtr& text, int prefix);
    IpAddressPattern(const char* text, int prefix) : IpAddressPattern(StrPtr(text), prefix) {}
    IpAddressPattern(const IpAddressPattern& other) = default;
    IpAddressPattern& operator=(const IpAddressPattern& other) = default;

    // Same text, prefix and kind, and for valid kinds the same address.
    bool operator==(const IpAddressPattern& other) const;
    // other's address lies within this pattern's prefix (of the same kind).
    bool Matches(const IpAddressPattern& other) const;

    // "<" text "/" prefix "%v4" or "%v6" ">".
    StrBuf Text() const;
    static const char* KindName(int kind);

    int GetKind() const { return kind; }
    int Prefix() const { return prefix; }

private:
    // The address bytes in network order, and how many there are.
    const unsigned char* Bytes(int& count) const;

    StrBuf text;
    int prefix;
    int kind = kInvalid;
    sockaddr_storage address{};
};
