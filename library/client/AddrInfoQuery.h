// AddrInfoQuery: one address lookup through getaddrinfo. Flags are given
// in the library's own values (0x1 passive, 0x100 all, 0x400 only
// configured families, 0x800 IPv4-mapped) and translated for the host.
#pragma once

#include <netdb.h>

#include "StrBuf.h"

class AddrInfoQuery
{
public:
    enum Flags
    {
        kPassive = 0x1,
        kAll = 0x100,
        kAddrConfig = 0x400,
        kV4Mapped = 0x800,
    };

    AddrInfoQuery() = default;
    AddrInfoQuery(const AddrInfoQuery&) = delete;
    AddrInfoQuery& operator=(const AddrInfoQuery&) = delete;
    ~AddrInfoQuery() { Release(); }

    // Empty texts mean none.
    void SetHost(const StrPtr& host) { hostText.Set(host); }
    void SetPort(const StrPtr& port) { portText.Set(port); }
    void SetFlags(int f) { flags = f; }
    void SetFamily(int f) { family = f; }
    int GetFlags() const { return flags; }
    int GetFamily() const { return family; }

    // Releases an earlier result and looks up again: the getaddrinfo
    // code (0 on success), also kept with the errno value it came with.
    int Lookup();
    const addrinfo* Result() const { return result; }
    int Code() const { return code; }
    int SavedErrno() const { return savedErrno; }
    void Release();

private:
    StrBuf hostText;
    StrBuf portText;
    int flags = 0;
    int family = 0; // AF_UNSPEC
    addrinfo* result = nullptr;
    int code = 0;
    int savedErrno = 0;
};
