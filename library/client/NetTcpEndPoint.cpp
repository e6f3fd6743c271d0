/*
 * Turns a parsed port into a socket for connecting, listening or a bind test. OpenSocket serves
 * all three modes: it gets candidate addresses from Resolve and hands at most two, of different
 * families, to TryAddress, which sets the options and then binds or goes through ConnectWaiting.
 * Connect and Accept wrap the descriptor they get in a new transport. Listen keeps its own in
 * sock, which Accept, Address and Unlisten use, so Listen has to come before Accept. Failures
 * gather in the caller's Error, and a later retry or success clears them.
 */
#include "NetTcpEndPoint.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "AddrInfoQuery.h"
#include "DebugTrace.h"
#include "MsecTimer.h"
#include "MsgRpc.h"
#include "NetAddress.h"
#include "NetErrors.h"
#include "NetTcpTransport.h"
#include "Tunables.h"

namespace
{
// Both are compared with what NetErrors::LastCode() gives after SetFromResolver, not with the
// resolver's own return value, so they must stay in LastCode()'s numbering.
constexpr int kWsaInvalid = 10022;
constexpr int kWsaHostNotFound = 11001;

// Keeps the resolver's order within a family; null when the list is empty or the family is absent.
const addrinfo* FirstOf(const addrinfo* list, int family)
{
    for (const addrinfo* a = list; a; a = a->ai_next)
        if (a->ai_family == family) return a;
    return nullptr;
}

void Text(const addrinfo* a, StrBuf& out)
{
    NetAddressText(a->ai_family, a->ai_addr, NAF_PORT, out);
}
} // namespace

NetTcpEndPoint::NetTcpEndPoint(Error&) {}

NetTcpEndPoint::~NetTcpEndPoint()
{
    Unlisten();
}

void NetTcpEndPoint::Unlisten()
{
    if (sock >= 0) close(sock);
    // The reset makes a second call harmless, as when the destructor follows an explicit Unlisten;
    // otherwise a descriptor number reused meanwhile could be closed.
    sock = -1;
}

// Asks the kernel rather than the parser, so a port the system picked shows its real number. The
// text lives in one member buffer that the next call overwrites.
const StrPtr& NetTcpEndPoint::Address(int flags)
{
    sockaddr_storage a;
    socklen_t len = sizeof a;
    if (sock < 0 || getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len))
        addressText.Set("unknown");
    else
        NetAddressText(a.ss_family, reinterpret_cast<sockaddr*>(&a), flags, addressText);
    return addressText;
}

const StrPtr& NetTcpEndPoint::PrintableHost()
{
    const StrBuf& h = parser.Host();
    // Brackets keep the address's colons apart from a port's: "::1" becomes "[::1]", while "[::1]"
    // is copied unchanged.
    if (NetIsIPv6Literal(h) && !(h.Length() && h.Text()[0] == '['))
    {
        hostText.Clear();
        hostText << "[" << h << "]";
    }
    else
        hostText.Set(h);
    return hostText;
}

