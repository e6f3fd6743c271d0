/*
 * Exchanges messages of named variables with a peer over one transport. An invoke adds the
 * function name to the variables in sendBuffer and sends them; Dispatch then receives messages and
 * runs their handlers for as long as its mode asks. Flow control rests on two byte counts:
 * duplexFsend, sent since the last "flush1", and duplexFrecv, still counted as outstanding. An
 * error in either direction stops further sends, and Connect clears both errors for a new
 * connection. A Disconnect must come between two connections.
 */
#include "Rpc.h"

#include <cstdlib>
#include <cstring>

#include "DebugTrace.h"
#include "ErrorLogger.h"
#include "MsgRpc.h"
#include "NetEndPoint.h"
#include "RpcRecvBuffer.h"
#include "RpcSendBuffer.h"
#include "RpcService.h"
#include "RpcTransport.h"
#include "SignalCleanup.h"
#include "Tunables.h"

namespace
{
// Indexed by TraceKind, so the order is fixed: kind 4 gives "bgd: " and kind 12 "dmrpc: ".
// TracePrefix answers a number outside the table with an empty text.
const char* const kTracePrefixes[] = {
    "",     "rmt: ", "px: ",    "",      "bgd: ", "pxc: ",   "rpl: ",
    "bs: ", "bc: ",  "rauth: ", "sbx: ", "ukn: ", "dmrpc: ",
};

// Each "flush1" counts as this many bytes on both sides.
constexpr int kFlushCost = 60;

int Trace()
{
    return Tunables::Get(DT_RPC);
}

StrPtr NumberText(int v, char (&buf)[24])
{
    int n = std::snprintf(buf, sizeof buf, "%d", v);
    // The text lives in the caller's buf, so it is good only until the next call with the same
    // buffer.
    return StrPtr(buf, n);
}
} // namespace

Rpc::Rpc(RpcService* s)
    : service(s), sendBuffer(new RpcSendBuffer), recvBuffer(new RpcRecvBuffer),
      connectionVars(new StrBufDict), lowmark(Tunables::Get(T_RPC_LOWMARK)),
      himark(Tunables::Get(T_RPC_HIMARK)), rhimark(Tunables::Get(T_RPC_HIMARK))
{
}

Rpc::~Rpc()
{
    // Comes first, so that a signal cannot reach an object that is being taken apart. Disconnect
    // follows while the buffers still exist, because the transport is attached to sendBuffer.
    if (cleanupAdded) SignalCleanup::Global().Remove(this);
    Disconnect();
    delete sendBuffer;
    delete recvBuffer;
    for (RpcRecvBuffer* b : levelBuffers)
        delete b;
    delete connectionVars;
}

const char* Rpc::TracePrefix()
{
    int k = TraceKind();
    return k >= 0 && k < int(sizeof kTracePrefixes / sizeof *kTracePrefixes) ? kTracePrefixes[k]
                                                                             : "";
}

// The dictionary view: reads the message received, writes the one to send.

StrPtr* Rpc::DoFind(const StrPtr& name)
{
    return recvBuffer->Vars().Find(name);
}

void Rpc::DoPut(const StrPtr& name, const StrPtr& value)
{
    // Goes to the outgoing message, so a value just put is not what DoFind returns for that name.
    sendBuffer->PutVar(name, value);
}

bool Rpc::DoRemove(const StrPtr& name)
{
    if (!recvBuffer->Vars().Find(name)) return false;
    recvBuffer->Vars().Remove(name);
    return true;
}

int Rpc::DoEntryAt(int i, StrPtr& name, StrPtr& value)
{
    return recvBuffer->Vars().EntryAt(i, name, value);
}

void Rpc::DoClear()
{
    sendBuffer->Clear();
}

const StrPtr& Rpc::LocalAddress(int flags)
{
    static const StrPtr none("", 0);
    return transport ? transport->LocalAddress(flags) : none;
}

const StrPtr& Rpc::PeerAddress(int flags)
{
    static const StrPtr none("", 0);
    return transport ? transport->PeerAddress(flags) : none;
}

int Rpc::PositionalCount()
{
    return recvBuffer->ArgCount();
}

StrPtr* Rpc::PositionalArgs(int index)
{
    return recvBuffer->GetArg(index);
}

