// NetPortParser: a port string such as 1666, host:1666, tcp6:[::1]:1666,
// ssl:host:1666 or rsh:command split into its transport prefix, host
// and port, and what it asks of the address family. Every string parses
// into something; errors come when an endpoint uses the parts.
#pragma once

#include "Error.h"
#include "StrBuf.h"

class NetPortParser
{
public:
    // The transport types, in the order of the prefix table.
    enum Type
    {
        kTcpDefault = 0, // no prefix
        kJsh,
        kRsh,
        kTcp,
        kTcp4,
        kTcp6,
        kTcp46,
        kTcp64,
        kSsl,
        kSsl4,
        kSsl6,
        kSsl46,
        kSsl64,
    };

    NetPortParser() = default;
    explicit NetPortParser(const char* text) { Set(text); }
    explicit NetPortParser(const StrPtr& text) { Set(text); }
    NetPortParser(const NetPortParser& other) { *this = other; }
    virtual ~NetPortParser() = default;

    virtual NetPortParser& operator=(const NetPortParser& other);
    virtual bool operator==(const NetPortParser& other) const;
    virtual bool operator!=(const NetPortParser& other) const { return !(*this == other); }

    // Replaces the port text and parses it again.
    void Set(const char* text) { Set(StrPtr(text)); }
    void Set(const StrPtr& text);

    // Flag 1: the prefix and ":" first (not for none or "tcp"); then the
    // host; flag 2: then ":" and the port.
    StrBuf Text(int flags) const;
    // True when the string names a port (or a command); otherwise the
    // error says so.
    bool RequirePort(Error& e) const;

    const StrBuf& PortText() const { return portText; }
    const StrBuf& Transport() const { return transport; }
    const StrBuf& Host() const { return host; }
    const StrBuf& Port() const { return port; }
    const StrBuf& Address() const { return address; }
    bool HostGiven() const { return hostGiven; }
    int GetType() const { return type; }

    bool IsJsh() const { return type == kJsh; }
    bool IsRsh() const { return type == kRsh; }
    bool IsSecure() const { return type >= kSsl && type <= kSsl64; }

    // Address-family questions; "net.rfc3484" decides for the types
    // without an explicit family.
    bool MustIPv4() const;
    bool MustIPv6() const;
    bool MayIPv4() const;
    bool MayIPv6() const;
    bool PreferIPv4() const;
    bool PreferIPv6() const;
    bool WantsIPv6() const;
    bool SystemOrder() const;

private:
    // The types whose family follows the preference.
    bool ByPreference() const { return type == kTcpDefault || type == kTcp || type == kSsl; }
    void Parse();

    StrBuf portText;
    StrBuf transport;
    StrBuf host;
    StrBuf port;
    StrBuf address;
    bool hostGiven = false;
    const char* prefix = ""; // the chosen row's text
    int type = kTcpDefault;
};
