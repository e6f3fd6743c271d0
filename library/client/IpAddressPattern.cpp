/*
 * Parses an address text once into socket address form, then compares patterns by their raw
 * network-order bytes. The constructor settles the kind; equality and prefix matching both read
 * the bytes through one helper, whose count is 4, 16, or 0 for an invalid text.
 */
#include "IpAddressPattern.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "NetAddress.h"

IpAddressPattern::IpAddressPattern(const StrPtr& text, int prefix) : text(text), prefix(prefix)
{
    uint32_t v4;
    // Both tests are needed: the loose literal test lets an empty text through, which the parser
    // then refuses, so it goes on to the IPv6 attempt and ends as kInvalid.
    if (NetIsIPv4Literal(text, true) && NetParseIPv4(text, v4))
    {
        auto* in = reinterpret_cast<sockaddr_in*>(&address);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = htonl(v4);
        kind = kIPv4;
        return;
    }
    StrPtr bare = text;
    if (bare.Length() >= 2 && bare.Text()[0] == '[' && bare.Text()[bare.Length() - 1] == ']')
        bare.Set(bare.Text() + 1, bare.Length() - 2);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (NetTextToAddress(AF_INET6, bare, &in6->sin6_addr))
    {
        in6->sin6_family = AF_INET6;
        kind = kIPv6;
    }
}

const unsigned char* IpAddressPattern::Bytes(int& count) const
{
    if (kind == kIPv4)
    {
        count = 4;
        return reinterpret_cast<const unsigned char*>(
            &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr);
    }
    count = kind == kIPv6 ? 16 : 0;
    return reinterpret_cast<const unsigned char*>(
        &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr);
}

bool IpAddressPattern::operator==(const IpAddressPattern& other) const
{
    if (text != other.text || prefix != other.prefix || kind != other.kind) return false;
    int n, m;
    const unsigned char* a = Bytes(n);
    const unsigned char* b = other.Bytes(m);
    return !n || !std::memcmp(a, b, size_t(n));
}

bool IpAddressPattern::Matches(const IpAddressPattern& other) const
{
    if (kind == kInvalid || kind != other.kind) return false;
    int n, m;
    const unsigned char* a = Bytes(n);
    const unsigned char* b = other.Bytes(m);
    // A prefix outside the address width counts as the full width, so the comparison stays within
    // the 4 or 16 bytes.
    int bits = prefix < 0 || prefix > n * 8 ? n * 8 : prefix;
    int whole = bits / 8;
    if (std::memcmp(a, b, size_t(whole))) return false;
    int rest = bits % 8;
    if (!rest) return true;
    // With rest 4, 0xFF00 >> 4 is 0x0FF0, and its low byte 0xF0 keeps the top four bits.
    unsigned mask = (0xFF00u >> rest) & 0xFF;
    return (a[whole] & mask) == (b[whole] & mask);
}

StrBuf IpAddressPattern::Text() const
{
    StrBuf out;
    out << "<" << text << "/" << prefix;
    if (kind == kIPv4)
        out << "%v4";
    else if (kind == kIPv6)
        out << "%v6";
    out << ">";
    return out;
}

const char* IpAddressPattern::KindName(int kind)
{
    switch (kind)
    {
    case kIPv4:
        return "IPv4";
    case kIPv6:
        return "IPv6";
    case kInvalid:
        return "<invalid>";
    default:
        return "<unknown>";
    }
}