StrPtr* Rpc::PositionalAt(int index, Error& e)
{
    StrPtr* v = recvBuffer->GetArg(index);
    if (!v) e.AddId(MsgRpc::PosParamMissing);
    return v;
}

// Connection lifecycle.

void Rpc::FlushOnSignal(void* object)
{
    // The object is the this pointer that Connect registered. The registration outlasts a
    // Disconnect, hence the test for a transport.
    Rpc* rpc = static_cast<Rpc*>(object);
    if (rpc->transport) rpc->transport->Flush(rpc->sendError, rpc->sendError);
}

void Rpc::Connect(Error& e)
{
    // A second Connect is refused before anything is reset, so the open connection keeps its
    // state.
    if (transport)
    {
        e.AddId(MsgRpc::ReConnect);
        return;
    }
    sendBuffer->Clear();
    sendError.Clear();
    recvError.Clear();
    // Counts left from an earlier connection would make Dispatch wait for acknowledgements the new
    // peer does not owe.
    duplexFsend = duplexFrecv = duplexRsend = duplexRrecv = 0;
    dispatchDepth = 0;
    endDispatch = 0;
    protocolSent = 0;

    NetEndPoint* endpoint = service->Endpoint();
    NetTransport* t = nullptr;
    if (service->GetMode() == RpcService::kListening && endpoint)
        t = endpoint->Accept(e);
    else if (service->GetMode() == RpcService::kConnecting && endpoint)
    {
        // Handed over before connecting, so the endpoint already has it during the attempt.
        endpoint->SetKeepAlive(keepAlive);
        t = endpoint->Connect(e);
    }
    else if (service->GetMode() == RpcService::kUnopened)
        e.AddId(MsgRpc::NotOpened);
    else
        e.AddId(MsgRpc::InvalidServerPort) << "no endpoint";

    if (!t || e.GetSeverity() >= E_WARN)
    {
        // An endpoint may return a transport and still report an error; the transport is then
        // dropped.
        delete t;
        if (!e.Test()) e.AddId(MsgRpc::NotOpened);
        // With both errors set, later sends only clear their message and Dispatch stops instead of
        // waiting.
        sendError = e;
        recvError = e;
        return;
    }
    transport = new RpcTransport(t);
    transport->SetBufferSizes(himark, rhimark);
    transport->Attach(*sendBuffer);
    if (keepAlive) transport->SetKeepAlive(keepAlive);
    // Registered once per object on the connecting side; cleanupAdded stays set across reconnects
    // so that no second entry is made.
    if (service->GetMode() == RpcService::kConnecting && !cleanupAdded)
    {
        SignalCleanup::Global().Add(FlushOnSignal, this);
        cleanupAdded = true;
    }
}

void Rpc::Handshake(Error& e)
{
    if (transport) transport->DoHandshake(e);
}

void Rpc::FlushOutput()
{
    if (transport) transport->Flush(recvError, sendError);
}

void Rpc::Disconnect()
{
    if (!transport) return;
    // Queued output has to leave before Close. The null pointer set at the end makes a repeated
    // call do nothing and lets Connect run again.
    transport->Flush(recvError, sendError);
    transport->Close();
    delete transport;
    transport = nullptr;
}

// Sending.

void Rpc::SendProtocol()
{
    // Its own buffer: the caller's message may be half built.
    RpcSendBuffer msg;
    msg.AppendEncoded(service->ProtocolVars().Bytes());
    StrPtr name, value;
    // Connection variables follow the service's own, and the buffer sizes come from the live
    // transport, so this needs an open connection; SendOne has checked that.
    for (int i = 0; connectionVars->EntryAt(i, name, value); ++i)
        msg.PutVar(name, value);
    char buf[24];
    msg.PutVar("sndbuf", NumberText(transport->SendBufferSize(), buf));
    msg.PutVar("rcvbuf", NumberText(transport->ReceiveBufferSize(), buf));
    msg.PutVar("func", StrPtr("protocol"));
    if (Trace() >= 2) DebugTrace::Printf("%sRpc invoking protocol\n", TracePrefix());
    timer.Begin();
    transport->SendMessage(msg, recvError, sendError);
    sendMsecs += timer.MsecSince();
}

