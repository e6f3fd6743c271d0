// Port strings of every form, the family they ask for, the address
// literals and patterns, and the endpoint each prefix makes.
#include <gtest/gtest.h>

#include <memory>

#include "ClientConnection.h"
#include "IpAddressPattern.h"
#include "NetAddress.h"
#include "NetEndPoint.h"
#include "NetPortParser.h"
#include "Tunables.h"

TEST(NetPortParserTest, EveryForm)
{
    // What one port string is taken apart into. An address literal narrows a general prefix: tcp:
    // is type 3, but with [::1] it becomes 5, while tcp46: stays 6 even with an IPv4 address. An
    // unknown prefix such as "ab" is simply a host. Everything after rsh: or jsh: is the command,
    // colons included.
    struct Row
    {
        const char* text;
        int type;
        const char* transport;
        const char* host;
        const char* port;
        const char* address;
        // hostGiven is false for a port alone and for commands, and also for "[fe80::1]", which
        // has a host but no port. requirePort is the result of RequirePort: "host:" passes with an
        // empty port because the colon is there, and commands pass because they need none.
        bool hostGiven;
        bool requirePort;
    } rows[] = {
        {"1666", 0, "", "", "1666", "1666", false, true},
        {"host:1666", 0, "", "host", "1666", "host:1666", true, true},
        {"10.1.2.3:1666", 4, "tcp4", "10.1.2.3", "1666", "10.1.2.3:1666", true, true},
        {"[::1]:1666", 5, "tcp6", "::1", "1666", "[::1]:1666", true, true},
        {"::1:1666", 5, "tcp6", "::1", "1666", "::1:1666", true, true},
        {"tcp6:[::1]:1666", 5, "tcp6", "::1", "1666", "[::1]:1666", true, true},
        {"tcp:1666", 3, "tcp", "", "1666", "1666", false, true},
        {"tcp:[::1]:1666", 5, "tcp6", "::1", "1666", "[::1]:1666", true, true},
        {"tcp4:host:1666", 4, "tcp4", "host", "1666", "host:1666", true, true},
        {"tcp46:host:1666", 6, "tcp46", "host", "1666", "host:1666", true, true},
        {"tcp46:10.1.2.3:1666", 6, "tcp46", "10.1.2.3", "1666", "10.1.2.3:1666", true, true},
        {"tcp64:host:1666", 7, "tcp64", "host", "1666", "host:1666", true, true},
        {"ssl:host:1666", 8, "ssl", "host", "1666", "host:1666", true, true},
        {"ssl:10.1.2.3:1666", 9, "ssl4", "10.1.2.3", "1666", "10.1.2.3:1666", true, true},
        {"ssl:[::1]:1666", 10, "ssl6", "::1", "1666", "[::1]:1666", true, true},
        {"ssl46:host:1", 11, "ssl46", "host", "1", "host:1", true, true},
        {"ssl64:host:1", 12, "ssl64", "host", "1", "host:1", true, true},
        {"ab:1666", 0, "", "ab", "1666", "ab:1666", true, true},
        {"abcdef:1666", 0, "", "abcdef", "1666", "abcdef:1666", true, true},
        {"[fe80::1]", 5, "tcp6", "fe80::1", "", "[fe80::1]", false, false},
        {"[fe80::1]:1666", 5, "tcp6", "fe80::1", "1666", "[fe80::1]:1666", true, true},
        {"[::1", 0, "", "[:", "1", "[::1", true, true},
        {"host:", 0, "", "host", "", "host:", true, true},
        {"", 0, "", "", "", "", false, false},
        {"rsh:server-command -i", 2, "rsh", "server-command -i", "", "server-command -i", false,
         true},
        {"rsh:cmd with:colons", 2, "rsh", "cmd with:colons", "", "cmd with:colons", false, true},
        {"jsh:cmd", 1, "jsh", "cmd", "", "cmd", false, true},
        {"rsh", 2, "rsh", "rsh", "", "rsh", false, true},
        {"host:abc", 0, "", "host", "abc", "host:abc", true, true},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.text);
        // Without brackets the last colon separates the port, so "::1:1666" gives host "::1". The
        // unclosed "[::1" is split the same way, into "[:" and "1".
        NetPortParser p(r.text);
        EXPECT_EQ(p.GetType(), r.type);
        EXPECT_STREQ(p.Transport().Text(), r.transport);
        EXPECT_STREQ(p.Host().Text(), r.host);
        EXPECT_STREQ(p.Port().Text(), r.port);
        EXPECT_STREQ(p.Address().Text(), r.address);
        EXPECT_EQ(p.HostGiven(), r.hostGiven);
        Error e;
        EXPECT_EQ(p.RequirePort(e), r.requirePort);
        // Only a failing call sets the error, and its message quotes the text as it was given, not
        // the parsed address.
        if (!r.requirePort)
        {
            EXPECT_EQ(ClientConnection::Text(e), std::string("This network address '") + r.text +
                                                     "' does not include a port name or number.");
        }
    }
}

