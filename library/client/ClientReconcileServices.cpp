// The reconcile services of the client: the end of a reconcile, and the
// parallel transfers the server starts in child processes.
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include "Client.h"
#include "ClientServices.h"
#include "Error.h"
#include "MsgSupp.h"
#include "ProcessSpawn.h"
#include "ReconcileHandle.h"

namespace
{
// No server gets more transfer processes than this started on the
// client at once.
constexpr int kMaxTransmitters = 8;

Client& ClientOf(Rpc& rpc) { return static_cast<Client&>(rpc); }

std::string Text(const StrPtr& s) { return std::string(s.Text(), size_t(s.Length())); }

// A count the server sent: digits only, at most max.
bool Count(const StrPtr* v, long max, long& out)
{
    if (!v || !v->Length() || v->Length() > 10) return false;
    out = 0;
    for (int i = 0; i < v->Length(); ++i)
    {
        char c = v->Text()[i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return out <= max;
}

void Refuse(Error& e, const std::string& why)
{
    e.AddText(E_FAILED, ("Parallel file transfer refused: " + why).c_str());
}
} // namespace

void ClientServices::ReconcileFlush(Rpc& rpc, Error&)
{
    Client& client = ClientOf(rpc);
    Error ignored;
    delete client.Handles().ObjectOf(StrPtr(ReconcileHandle::kName), &ignored);
}

void ClientServices::ReceiveFiles(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    Error bad;
    StrPtr* token = client.Need("token", &bad);
    StrPtr* peer = client.Need("peer", &bad);
    if (bad.Test()) return client.ReportHandlerError(bad);

    // The server decides how many programs run here and with which
    // values: only the program the user named, a few at a time, and
    // values that cannot pass for options.
    long peers = 0, blocks = 0, scan = 0;
    const StrPtr& program = client.GetParallelProgram();
    StrPtr* blockCount = client.Find("blockCount");
    StrPtr* scanSize = client.Find("scanSize");
    if (!Count(peer, 1L << 30, peers))
        Refuse(bad, "'peer' is not a number.");
    else if (peers == 0)
        return;
    else if (!program.Length() || program.Text()[0] != '/')
        Refuse(bad, "no transfer program is set by absolute path.");
    else if (peers > kMaxTransmitters)
        Refuse(bad, "the server asked for " + Text(*peer) + " processes, at most " +
                        std::to_string(kMaxTransmitters) + " are allowed.");
    else if (blockCount && !Count(blockCount, 0x7fffffff, blocks))
        Refuse(bad, "'blockCount' is not a number.");
    else if (scanSize && !Count(scanSize, 0x7fffffff, scan))
        Refuse(bad, "'scanSize' is not a number.");
    else if (!token->Length() || token->Text()[0] == '-')
        Refuse(bad, "the token is not valid.");
    if (bad.Test()) return client.ReportHandlerError(bad);

    std::vector<std::string> args = {Text(program),       "-p", Text(client.GetPort()), "-u",
                                     Text(client.GetUser()), "-c", Text(client.GetClient())};
    if (client.Find("proxyload")) args.push_back("-Zproxyload");
    args.insert(args.end(), {"transmit", "-t", Text(*token)});
    if (blockCount) args.insert(args.end(), {"-b", std::to_string(blocks)});
    if (scanSize) args.insert(args.end(), {"-s", std::to_string(scan)});
    if (client.Find("clientSend")) args.push_back("-r");
    StrBuf confirm;
    if (StrPtr* c = client.Find("confirm")) confirm.Set(*c);

    // The password goes to the children's environment only.
    std::vector<std::string> environment;
    platform::SpawnIo io;
    if (client.GetPassword().Length())
    {
        environment.push_back("QXPASSWD=" + Text(client.GetPassword()));
        io.environment = &environment;
    }

    std::vector<pid_t> started;
    for (long i = 0; i < peers; ++i)
    {
        pid_t pid = -1;
        if (int rc = platform::SpawnProcess(args, io, pid))
        {
            errno = rc;
            e.AddSysError("Execution Failed", program);
            break;
        }
        started.push_back(pid);
    }
    bool failed = false;
    for (pid_t pid : started)
        failed |= platform::WaitProcess(pid) != 0;
    if (e.Test()) return;
    if (failed)
    {
        client.IncrementErrors();
        if (confirm.Length()) client.Confirm(confirm);
    }
}