int Rpc::SendOne(const char* function)
{
    if (sendError.GetSeverity() >= E_WARN || recvError.GetSeverity() >= E_WARN || !transport)
    {
        // The unsent variables are dropped, or they would turn up in the next message.
        sendBuffer->Clear();
        return 0;
    }
    // The first message on a connection is preceded by the protocol message, unless the caller is
    // sending "protocol" itself.
    if (!protocolSent && std::strcmp(function, "protocol")) SendProtocol();
    protocolSent = 1;

    sendBuffer->PutVar("func", StrPtr(function));
    if (Trace() >= 2) DebugTrace::Printf("%sRpc invoking %s\n", TracePrefix(), function);
    // Closes a variable begun with BeginVar, so that the length below covers the whole message.
    sendBuffer->EndVar();
    // Counted before it goes: one built in the send queue leaves the
    // buffer empty.
    int n = sendBuffer->Length() + RpcTransport::kHeaderSize;
    timer.Begin();
    transport->SendMessage(*sendBuffer, recvError, sendError);
    sendMsecs += timer.MsecSince();
    // Returning 0 keeps a failed message out of the caller's flow-control counts. Its variables
    // stay until the next SendOne clears them.
    if (sendError.GetSeverity() >= E_WARN) return 0;

    sendBuffer->Clear();
    ++sendCount;
    sendBytes += n;
    return n;
}

void Rpc::Invoke(const char* function)
{
    int n = SendOne(function);
    // Outside a counted exchange the message is neither added to the flow counts nor followed by a
    // Dispatch. Within one, its bytes count like the rest.
    if (duplexRrecv)
    {
        duplexFsend += n;
        duplexFrecv += n;
        Dispatch(kUntilHimark, service->Dispatcher());
    }
}

void Rpc::InvokeAndWait(const char* function)
{
    InvokeAndWaitSized(function, 0);
}

void Rpc::InvokeAndWaitSized(const char* function, int extra)
{
    // The extra bytes are added to the flow counts only, not to sendBytes.
    int n = SendOne(function) + extra;
    duplexFsend += n;
    duplexFrecv += n;
    Dispatch(kUntilHimark, service->Dispatcher());
}

void Rpc::InvokeCounted(const char* function)
{
    // Raised before the Dispatch below, which then uses rhimark as its limit and reports
    // duplexRsend to the peer as "rseq".
    ++duplexRsend;
    ++duplexRrecv;
    int n = SendOne(function);
    duplexFsend += n;
    duplexFrecv += n;
    Dispatch(kUntilHimark, service->Dispatcher());
}

void Rpc::InvokeAndFlush(const char* function)
{
    int n = SendOne(function);
    duplexFsend += n;
    duplexFrecv += n;
    // Sends a "flush1" for whatever is counted but does not wait for an answer, unless sending has
    // failed.
    Dispatch(kFlushOnly, service->Dispatcher());
}

StrBuf& Rpc::BeginVar(const char* name)
{
    return sendBuffer->BeginVar(name);
}

void Rpc::EchoReceivedVars()
{
    sendBuffer->CopyVars(*recvBuffer);
}

void Rpc::SetConnectionVar(const char* name, const StrPtr& value)
{
    connectionVars->Replace(name, value);
}

void Rpc::LoopbackMessage(Error& e)
{
    // Turns the message being built into the one received without using the transport. The open
    // variable must be closed before the bytes are copied, and the send buffer is emptied only
    // after that.
    sendBuffer->EndVar();
    recvBuffer->Clear();
    recvBuffer->Bytes().Set(sendBuffer->Bytes());
    recvBuffer->Parse(e);
    sendBuffer->Clear();
}

// Dispatching.

