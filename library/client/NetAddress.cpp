/*
 * Converts between socket addresses and their texts, and classifies address texts. The literal
 * tests look at characters and punctuation counts, while NetParseIPv4 works out the value and
 * checks its range. IpAddressPattern is built on the parsers here and NetIsLoopback in turn on
 * IpAddressPattern, so a change to what the parsers accept also changes what counts as loopback.
 */
#include "NetAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include "DebugTrace.h"
#include "Error.h"
#include "IpAddressPattern.h"
#include "NetErrors.h"
#include "Tunables.h"

void NetAddressText(int family, const sockaddr* address, int flags, StrBuf& out)
{
    out.Clear();
    if (family != AF_INET && family != AF_INET6)
    {
        out.Set("unknown");
        return;
    }
    bool named = false;
    // The all-zero address names no particular host, so it skips the lookup and is shown as a
    // number.
    if ((flags & NAF_NAME) && !NetIsAnyAddress(address))
    {
        char name[NI_MAXHOST];
        socklen_t len = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        // Without NI_NAMEREQD getnameinfo hands back the numeric form when there is no name. For
        // IPv4 that is the dotted text wanted anyway; for IPv6 it would lack the brackets that
        // keep its colons apart from the port, so the lookup must fail instead and leave the text
        // to the code below.
        if (!getnameinfo(address, len, name, sizeof name, nullptr, 0,
                         family == AF_INET6 ? NI_NAMEREQD : 0))
        {
            out.Set(name);
            named = true;
        }
    }
    if (!named)
    {
        const void* raw =
            family == AF_INET
                ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
                : static_cast<const void*>(
                      &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
        StrBuf numeric;
        if (!NetAddressToText(family, raw, numeric))
        {
            out.Set("unknown");
            return;
        }
        if (family == AF_INET6)
            out << "[" << numeric << "]";
        else
            out << numeric;
    }
    if (flags & NAF_PORT) out << ":" << NetAddressPort(address);
}

bool NetIsIPv4Literal(const StrPtr& text, bool loose)
{
    int dots = 0, colons = 0;
    for (int i = 0; i < text.Length(); ++i)
    {
        char c = text.Text()[i];
        if (c == ':')
        {
            if (++colons > 1) break;
        }
        else if (c == '.')
        {
            if (++dots > 3) return false;
        }
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3 || (loose && !colons);
}

bool NetIsIPv6Literal(const StrPtr& text)
{
    const char* p = text.Text();
    const char* end = p + text.Length();
    bool bracket = p < end && *p == '[';
    if (bracket) ++p;
    int colons = 0, dots = 0;
    for (; p < end; ++p)
    {
        char c = *p;
        if (c == ':')
        {
            if (dots) return false;
            ++colons;
        }
        else if (c == '.')
            ++dots;
        else if (c == ']')
        {
            if (!bracket || p + 1 != end) return false;
        }
        else if (c == '%')
        {
            // The zone: letters and digits, and the closing bracket.
            for (++p; p < end; ++p)
            {
                bool alnum = (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') ||
                             (*p >= 'A' && *p <= 'Z');
                if (alnum) continue;
                if (*p == ']' && bracket && p + 1 == end) continue;
                return false;
            }
            break;
        }
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return colons >= 2 && (dots == 0 || dots == 3);
}

// Each pass of the loop reads one part in the base its prefix selects; the range checks and the
// joining wait until the number of parts is known. address is written on success alone.
bool NetParseIPv4(const StrPtr& text, uint32_t& address)
{
    uint64_t parts[4];
    int count = 0;
    const char* p = text.Text();
    const char* end = p + text.Length();
    if (p == end) return false;
    for (;;)
    {
        // Refuses a fifth part and also a trailing dot: after "1.2." the loop comes back here with
        // p at the end.
        if (count == 4 || p == end) return false;
        int base = 10;
        if (*p == '0')
        {
            base = 8;
            if (p + 1 < end && (p[1] == 'x' || p[1] == 'X'))
            {
                base = 16;
                p += 2;
                if (p == end || *p == '.') return false;
            }
        }
        uint64_t v = 0;
        const char* start = p;
        for (; p < end && *p != '.'; ++p)
        {
            int d;
            char c = *p;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            if (d >= base) return false;
            v = v * unsigned(base) + unsigned(d);
            // Checking after every digit keeps v within 32 bits before the next multiplication, so
            // the 64-bit sum cannot wrap however long the part is.
            if (v > 0xFFFFFFFFu) return false;
        }
        if (p == start) return false;
        parts[count++] = v;
        if (p == end) break;
        ++p; // the dot
    }
    // The last part fills the bytes the others leave.
    static constexpr uint64_t kLastMax[] = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
    // "127.1" has two parts: 127 must fit a byte and goes to the top one, while 1 may be as large
    // as 0xFFFFFF and fills the low 24 bits, which gives 0x7F000001.
    for (int i = 0; i + 1 < count; ++i)
        if (parts[i] > 0xFF) return false;
    if (parts[count - 1] > kLastMax[count - 1]) return false;
    uint32_t a = 0;
    for (int i = 0; i + 1 < count; ++i)
        a |= uint32_t(parts[i]) << (24 - 8 * i);
    a |= uint32_t(parts[count - 1]);
    address = a;
    return true;
}

bool NetAddressToText(int family, const void* addr, StrBuf& out)
{
    if (family != AF_INET && family != AF_INET6)
    {
        NetErrors::SetFromErrno(EAFNOSUPPORT);
        return false;
    }
    char text[INET6_ADDRSTRLEN];
    if (!inet_ntop(family, addr, text, sizeof text)) return false;
    out.Set(text);
    return true;
}

bool NetTextToAddress(int family, const StrPtr& text, void* addr)
{
    if (family != AF_INET && family != AF_INET6)
    {
        NetErrors::SetFromErrno(EAFNOSUPPORT);
        return false;
    }
    StrBuf copy(text); // terminated
    // inet_pton needs a terminated string, hence the copy, and returns 0 for malformed text, so
    // the result is compared with 1.
    return inet_pton(family, copy.Text(), addr) == 1;
}

bool NetSetSocketOption(const char* owner, int socket, int level, int option, const void* value,
                        socklen_t length, const char* optionName)
{
    if (!setsockopt(socket, level, option, value, length)) return true;
    if (Tunables::Get(DT_NET) >= 1)
    {
        NetErrors::SetFromErrno(errno);
        StrBuf why;
        Error::LastNetErrorText(why);
        int v = 0;
        // The option may be shorter or longer than an int. Copying the smaller size into a zeroed
        // v avoids reading past a short value; of a long one the first bytes are shown.
        std::memcpy(&v, value, length < sizeof v ? length : sizeof v);
        DebugTrace::Printf("%s setsockopt(%s, %d) failed, error = %s\n", owner, optionName, v,
                           why.Text());
    }
    return false;
}

bool NetIsLoopback(const StrPtr& text)
{
    static const IpAddressPattern kLoopbacks[] = {
        IpAddressPattern("127.0.0.1", 8),
        IpAddressPattern("::1", 128),
        IpAddressPattern("::ffff:127.0.0.1", 104),
    };
    // Matches uses the prefix of the table entry, so the -1 here has no effect on the result.
    IpAddressPattern address(text, -1);
    for (const IpAddressPattern& p : kLoopbacks)
        if (p.Matches(address)) return true;
    return false;
}

int NetAddressPort(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    if (address->sa_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    return -1;
}

bool NetIsAnyAddress(const sockaddr* address)
{
    // INADDR_ANY is zero and reads the same in either byte order, so no conversion is needed.
    if (address->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr == INADDR_ANY;
    if (address->sa_family == AF_INET6)
    {
        static const in6_addr any = IN6ADDR_ANY_INIT;
        return !std::memcmp(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, &any,
                            sizeof any);
    }
    return false;
}
