/*
 * Hands the peer's address and key fingerprint to the trust file check.
 */
#include "DebugTrace.h"
#include "NetKnownHost.h"
#include "Rpc.h"
#include "Tunables.h"

void Rpc::CheckKnownHost(Error& e, const StrPtr& trustFile)
{
    StrBuf key(PeerFingerprint());
    // An empty fingerprint, as when not connected, skips the check and leaves e untouched.
    if (!key.Length()) return;

    StrBuf host(PeerAddress(2));
    if (Tunables::Get(DT_RPC) >= 1)
        DebugTrace::Printf("%sChecking host %s pubkey %s\n", TracePrefix(), host.Text(),
                           key.Text());
    NetKnownHost::Check(host, key, trustFile, e);
}
