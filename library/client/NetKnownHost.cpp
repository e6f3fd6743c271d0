#include "NetKnownHost.h"

#include "Error.h"
#include "MsgRpc.h"
#include "TicketFile.h"

namespace
{
// A ticket-file object serves one operation, so each lookup has its own.
bool Lookup(const StrPtr& trustFile, const StrPtr& host, const char* user, StrBuf& out)
{
    TicketFile file(&trustFile);
    const char* v = file.TicketFor(host, StrPtr(user));
    if (!v) return false;
    out.Set(v);
    return true;
}

bool Store(const StrPtr& trustFile, const StrPtr& host, const char* user, const StrPtr& value,
           int remove, Error& e)
{
    TicketFile file(&trustFile);
    return !file.Store(host, StrPtr(user), value, remove, &e) && e.GetSeverity() < E_WARN;
}
} // namespace

void NetKnownHost::Check(const StrPtr& host, const StrPtr& fingerprint, const StrPtr& trustFile,
                         Error& e)
{
    if (!fingerprint.Length()) return;
    StrBuf stored;
    bool known = Lookup(trustFile, host, kTrusted, stored);
    if (known && stored == fingerprint) return;

    StrBuf replacement;
    if (Lookup(trustFile, host, kReplacement, replacement) && replacement == fingerprint)
    {
        // The key the server was expected to switch to: it is trusted
        // from now on, once that is written down.
        Error store;
        if (Store(trustFile, host, kTrusted, fingerprint, 0, store))
            Store(trustFile, host, kReplacement, StrPtr(""), 1, store);
        return;
    }
    e.AddId(known ? MsgRpc::HostKeyChanged : MsgRpc::HostKeyUnknown) << host << fingerprint;
}