bool NetTcpEndPoint::Resolve(int mode, const StrPtr& host, const StrPtr& port, AddrInfoQuery& query,
                             Error& e)
{
    StrBuf logPort;
    logPort << "[" << host << "]:" << port;

    // Only numbers are checked: "70000" is refused here, while a service name or an empty port
    // goes on to the lookup.
    if (port.Length() && port.IsInteger() && (port.Atoi64() < 0 || port.Atoi64() > 65535))
    {
        e.AddId(MsgRpc::TcpPortRange) << port;
        return false;
    }

    int family = parser.MustIPv4() ? AF_INET : parser.MustIPv6() ? AF_INET6 : AF_UNSPEC;
    int flags =
        parser.WantsIPv6() ? AddrInfoQuery::kAll : AddrInfoQuery::kAll | AddrInfoQuery::kAddrConfig;
    if (mode != kConnect)
    {
        flags |= AddrInfoQuery::kPassive;
        if (parser.MayIPv4() && parser.MayIPv6()) flags |= AddrInfoQuery::kV4Mapped;
    }

    query.SetHost(host);
    query.SetPort(port);
    query.SetFamily(family);
    query.SetFlags(flags);
    const int trace = Tunables::Get(DT_NET);
    if (trace >= 1)
        DebugTrace::Printf("NetTcpEndPoint::GetAddrInfo(port=%s, family=%d, flags=0x%x)\n",
                           logPort.Text(), family, flags);

    // Returns 0, or LastCode() with the text added to e. It uses the flags last set on the query,
    // so a retry must call SetFlags and clear e first.
    auto lookup = [&]()
    {
        int code = query.Lookup();
        if (!code) return 0;
        NetErrors::SetFromResolver(code, query.SavedErrno());
        StrBuf text;
        Error::LastNetErrorText(text);
        e.AddId(MsgRpc::ErrorText) << text;
        return NetErrors::LastCode();
    };

    int code = lookup();
    // The first retry drops kAll and kV4Mapped; only kPassive (when not connecting) and
    // kAddrConfig (unless IPv6 is wanted) can remain.
    if (code == kWsaInvalid)
    {
        flags = (parser.WantsIPv6() ? 0 : AddrInfoQuery::kAddrConfig) |
                (mode != kConnect ? AddrInfoQuery::kPassive : 0);
        query.SetFlags(flags);
        if (trace >= 1)
            DebugTrace::Printf(
                "%s NetTcpEndPoint::GetAddrInfo(port=%s, family=%d, flags=0x%x) [retry]\n", Side(),
                logPort.Text(), family, flags);
        e.Clear();
        code = lookup();
    }
    // Looks at the latest code and flags, so it can follow either the first lookup or the retry
    // above. When the parser wants IPv6, kAddrConfig was never set and this step is skipped.
    if (code == kWsaHostNotFound && (flags & AddrInfoQuery::kAddrConfig))
    {
        flags &= ~AddrInfoQuery::kAddrConfig;
        query.SetFlags(flags);
        if (trace >= 1)
            DebugTrace::Printf(
                "%s NetTcpEndPoint::GetAddrInfo(port=%s, family=%d, flags=0x%x) [retry-2]\n",
                Side(), logPort.Text(), family, flags);
        e.Clear();
        code = lookup();
    }
    return query.Code() == 0;
}

int NetTcpEndPoint::ConnectWaiting(int s, const sockaddr* to, unsigned length)
{
    // Without blocking, so that cancel and net.maxwait hold while an
    // unreachable address is tried, not only once connected.
    int flags = fcntl(s, F_GETFL);
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
    int r = connect(s, to, length);
    // An interrupted connect goes on in the background, so it is awaited like one in progress
    // rather than called again. An immediate refusal skips the wait with errno intact.
    if (r < 0 && (errno == EINPROGRESS || errno == EINTR))
    {
        const int maxWait = Tunables::Get(T_NET_MAXWAIT);
        MsecTimer timer;
        int failure = 0;
        for (;;)
        {
            pollfd p = {s, POLLOUT, 0};
            int ready = poll(&p, 1, kConnectPollMs);
            if (ready > 0)
            {
                // Readiness only says that the attempt is over; SO_ERROR holds 0 if it connected,
                // or the reason it failed.
                socklen_t len = sizeof failure;
                if (getsockopt(s, SOL_SOCKET, SO_ERROR, &failure, &len) != 0) failure = errno;
                break;
            }
            if (ready < 0 && errno != EINTR)
            {
                failure = errno;
                break;
            }
            if (keepAlive && !keepAlive->IsAlive())
            {
                failure = ECANCELED;
                break;
            }
            // The limit is in seconds: 30 gives 30000 ms, and 0 means no limit. Widening before
            // the multiplication prevents overflow. The check runs between polls, so the wait can
            // overrun by about one slice.
            if (maxWait > 0 && timer.MsecSince() >= int64_t(maxWait) * 1000)
            {
                failure = ETIMEDOUT;
                break;
            }
        }
        r = failure ? -1 : 0;
        errno = failure;
    }
    // Restoring the flags may change errno, which the caller reads for the failure, so it is
    // carried across.
    int err = errno;
    fcntl(s, F_SETFL, flags);
    errno = err;
    return r;
}

