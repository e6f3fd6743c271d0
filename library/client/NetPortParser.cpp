/*
 * Splits a port string into prefix, host and port, and answers address-family questions about it.
 * Set stores the text and Parse derives the other fields from it. A known prefix comes off first;
 * a command then keeps the rest whole, while a network address is split at its brackets or its
 * last colon, and a literal IP address can narrow the type. The family questions depend on that
 * final type and one tunable.
 */
#include "NetPortParser.h"

#include <cstring>

#include "MsgServer.h"
#include "NetAddress.h"
#include "Tunables.h"

namespace
{
// Indexed by type.
constexpr const char* kPrefixes[] = {
    "",      "jsh", "rsh",  "tcp",  "tcp4",  "tcp6",  "tcp46",
    "tcp64", "ssl", "ssl4", "ssl6", "ssl46", "ssl64",
};
constexpr int kTypes = sizeof kPrefixes / sizeof kPrefixes[0];

bool Rfc3484()
{
    return Tunables::Get(T_NET_RFC3484) != 0;
}
} // namespace

NetPortParser& NetPortParser::operator=(const NetPortParser& other)
{
    if (this == &other) return *this;
    portText = other.portText;
    transport = other.transport;
    host = other.host;
    port = other.port;
    address = other.address;
    hostGiven = other.hostGiven;
    prefix = other.prefix;
    type = other.type;
    return *this;
}

bool NetPortParser::operator==(const NetPortParser& other) const
{
    // The prefix pointer is not compared, because it is just the table row that the type selects.
    return portText == other.portText && transport == other.transport && host == other.host &&
           port == other.port && address == other.address && hostGiven == other.hostGiven &&
           type == other.type;
}

void NetPortParser::Set(const StrPtr& text)
{
    portText.Set(text);
    Parse();
}

void NetPortParser::Parse()
{
    transport.Clear();
    host.Clear();
    port.Clear();
    address.Clear();
    hostGiven = false;
    type = kTcpDefault;

    const char* s = portText.Text();
    int n = portText.Length();
    const char* colon = static_cast<const char*>(std::memchr(s, ':', size_t(n)));
    StrPtr rest(s, n);

    if (colon)
    {
        int len = int(colon - s);
        // Table prefixes have three to five characters. In "host:1666" the length fits but no row
        // matches, so the type stays the default and the whole text goes on to the host split.
        if (len >= 3 && len <= 5)
            for (int t = 1; t < kTypes; ++t)
                if (int(std::strlen(kPrefixes[t])) == len &&
                    !std::memcmp(s, kPrefixes[t], size_t(len)))
                {
                    type = t;
                    rest.Set(colon + 1, n - len - 1);
                    break;
                }
    }
    else if (portText == "jsh" || portText == "rsh")
        type = portText == "jsh" ? kJsh : kRsh;

    if (type == kJsh || type == kRsh)
    {
        // A command line may hold anything, colons too.
        host.Set(rest);
        address.Set(rest);
    }
    else
    {
        const char* r = rest.Text();
        int rn = rest.Length();
        address.Set(rest);
        const char* close = nullptr;
        if (rn && r[0] == '[')
            for (const char* p = r + rn - 1; p > r; --p)
                if (*p == ']')
                {
                    close = p;
                    break;
                }
        // The text [::1]:1666 gives host ::1 and port 1666. With [::1] alone the port is empty and
        // hostGiven stays false, so RequirePort reports an error.
        if (close)
        {
            host.Set(r + 1, int(close - r - 1));
            const char* after = close + 1;
            if (after < r + rn && *after == ':')
            {
                hostGiven = true;
                ++after;
            }
            port.Set(after, int(r + rn - after));
        }
        else
        {
            // Without brackets the last colon starts the port, so ::1:1666 gives host ::1 and port
            // 1666. Text without a colon is all port.
            const char* last = nullptr;
            for (const char* p = r + rn - 1; p >= r; --p)
                if (*p == ':')
                {
                    last = p;
                    break;
                }
            if (last)
            {
                host.Set(r, int(last - r));
                port.Set(last + 1, int(r + rn - last - 1));
                hostGiven = true;
            }
            else
                port.Set(rest);
        }

        if (type == kTcpDefault || type == kTcp || type == kSsl)
        {
            // For ::1:1666 there are three colons; less the one before the port, two remain, and
            // the IPv6 literal turns the default type into tcp6. Explicit families such as tcp46
            // never get here and keep their type.
            int colons = 0;
            for (int i = 0; i < rn; ++i)
                colons += r[i] == ':';
            if (hostGiven) --colons; // the one before the port
            if (colons >= 2 && NetIsIPv6Literal(host))
                type = type == kSsl ? kSsl6 : kTcp6;
            else if (NetIsIPv4Literal(host, false))
                type = type == kSsl ? kSsl4 : kTcp4;
        }
    }

    prefix = kPrefixes[type];
    transport.Set(prefix);
}

// Brackets are not put back: tcp6:[::1]:1666 with both flags gives tcp6:::1:1666, which parses
// into the same host and port.
StrBuf NetPortParser::Text(int flags) const
{
    StrBuf out;
    if ((flags & 1) && transport.Length() && transport != "tcp") out << transport << ":";
    if (host.Length()) out << host;
    if (flags & 2) out << ":" << port;
    return out;
}

bool NetPortParser::RequirePort(Error& e) const
{
    if (type == kJsh || type == kRsh || hostGiven || port.Length()) return true;
    e.AddId(MsgServer::NoPortInAddress) << portText;
    return false;
}

bool NetPortParser::MustIPv4() const
{
    // With the tunable at 0, types without an explicit family are IPv4 only. With any other value
    // both families are allowed, neither is preferred, and SystemOrder is true.
    return (ByPreference() && !Rfc3484()) || type == kTcp4 || type == kSsl4;
}

bool NetPortParser::MustIPv6() const
{
    return type == kTcp6 || type == kSsl6;
}

bool NetPortParser::MayIPv4() const
{
    return ByPreference() || type == kTcp4 || type == kSsl4 || type == kTcp46 || type == kSsl46 ||
           type == kTcp64 || type == kSsl64;
}

bool NetPortParser::MayIPv6() const
{
    return (ByPreference() && Rfc3484()) || WantsIPv6();
}

bool NetPortParser::PreferIPv4() const
{
    return (ByPreference() && !Rfc3484()) || type == kTcp4 || type == kSsl4 || type == kTcp46 ||
           type == kSsl46;
}

bool NetPortParser::PreferIPv6() const
{
    return type == kTcp6 || type == kSsl6 || type == kTcp64 || type == kSsl64;
}

bool NetPortParser::WantsIPv6() const
{
    return type == kTcp6 || type == kSsl6 || type == kTcp46 || type == kSsl46 || type == kTcp64 ||
           type == kSsl64;
}

bool NetPortParser::SystemOrder() const
{
    return ByPreference() && Rfc3484();
}
