#include "ClientEnvSeam.h"
#include "DebugTrace.h"
#include "MsgRpc.h"
#include "Rpc.h"
#include "Tunables.h"

namespace
{
// The trust file's user parts: the key trusted, and a key accepted to
// replace it.
const StrPtr kTrusted("**++**");
const StrPtr kReplacement("++++++");
} // namespace

void Rpc::CheckKnownHost(Error& e, const StrPtr& trustFile)
{
    StrBuf key(PeerFingerprint());
    if (!key.Length()) return;

    StrBuf host(PeerAddress(2));
    if (Tunables::Get(DT_RPC) >= 1)
        DebugTrace::Printf("%sChecking host %s pubkey %s\n", TracePrefix(), host.Text(), key.Text());

    StrBuf stored;
    bool known = ClientTicketFor(trustFile, host, kTrusted, stored);
    if (known && stored == key) return;

    StrBuf replacement;
    if (ClientTicketFor(trustFile, host, kReplacement, replacement) && replacement == key)
    {
        Error store;
        ClientTicketStore(trustFile, host, kTrusted, key, 0, store);
        if (store.GetSeverity() < E_WARN)
            ClientTicketStore(trustFile, host, kReplacement, key, 1, store);
        e = store;
        return;
    }
    e.AddId(known ? MsgRpc::HostKeyChanged : MsgRpc::HostKeyUnknown) << host << key;
}