// On success the caller owns the descriptor; on failure it is already closed and e holds the
// reason.
int NetTcpEndPoint::TryAddress(int mode, const addrinfo* a, Error& e)
{
    const int trace = Tunables::Get(DT_NET);
    StrBuf where;
    Text(a, where);
    if (trace >= 1)
        DebugTrace::Printf("%s NetTcpEndPoint try socket(%d, %d, %d, %s)\n", Side(), a->ai_family,
                           a->ai_socktype, a->ai_protocol, where.Text());

    int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0)
    {
        NetErrors::SetFromErrno(errno);
        e.AddSocketError("socket", StrPtr("create"));
        if (trace >= 1)
        {
            StrBuf why;
            Error::LastNetErrorText(why);
            DebugTrace::Printf("%s NetTcpEndPoint socket(%d, %d, %d) failed, error = %s\n", Side(),
                               a->ai_family, a->ai_socktype, a->ai_protocol, why.Text());
        }
        return -1;
    }

    // Raise the kernel's buffers to net.tcpsize, never lower them; what
    // the kernel reports (Linux doubles what it was given) is compared.
    int want = Tunables::Get(T_NET_TCPSIZE);
    static constexpr struct
    {
        int option;
        const char* name;
    } kSizes[] = {{SO_SNDBUF, "SO_SNDBUF"}, {SO_RCVBUF, "SO_RCVBUF"}};
    // Sizes are set before bind or connect because TCP agrees its window scaling during the
    // handshake. A size that cannot be read is treated as too small.
    for (const auto& o : kSizes)
    {
        int have = 0;
        socklen_t len = sizeof have;
        if (getsockopt(s, SOL_SOCKET, o.option, &have, &len) || have < want)
            NetSetSocketOption("NetTcpEndPoint", s, SOL_SOCKET, o.option, &want, sizeof want,
                               o.name);
    }
    bool listening = mode != kConnect;
    if (listening && a->ai_family == AF_INET6)
    {
        // With 0 one IPv6 socket also takes IPv4 peers. The option must be set before bind to have
        // effect.
        int only = parser.MustIPv6() ? 1 : 0;
        if (trace >= 1)
            DebugTrace::Printf("%s NetTcpEndPoint setsockopt(IPV6_V6ONLY, %d)\n", Side(), only);
        NetSetSocketOption("NetTcpEndPoint", s, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only,
                           "IPV6_V6ONLY");
    }
    // Virtual, so a derived endpoint can add options while the socket is still unbound and
    // unconnected.
    MoreSocketOptions(s, listening);

    int r;
    if (listening)
    {
        do
            r = bind(s, a->ai_addr, a->ai_addrlen);
        while (r < 0 && errno == EINTR);
    }
    else
        r = ConnectWaiting(s, a->ai_addr, a->ai_addrlen);
    if (r < 0)
    {
        bool v6 = a->ai_family == AF_INET6;
        const char* op =
            listening ? (v6 ? "bind (IPv6)" : "bind") : (v6 ? "connect (IPv6)" : "connect");
        // Bind and connect failures carry the system's own text.
        NetErrors::SetFromErrno(errno);
        e.AddNetError(op, where);
        close(s);
        return -1;
    }
    return s;
}

int NetTcpEndPoint::OpenSocket(int mode, Error& e)
{
    StrBuf host, port;
    // A bind test requires no port and leaves it empty; without a host part, the parser's
    // Address() stands in.
    if (mode == kBindTest)
        host.Set(parser.Host().Length() ? parser.Host() : parser.Address());
    else
    {
        if (!parser.RequirePort(e)) return -1;
        host.Set(parser.Host());
        port.Set(parser.Port());
    }

    AddrInfoQuery query;
    if (!Resolve(mode, host, port, query, e)) return -1;
    const addrinfo* list = query.Result();

    const addrinfo* first;
    const addrinfo* second = nullptr;
    // System order takes the head of the list, then the first entry of another family. Otherwise
    // the parser's preference picks the family, and the other one is added only if allowed.
    // Further addresses of the same family are not tried.
    if (parser.SystemOrder())
    {
        first = list;
        if (first)
            for (const addrinfo* a = first->ai_next; a && !second; a = a->ai_next)
                if (a->ai_family != first->ai_family) second = a;
    }
    else
    {
        bool v6First = parser.PreferIPv6();
        first = FirstOf(list, v6First ? AF_INET6 : AF_INET);
        if (v6First ? parser.MayIPv4() : parser.MayIPv6())
            second = FirstOf(list, v6First ? AF_INET : AF_INET6);
    }

    int s = -1;
    if (first) s = TryAddress(mode, first, e);
    // Also reached when the preferred family had no address at all, so first may be null while
    // second is not.
    if (s < 0 && second) s = TryAddress(mode, second, e);
    // A fallback that worked must not leave the first address's failure in e.
    if (s >= 0) e.Clear();
    return s;
}