TEST(NetPortParserTest, TextCopiesAndFamilies)
{
    // The argument selects the parts to print. With 3, an ssl prefix is kept and a plain tcp one
    // dropped; with 2, an empty host still leaves the colon; with 1, transport and host are joined
    // without brackets or port, so "tcp6:" and "::1" give "tcp6:::1".
    EXPECT_STREQ(NetPortParser("ssl:host:1666").Text(3).Text(), "ssl:host:1666");
    EXPECT_STREQ(NetPortParser("tcp:host:1666").Text(3).Text(), "host:1666");
    EXPECT_STREQ(NetPortParser("1666").Text(2).Text(), ":1666");
    EXPECT_STREQ(NetPortParser("tcp6:[::1]:1").Text(1).Text(), "tcp6:::1");

    NetPortParser a("ssl:host:1666"), b;
    b = a;
    EXPECT_TRUE(b == a);
    // Changing b must not change a, so an assigned parser is a copy of its own.
    b.Set("ssl:host:1667");
    EXPECT_TRUE(b != a);

    // MustIPv4, MustIPv6, MayIPv4, MayIPv6, PreferIPv4, PreferIPv6, WantsIPv6, SystemOrder
    struct Row
    {
        // Each digit of answers is one question, in the order listed above. "host:1" gives
        // 10101000 with the setting at 0: IPv4 is required, allowed and preferred. With 1 it gives
        // 00110001: both families are allowed and the system's order decides. An explicit family
        // such as tcp4 stays fixed, and a command answers no to everything.
        const char* text;
        int rfc;
        const char* answers;
    } rows[] = {
        {"host:1", 0, "10101000"},    {"host:1", 1, "00110001"},    {"ssl:host:1", 1, "00110001"},
        {"rsh:x", 0, "00000000"},     {"tcp4:h:1", 0, "10101000"},  {"tcp6:h:1", 0, "01010110"},
        {"tcp46:h:1", 0, "00111010"}, {"ssl64:h:1", 0, "00110110"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(std::string(r.text) + " rfc " + std::to_string(r.rfc));
        // Set before the parser is made and in every row, so no row depends on the one before it.
        Tunables::Set(T_NET_RFC3484, r.rfc);
        NetPortParser p(r.text);
        std::string got;
        for (bool v : {p.MustIPv4(), p.MustIPv6(), p.MayIPv4(), p.MayIPv6(), p.PreferIPv4(),
                       p.PreferIPv6(), p.WantsIPv6(), p.SystemOrder()})
            got += v ? '1' : '0';
        EXPECT_EQ(got, r.answers);
    }
    // The setting is global to the process and would otherwise carry over into later tests.
    Tunables::Unset("net.rfc3484");
}

TEST(NetAddressTest, LiteralsAndPatterns)
{
    struct Literal
    {
        const char* text;
        // v4 wants all four parts, v4loose also accepts fewer, as in "1.2.3", and both allow a
        // port after the address. v6 accepts brackets, a zone such as %eth0 and a complete IPv4
        // tail, but nothing after the closing bracket.
        bool v4, v4loose, v6;
    } literals[] = {
        {"1.2.3.4", true, true, false},          {"1.2.3.4:1666", true, true, false},
        {"1.2.3", false, true, false},           {"1.2.3.4.5", false, false, false},
        {"host", false, false, false},           {"::1", false, false, true},
        {"[::1]", false, false, true},           {"fe80::1%eth0", false, false, true},
        {"::ffff:10.1.2.3", false, false, true}, {"1:2", false, false, false},
        {"::1.2", false, false, false},          {"1.2::3", false, false, false},
        {"[::1]x", false, false, false},
    };
    for (const Literal& l : literals)
    {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(NetIsIPv4Literal(StrPtr(l.text), false), l.v4);
        EXPECT_EQ(NetIsIPv4Literal(StrPtr(l.text), true), l.v4loose);
        EXPECT_EQ(NetIsIPv6Literal(StrPtr(l.text)), l.v6);
    }

    // With fewer than four parts, the last one fills all the bytes that remain. "1.65535" has 24
    // bits for its second part and gives 0x0100FFFF, while 16777216 is 2^24 and no longer fits. A
    // leading 0 means octal, so "010" is 8 and "08" is refused; 0x means hexadecimal and needs at
    // least one digit.
    struct Dotted
    {
        const char* text;
        bool ok;
        uint32_t value;
    } dotted[] = {
        {"1.2.3.4", true, 0x01020304},
        {"127.1", true, 0x7F000001},
        {"0x7f.1", true, 0x7F000001},
        {"010.0.0.1", true, 0x08000001},
        {"4294967295", true, 0xFFFFFFFF},
        {"1.65535", true, 0x0100FFFF},
        {"1.16777216", false, 0},
        {"1.2.65535", true, 0x0102FFFF},
        {"1.2.3.256", false, 0},
        {"256.1", false, 0},
        {"08.1", false, 0},
        {"1..2", false, 0},
        {"", false, 0},
        {"1.2.3.4.5", false, 0},
        {"0x", false, 0},
        {"1.2.3.4x", false, 0},
    };
    for (const Dotted& d : dotted)
    {
        SCOPED_TRACE(d.text);
        uint32_t v = 0;
        EXPECT_EQ(NetParseIPv4(StrPtr(d.text), v), d.ok);
        // The value is compared only after a success; a refused text says nothing about what v
        // holds.
        if (d.ok)
        {
            EXPECT_EQ(v, d.value);
        }
    }

    // The whole 127 network counts as loopback, also when mapped into IPv6. "localhost" does not,
    // because the text is judged as an address and no name is looked up.
    for (const char* yes : {"127.0.0.1", "127.9.8.7", "::1", "[::1]", "::ffff:127.0.0.2"})
        EXPECT_TRUE(NetIsLoopback(StrPtr(yes))) << yes;
    for (const char* no : {"128.0.0.1", "::2", "::ffff:10.0.0.1", "localhost", ""})
        EXPECT_FALSE(NetIsLoopback(StrPtr(no))) << no;

    // The text form shows the address, the prefix length and the family found. An unreadable
    // address is kept as it is, without a family mark.
    EXPECT_STREQ(IpAddressPattern("127.0.0.1", 8).Text().Text(), "<127.0.0.1/8%v4>");
    EXPECT_STREQ(IpAddressPattern("::1", 128).Text().Text(), "<::1/128%v6>");
    EXPECT_STREQ(IpAddressPattern("nonsense", -1).Text().Text(), "<nonsense/-1>");
    EXPECT_TRUE(IpAddressPattern("10.0.0.1", 8) == IpAddressPattern("10.0.0.1", 8));
    EXPECT_FALSE(IpAddressPattern("10.0.0.1", 8) == IpAddressPattern("10.0.0.1", 16));
    EXPECT_TRUE(IpAddressPattern("10.1.0.0", 12).Matches(IpAddressPattern("10.15.255.255", -1)));
    EXPECT_FALSE(IpAddressPattern("10.1.0.0", 12).Matches(IpAddressPattern("10.16.0.0", -1)));
    EXPECT_STREQ(IpAddressPattern::KindName(2), "<invalid>");
    EXPECT_STREQ(IpAddressPattern::KindName(7), "<unknown>");
}

TEST(NetEndPointTest, EachPrefixMakesItsKind)
{
    Error e;
    std::unique_ptr<NetEndPoint> tcp(NetEndPoint::Create("tcp6:[::1]:1666", e));
    ASSERT_NE(tcp, nullptr);
    EXPECT_FALSE(e.Test());
    EXPECT_FALSE(tcp->IsPipe());
    EXPECT_EQ(tcp->GetPortParser().GetType(), NetPortParser::kTcp6);
    // The printable host has its brackets again, whereas the parser's Host gives "::1" for the
    // same text.
    EXPECT_STREQ(tcp->PrintableHost().Text(), "[::1]");

    // The secure kinds and the command pipes have endpoints of their own.
    for (const char* port : {"ssl:host:1666", "ssl64:[::1]:1"})
    {
        Error se;
        std::unique_ptr<NetEndPoint> ssl(NetEndPoint::Create(port, se));
        ASSERT_TRUE(ssl) << ClientConnection::Text(se);
        EXPECT_FALSE(ssl->IsPipe());
        EXPECT_TRUE(ssl->GetPortParser().IsSecure());
    }
    Error pe;
    std::unique_ptr<NetEndPoint> pipe(NetEndPoint::Create("rsh:server -i", pe));
    ASSERT_TRUE(pipe);
    EXPECT_TRUE(pipe->IsPipe());
    // The endpoint of a pipe reports no host, although the parser keeps the command text in its
    // own Host.
    EXPECT_STREQ(pipe->Host().Text(), "");
}
