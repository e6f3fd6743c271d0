#include "NetKnownHost.h"

#include "DebugTrace.h"
#include "MsgRpc.h"
#include "NetTrustFileSeam.h"
#include "Tunables.h"

void NetKnownHost::Check(const StrPtr& host, const StrPtr& fingerprint, const StrPtr& trustFile,
                         Error& e)
{
    if (!fingerprint.Length()) return;
    if (Tunables::Get(DT_RPC) >= 1)
        DebugTrace::Printf("%sChecking host %s pubkey %s\n", "", host.Text(), fingerprint.Text());

    StrBuf stored;
    const StrPtr trusted(kTrusted);
    bool known = NetTrustFileLookup(trustFile, host, trusted, stored);
    if (known && stored == fingerprint) return;

    StrBuf replacement;
    if (NetTrustFileLookup(trustFile, host, StrPtr(kReplacement), replacement) &&
        replacement == fingerprint)
    {
        // The key the server was expected to switch to: it is trusted
        // from now on, once that is written down.
        Error store;
        if (NetTrustFileStore(trustFile, host, trusted, fingerprint, false, store))
            NetTrustFileStore(trustFile, host, StrPtr(kReplacement), StrPtr(""), true, store);
        return;
    }
    e.AddId(known ? MsgRpc::HostKeyChanged : MsgRpc::HostKeyUnknown) << host << fingerprint;
}