NetTransport* NetTcpEndPoint::Connect(Error& e)
{
    int s = OpenSocket(kConnect, e);
    if (s < 0)
    {
        e.AddId(MsgRpc::TcpConnect) << parser.Address();
        return nullptr;
    }
    if (Tunables::Get(DT_NET) >= 1)
        DebugTrace::Printf("%s NetTcpEndpoint connect on %d\n", Side(), s);
    // The caller owns the transport, and the transport takes over the descriptor.
    auto* t = new NetTcpTransport(s, false);
    t->SetPortParser(parser);
    return t;
}

void NetTcpEndPoint::Listen(Error& e)
{
    // Set before OpenSocket so that its debug lines already carry the listening side's mark.
    listener = true;
    Unlisten();
    sock = OpenSocket(kListen, e);
    if (sock < 0)
    {
        e.AddId(MsgRpc::TcpListen) << parser.Address();
        return;
    }
    if (listen(sock, Tunables::Get(T_NET_BACKLOG)) < 0)
    {
        NetErrors::SetFromErrno(errno);
        e.AddSocketError("listen", parser.PortText());
        // Address reads the bound socket, so it has to be asked before Unlisten closes it.
        e.AddId(MsgRpc::TcpListen) << Address(NAF_PORT);
        Unlisten();
        return;
    }
    if (Tunables::Get(DT_NET) >= 1)
        DebugTrace::Printf("%s NetTcpEndPoint %s listening\n", Side(), Address(NAF_PORT).Text());
}

int NetTcpEndPoint::ListenCheck(Error& e)
{
    int s = OpenSocket(kBindTest, e);
    if (s >= 0) close(s);
    // The number is only a sign: non-negative means the bind worked, but that descriptor is
    // already closed. The listening socket in sock is not touched.
    return s;
}

int NetTcpEndPoint::AcceptSocket()
{
    int s;
    // SOCK_CLOEXEC marks the socket in the same call, leaving no gap in which a program started by
    // another thread could inherit it.
    do
        s = accept4(sock, nullptr, nullptr, SOCK_CLOEXEC);
    while (s < 0 && errno == EINTR);
    return s;
}

NetTransport* NetTcpEndPoint::Accept(Error& e)
{
    if (Tunables::Get(DT_NET) >= 1)
        DebugTrace::Printf("%s NetTcpEndpoint accept on %d\n", Side(), sock);
    int s = AcceptSocket();
    if (s < 0)
    {
        NetErrors::SetFromErrno(errno);
        e.AddSocketError("accept", StrPtr("socket"));
        e.AddId(MsgRpc::TcpAccept);
        return nullptr;
    }
    auto* t = new NetTcpTransport(s, true);
    t->SetPortParser(parser);
    return t;
}

// Answers true whenever the comparison cannot be made, and drops the error. Only this endpoint's
// port is resolved: if ours is "http" and theirs "80", both come to 80 and the answer is false.
bool NetTcpEndPoint::PortDiffers(const StrPtr& other)
{
    NetPortParser theirs(other);
    Error e;
    if (!theirs.RequirePort(e)) return true;

    AddrInfoQuery query;
    const StrBuf& host = parser.Host().Length() ? parser.Host() : parser.PortText();
    if (!Resolve(kBindTest, host, parser.Port(), query, e)) return true;
    bool v6First = parser.PreferIPv6();
    const addrinfo* a = FirstOf(query.Result(), v6First ? AF_INET6 : AF_INET);
    if (!a && (v6First ? parser.MayIPv4() : parser.MayIPv6()))
        a = FirstOf(query.Result(), v6First ? AF_INET : AF_INET6);
    if (!a) return true;
    int port = NetAddressPort(a->ai_addr);
    return port <= 0 || port != theirs.Port().Atoi();
}
