// Rpc: one connection seen as a stream of function calls. The caller
// puts named variables (the dictionary view writes the outgoing message
// and reads the one received), invokes a function by name, and
// dispatches the functions the peer invokes in return through the
// service's handler tables.
//
// The first message of every connection is "protocol": the service's
// protocol variables, the connection variables, "sndbuf" and "rcvbuf".
// It is queued just before the first function invoked.
//
// Flow control: a side that wants to bound what it has in flight sends
// "flush1" and counts what is confirmed by the peer's "flush2". Once the
// send or the receive error is a warning or worse nothing more is sent,
// until the next Connect. One thread uses a connection; the clean-up
// registered for interruption only flushes pending output.
#pragma once

#include <cstdint>

#include "Error.h"
#include "MsecTimer.h"
#include "StrBufDict.h"
#include "StrDict.h"

class KeepAlive;
class RpcDispatcher;
class RpcRecvBuffer;
class RpcSendBuffer;
class RpcService;
class RpcTransport;

struct RpcStats
{
    int reached = 0;
    int sendCount = 0;
    int64_t sendBytes = 0;
    int recvCount = 0;
    int64_t recvBytes = 0;
    int himark = 0;
    int rhimark = 0;
    int sendMsecs = 0;
    int recvMsecs = 0;
};

class Rpc : public StrDict
{
public:
    enum DispatchMode
    {
        kUntilRelease = 0,
        kUntilHimark = 1,
        kUntilAcked = 2,
        kFlushOnly = 3,
    };

    explicit Rpc(RpcService* service);
    Rpc(const Rpc&) = delete;
    Rpc& operator=(const Rpc&) = delete;
    ~Rpc() override;

    // The transport's address texts; empty when not connected.
    virtual const StrPtr& LocalAddress(int flags);
    virtual const StrPtr& PeerAddress(int flags);
    virtual void Invoke(const char* function);
    virtual int PositionalCount();
    // The positional values of the received message.
    virtual StrPtr* PositionalArgs(int index);
    // The index into the table of debug prefixes (11: "ukn: ").
    virtual int TraceKind() { return 11; }

    void Connect(Error& e);
    void Handshake(Error& e);
    // Flushes, closes and deletes the transport.
    void Disconnect();
    void FlushOutput();
    bool IsConnected() const { return transport != nullptr; }

    void InvokeAndWait(const char* function);
    void InvokeAndWaitSized(const char* function, int extra);
    void InvokeCounted(const char* function);
    void InvokeAndFlush(const char* function);

    // Receives and runs messages until the mode's condition holds; at
    // most two levels nest.
    void Dispatch(int mode, RpcDispatcher* dispatcher);
    void DispatchNext(RpcDispatcher* dispatcher);
    void WaitForAcks();

    StrBuf& BeginVar(const char* name);
    // Every named variable received but "func" and "data" into the
    // outgoing message.
    void EchoReceivedVars();
    // A variable of the first message of this connection only.
    void SetConnectionVar(const char* name, const StrPtr& value);
    // The outgoing message becomes the received one, as if it had come
    // from the peer (commands that run locally).
    void LoopbackMessage(Error& e);
    StrPtr* PositionalAt(int index, Error& e);
    // The peer's key against the trust file: fine when it is the stored
    // one (or one accepted for replacement); else the unknown or the
    // changed key message.
    void CheckKnownHost(Error& e, const StrPtr& trustFile);

    void StartReceiveCompression(Error& e);
    void StartSendCompression(Error& e);
    void RequestCompression(Error& e);

    void AdjustHighMarks(int peerSendSize, int peerReceiveSize);

    void GetStats(RpcStats& out);
    void GetTrackStats(int level, RpcStats& out);
    void TrackReport(int level, StrBuf& out);
    void ResetStats();
    // Elapsed time as the statistics print it: .123, 1.23, 12.3, 123.
    static void SecondsText(int msecs, StrBuf& out);

    // Forwarders to the transport; the bracketed value when not connected.
    int LocalPort();                 // -1
    int ReceiveBufferSize();         // 0
    bool IsNetwork();                // false
    bool IsIPv6();                   // false
    const StrPtr& CipherSuite();     // empty
    const StrPtr& PeerFingerprint(); // empty
    void CertificateExpiration(StrBuf& out);
    void SetKeepAlive(KeepAlive* keepAlive);

    int ServerLevel() const { return serverLevel; }
    void SetServerLevel(int level) { serverLevel = level; }
    RpcService* Service() const { return service; }
    RpcTransport* Transport() const { return transport; }

    Error& SendError() { return sendError; }
    Error& ReceiveError() { return recvError; }
    Error& HandlerError() { return handlerError; }
    // The peer ended the dispatch, or a handler asked for it to end.
    void SetEndDispatch() { endDispatch = 1; }
    int EndDispatch() const { return endDispatch; }
    int DispatchDepth() const { return dispatchDepth; }

    // The flow counters, for the built-ins and the tests.
    int BytesOutstanding() const { return duplexFrecv; }
    int CountedOutstanding() const { return duplexRrecv; }
    int HighMark() const { return himark; }
    int CountedHighMark() const { return rhimark; }
    void Acknowledge(int bytes, int requests)
    {
        duplexFrecv -= bytes;
        duplexRrecv -= requests;
    }

    // The debug prefix of this connection's trace lines.
    const char* TracePrefix();

protected:
    StrPtr* DoFind(const StrPtr& name) override;
    void DoPut(const StrPtr& name, const StrPtr& value) override;
    bool DoRemove(const StrPtr& name) override;
    int DoEntryAt(int i, StrPtr& name, StrPtr& value) override;
    void DoClear() override;

    // Sends the outgoing message as the function; the bytes written
    // (header included), 0 when nothing was sent.
    int SendOne(const char* function);

private:
    void SendProtocol();
    static void FlushOnSignal(void* rpc);

    int serverLevel = 0;
    RpcService* service;
    RpcTransport* transport = nullptr;
    KeepAlive* keepAlive = nullptr; // handed to the endpoint and every transport
    RpcSendBuffer* sendBuffer;
    RpcRecvBuffer* recvBuffer;
    // One receive buffer per dispatch level, kept from one dispatch to
    // the next so that a message costs no allocation.
    RpcRecvBuffer* levelBuffers[2] = {nullptr, nullptr};
    StrBufDict* connectionVars;

    int duplexFsend = 0; // bytes since the last "flush1"
    int duplexFrecv = 0; // bytes not yet confirmed
    int duplexRsend = 0; // counted requests since the last "flush1"
    int duplexRrecv = 0; // counted requests not yet confirmed
    int dispatchDepth = 0;
    int endDispatch = 0;
    int protocolSent = 0;

    Error sendError;
    Error recvError;
    Error handlerError;

    int lowmark;
    int himark;
    int rhimark;

    int sendCount = 0;
    int64_t sendBytes = 0;
    int recvCount = 0;
    int64_t recvBytes = 0;
    int64_t sendMsecs = 0;
    int64_t recvMsecs = 0;
    bool cleanupAdded = false;
    MsecTimer timer;
};