void Rpc::Dispatch(int mode, RpcDispatcher* dispatcher)
{
    // A handler may invoke and so dispatch once more inside the first; a third level returns at
    // once, leaving the reading to the levels above it.
    if (dispatchDepth >= 2) return;
    ++dispatchDepth;
    const int trace = Trace();
    if (trace >= 5)
        DebugTrace::Printf("%s>>> Dispatch(%d) %d/%d %d/%d %d\n", TracePrefix(), dispatchDepth,
                           duplexFsend, duplexFrecv, duplexRsend, duplexRrecv, mode);

    // kUntilHimark lets sent bytes gather up to lowmark before asking for an acknowledgement; the
    // other modes flush as soon as anything is counted.
    const int threshold = mode == kUntilHimark ? lowmark : 0;
    int mark = duplexRrecv ? rhimark : himark;
    if (mode == kUntilAcked) mark = 0;

    RpcRecvBuffer* saved = recvBuffer;
    RpcRecvBuffer* mine = nullptr;

    while (!endDispatch)
    {
        // After a receive error, messages already buffered are still handled.
        if (recvError.GetSeverity() >= E_WARN && (!transport || !transport->HasBufferedInput()))
            break;
        if (duplexFsend > threshold && sendError.GetSeverity() < E_WARN)
        {
            if (trace >= 5)
                DebugTrace::Printf("%sRpc flush %d bytes\n", TracePrefix(), duplexFsend);
            char buf[24];
            sendBuffer->PutVar("himark", NumberText(mode == kUntilHimark ? mark : 0, buf));
            // The flush counts itself on both sides. With duplexFsend at 1000 and duplexFrecv at
            // 3000, they become 1060 and 3060, "fseq" carries 1060, and duplexFsend returns to 0.
            duplexFrecv += kFlushCost;
            duplexFsend += kFlushCost;
            if (duplexFsend) sendBuffer->PutVar("fseq", NumberText(duplexFsend, buf));
            if (duplexRsend) sendBuffer->PutVar("rseq", NumberText(duplexRsend, buf));
            duplexFsend = 0;
            duplexRsend = 0;
            // Uses SendOne rather than an invoke, which would start another Dispatch from inside
            // this one.
            SendOne("flush1");
            continue;
        }
        bool receive;
        // kUntilRelease reads until endDispatch or an error, kUntilHimark while more than mark
        // bytes are outstanding, and kUntilAcked until none are. Once sending has failed, every
        // mode goes on reading, so that what the peer still sends is handled.
        if (mode == kUntilRelease)
            receive = true;
        else if (mode == kUntilHimark && duplexFrecv > mark)
            receive = true;
        else if (mode == kUntilAcked && duplexFrecv != 0)
            receive = true;
        else
            receive = sendError.GetSeverity() >= E_WARN;
        if (!receive) break;

        if (!mine)
        {
            // Each depth has its own buffer, kept for reuse, so a nested dispatch leaves the
            // message of the outer handler intact. It is switched in only when something is to be
            // received.
            RpcRecvBuffer*& level = levelBuffers[dispatchDepth - 1];
            if (!level) level = new RpcRecvBuffer;
            mine = level;
            recvBuffer = mine;
        }
        DispatchNext(dispatcher);
    }

    // The caller's message becomes the current one again, so a handler that invoked something can
    // go on reading its own variables.
    recvBuffer = saved;
    if (mine) mine->Clear();
    if (trace >= 5)
        DebugTrace::Printf("%s<<< Dispatch(%d) %d/%d %d/%d %d\n", TracePrefix(), dispatchDepth,
                           duplexFsend, duplexFrecv, duplexRsend, duplexRrecv, mode);
    // Reset only at the outermost level, so that one request to end stops the nested loop and the
    // outer one.
    if (--dispatchDepth == 0) endDispatch = 0;
}

