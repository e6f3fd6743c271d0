/*
 * Translates between errno values, getaddrinfo results and Winsock codes by linear search through
 * constant tables, and fetches the host's text for them. The main table serves both directions,
 * errno to code and code to name or text; two smaller ones add errno aliases and resolver results.
 * A resolver result of EAI_SYSTEM carries no meaning of its own, so it is passed on to the errno
 * functions with the errno value the caller saved. There is no mutable shared state.
 */
#include "HostErrors.h"

#include <netdb.h>

#include <cerrno>
#include <cstring>

namespace platform
{
namespace
{
struct WinsockEntry
{
    int code;
    const char* name;
    int err; // the errno value that stands for it, 0 when none
};

// Sorted by code. Where two errno values mean one Winsock error the
// second is in kExtraErrno below.
constexpr WinsockEntry kWinsock[] = {
    {10004, "WSAEINTR", EINTR},
    {10009, "WSAEBADF", EBADF},
    {10013, "WSAEACCES", EACCES},
    {10014, "WSAEFAULT", EFAULT},
    {10022, "WSAEINVAL", EINVAL},
    {10024, "WSAEMFILE", EMFILE},
    {10035, "WSAEWOULDBLOCK", EWOULDBLOCK},
    {10036, "WSAEINPROGRESS", EINPROGRESS},
    {10037, "WSAEALREADY", EALREADY},
    {10038, "WSAENOTSOCK", ENOTSOCK},
    {10039, "WSAEDESTADDRREQ", EDESTADDRREQ},
    {10040, "WSAEMSGSIZE", EMSGSIZE},
    {10041, "WSAEPROTOTYPE", EPROTOTYPE},
    {10042, "WSAENOPROTOOPT", ENOPROTOOPT},
    {10043, "WSAEPROTONOSUPPORT", EPROTONOSUPPORT},
    {10044, "WSAESOCKTNOSUPPORT", ESOCKTNOSUPPORT},
    {10045, "WSAEOPNOTSUPP", EOPNOTSUPP},
    {10046, "WSAEPFNOSUPPORT", EPFNOSUPPORT},
    {10047, "WSAEAFNOSUPPORT", EAFNOSUPPORT},
    {10048, "WSAEADDRINUSE", EADDRINUSE},
    {10049, "WSAEADDRNOTAVAIL", EADDRNOTAVAIL},
    {10050, "WSAENETDOWN", ENETDOWN},
    {10051, "WSAENETUNREACH", ENETUNREACH},
    {10052, "WSAENETRESET", ENETRESET},
    {10053, "WSAECONNABORTED", ECONNABORTED},
    {10054, "WSAECONNRESET", ECONNRESET},
    {10055, "WSAENOBUFS", ENOBUFS},
    {10056, "WSAEISCONN", EISCONN},
    {10057, "WSAENOTCONN", ENOTCONN},
    {10058, "WSAESHUTDOWN", ESHUTDOWN},
    {10059, "WSAETOOMANYREFS", ETOOMANYREFS},
    {10060, "WSAETIMEDOUT", ETIMEDOUT},
    {10061, "WSAECONNREFUSED", ECONNREFUSED},
    {10062, "WSAELOOP", ELOOP},
    {10063, "WSAENAMETOOLONG", ENAMETOOLONG},
    {10064, "WSAEHOSTDOWN", EHOSTDOWN},
    {10065, "WSAEHOSTUNREACH", EHOSTUNREACH},
    {10066, "WSAENOTEMPTY", ENOTEMPTY},
    {10067, "WSAEPROCLIM", 0},
    {10068, "WSAEUSERS", EUSERS},
    {10069, "WSAEDQUOT", EDQUOT},
    {10070, "WSAESTALE", ESTALE},
    {10071, "WSAEREMOTE", EREMOTE},
    {10091, "WSASYSNOTREADY", 0},
    {10092, "WSAVERNOTSUPPORTED", 0},
    {10093, "WSANOTINITIALISED", 0},
    {10101, "WSAEDISCON", 0},
    {10102, "WSAENOMORE", 0},
    {10103, "WSAECANCELLED", ECANCELED},
    {10104, "WSAEINVALIDPROCTABLE", 0},
    {10105, "WSAEINVALIDPROVIDER", 0},
    {10106, "WSAEPROVIDERFAILEDINIT", 0},
    {10107, "WSASYSCALLFAILURE", 0},
    {10108, "WSASERVICE_NOT_FOUND", 0},
    {10109, "WSATYPE_NOT_FOUND", 0},
    {10110, "WSA_E_NO_MORE", 0},
    {10111, "WSA_E_CANCELLED", 0},
    {10112, "WSAEREFUSED", 0},
    {11001, "WSAHOST_NOT_FOUND", 0},
    {11002, "WSATRY_AGAIN", 0},
    {11003, "WSANO_RECOVERY", 0},
    {11004, "WSANO_DATA", 0},
};

struct ErrnoAlias
{
    int err;
    int code;
};

// errno values the table above does not carry: EAGAIN may differ from
// EWOULDBLOCK elsewhere; a write to a connection the peer has reset
// fails with EPIPE here and WSAECONNRESET there; EPERM is what Linux
// reports where Winsock says access denied (a firewall's refusal).
constexpr ErrnoAlias kExtraErrno[] = {
    {EAGAIN, 10035},
    {EPIPE, 10054},
    {EPERM, 10013},
};

struct ResolverEntry
{
    int code;
    int winsock;
};

// Several results may share a code, and the order matters on the way back: WinsockCodeText takes
// the first row that matches, so 11004 gives the text of EAI_NODATA, not that of EAI_ADDRFAMILY.
constexpr ResolverEntry kResolver[] = {
    {EAI_NONAME, 11001},     {EAI_AGAIN, 11002},    {EAI_FAIL, 11003},     {EAI_NODATA, 11004},
    {EAI_ADDRFAMILY, 11004}, {EAI_FAMILY, 10047},   {EAI_SOCKTYPE, 10044}, {EAI_SERVICE, 10109},
    {EAI_MEMORY, 10055},     {EAI_BADFLAGS, 10022},
};

// strerror_r comes in two shapes; these overloads take whichever the
// C library declares.
[[maybe_unused]] const char* PickText(int result, const char* buffer)
{
    // The int form of strerror_r writes its text into the buffer and returns nonzero on failure,
    // when the buffer can't be relied on.
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* PickText(const char* result, const char*)
{
    // The pointer form may return a constant string and leave the buffer untouched, so only the
    // result counts.
    return result;
}
} // namespace

std::string ErrnoText(int err)
{
    char buffer[256];
    buffer[0] = 0;
    const char* text = PickText(strerror_r(err, buffer, sizeof buffer), buffer);
    if (!text || !*text) return "Unknown error " + std::to_string(err);
    return text;
}

std::string ResolverText(int code, int savedErrno)
{
    // The caller must save errno right after the failed lookup, since any later call may overwrite
    // it.
    if (code == EAI_SYSTEM) return ErrnoText(savedErrno);
    return gai_strerror(code);
}

int WinsockCodeFromErrno(int err)
{
    // Rows without an errno counterpart hold 0 in err, so a zero let through to the search would
    // come back as 10067, the first such row.
    if (err == 0) return 0;
    for (const WinsockEntry& e : kWinsock)
        if (e.err == err) return e.code;
    // Reached only when the main table has no row: EPIPE, for instance, is missing there and
    // becomes 10054 here.
    for (const ErrnoAlias& a : kExtraErrno)
        if (a.err == err) return a.code;
    return 0;
}

int WinsockCodeFromResolver(int code, int savedErrno)
{
    if (code == 0) return 0;
    if (code == EAI_SYSTEM) return WinsockCodeFromErrno(savedErrno);
    for (const ResolverEntry& r : kResolver)
        if (r.code == code) return r.winsock;
    return 0;
}

const char* WinsockName(int code)
{
    for (const WinsockEntry& e : kWinsock)
        if (e.code == code) return e.name;
    // A gap inside the range still gets a non-null name: 10020 has no row and gives "NO_ERROR",
    // while 11005 gives null.
    if (code >= 10001 && code <= 10112) return "NO_ERROR";
    return nullptr;
}
std::string WinsockCodeText(int code)
{
    // Rows with err 0 are passed over so that the resolver table can still answer: 10109 has no
    // errno value, but EAI_SERVICE maps to it and supplies the text. 10091 is in neither usable
    // place and gives an empty string.
    for (const WinsockEntry& e : kWinsock)
        if (e.code == code && e.err) return ErrnoText(e.err);
    for (const ResolverEntry& r : kResolver)
        if (r.winsock == code) return ResolverText(r.code);
    return {};
}
} // namespace platform
