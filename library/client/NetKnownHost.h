// NetKnownHost: the check of a secure server's key against the trust
// file, before the first command of a connection. The connection gives
// the server's address as it sees it and the fingerprint its transport
// received; a transport that is not secure has none, and then nothing is
// checked.
#pragma once

#include "Error.h"
#include "StrBuf.h"

class NetKnownHost
{
public:
    // Fine when the trusted fingerprint of the host is this one, or when
    // the replacement fingerprint is (it then becomes the trusted one).
    // Otherwise the changed-key message when a trusted one exists, else
    // the unknown-key message, each with the host and the fingerprint;
    // the caller adds the command that establishes trust.
    static void Check(const StrPtr& host, const StrPtr& fingerprint, const StrPtr& trustFile,
                      Error& e);

    static constexpr const char* kTrusted = "**++**";
    static constexpr const char* kReplacement = "++++++";
};