void Rpc::DispatchNext(RpcDispatcher* dispatcher)
{
    recvBuffer->Clear();
    int got = 0;
    timer.Begin();
    if (transport) got = transport->ReceiveMessage(*recvBuffer, recvError, sendError);
    recvMsecs += timer.MsecSince();
    if (got <= 0)
    {
        // A stream that ends without an error is given one here; otherwise the loop in Dispatch
        // would try to receive again.
        if (recvError.GetSeverity() < E_WARN) recvError.AddId(MsgRpc::PartnerExited);
        return;
    }
    ++recvCount;
    recvBytes += recvBuffer->Length();

    Error parse;
    recvBuffer->Parse(parse);
    if (parse.Test())
    {
        recvError = parse;
        return;
    }
    StrPtr* func = recvBuffer->Vars().Need("func", &recvError);
    if (!func) return;

    if (Trace() >= 2) DebugTrace::Printf("%sRpc dispatch %s\n", TracePrefix(), func->Text());
    handlerError.Clear();

    const RpcFunctionEntry* row = dispatcher->Find(*func);
    // A function with no row of its own goes to the "funcHandler" row, if the dispatcher has one.
    if (!row) row = dispatcher->Find("funcHandler");
    if (!row)
        handlerError.AddId(MsgRpc::Unregistered) << *func;
    else
    {
        // Read before the handler runs: a nested dispatch may replace the
        // receive buffer the name is in.
        sendBuffer->SetMaskSecrets(RpcSendBuffer::RequestCarriesSecrets(*func));
        row->handler(*this, handlerError);
        sendBuffer->SetMaskSecrets(false);
        if (handlerError.GetSeverity() < E_WARN) return;
        // Takes the name from the row, since func may no longer be valid after the handler has
        // run.
        if (handlerError.IsFatal()) handlerError.AddId(MsgRpc::OperationFailed) << row->name;
    }

    // A handler's error goes to the dispatcher's own error handler or else to the log. It does not
    // set recvError, so by itself it does not end the dispatch loop.
    if (const RpcFunctionEntry* onError = dispatcher->Find("errorHandler"))
        onError->handler(*this, handlerError);
    else
        errorLog.Report(handlerError);
}

void Rpc::WaitForAcks()
{
    if (!duplexFrecv) return;
    // The extra byte makes sure a "flush1" goes out even when nothing was sent since the last one.
    // From 0 and 500 the counts become 1 and 501, and the flush then sends "fseq" 61 and leaves
    // 561 outstanding.
    duplexFsend += 1;
    duplexFrecv += 1;
    Dispatch(kUntilAcked, service->Dispatcher());
}

// Compression.

void Rpc::StartReceiveCompression(Error& e)
{
    if (transport) transport->StartReceiveCompression(e);
}

void Rpc::StartSendCompression(Error& e)
{
    if (transport) transport->StartSendCompression(e);
}

void Rpc::RequestCompression(Error& e)
{
    // The request goes before compression is switched on, so that it is not itself compressed.
    Invoke("compress1");
    StartSendCompression(e);
}

void Rpc::AdjustHighMarks(int peerSendSize, int peerReceiveSize)
{
    // A high mark set explicitly is left alone.
    if (Tunables::IsSet(T_RPC_HIMARK) || !transport) return;
    int base = Tunables::Get(T_RPC_HIMARK);
    int own = transport->ReceiveBufferSize() - lowmark;
    int peer = peerReceiveSize - lowmark;
    // With base 2000, lowmark 700 and an own receive buffer of 131072, himark becomes 130372. A
    // peer size of 0 gives -700, so rhimark stays at 2000.
    himark = own > base ? own : base;
    rhimark = peer > base ? peer : base;
    transport->SetBufferSizes(himark, rhimark);
    if (Trace() >= 1)
        DebugTrace::Printf("%sRpc himark: snd+rcv server %d+%d client %d+%d = %d/%d\n",
                           TracePrefix(), transport->SendBufferSize(),
                           transport->ReceiveBufferSize(), peerSendSize, peerReceiveSize, himark,
                           rhimark);
}

// Forwarders.

int Rpc::LocalPort()
{
    // Without a connection the answers are fixed: -1 for the port, and below 0, false or an empty
    // text.
    return transport ? transport->LocalPort() : -1;
}
int Rpc::ReceiveBufferSize()
{
    return transport ? transport->ReceiveBufferSize() : 0;
}
bool Rpc::IsNetwork()
{
    return transport ? transport->IsNetwork() : false;
}
bool Rpc::IsIPv6()
{
    return transport ? transport->IsIPv6() : false;
}

const StrPtr& Rpc::CipherSuite()
{
    static const StrPtr none("", 0);
    return transport ? transport->CipherSuite() : none;
}

const StrPtr& Rpc::PeerFingerprint()
{
    static const StrPtr none("", 0);
    return transport ? transport->PeerFingerprint() : none;
}

void Rpc::CertificateExpiration(StrBuf& out)
{
    service->CertificateExpiration(out);
}

void Rpc::SetKeepAlive(KeepAlive* k)
{
    // Kept for later connections as well as passed to the current one; Connect hands it to the
    // endpoint and to the new transport.
    keepAlive = k;
    if (transport) transport->SetKeepAlive(k);
}
