// NetBuffer: a transport over another one that buffers both directions,
// lets the connection receive while it sends (two peers that both write
// much never block each other), and, once both sides agree, compresses
// the stream with raw deflate.
//
// Output queued by Send leaves at the latest when the caller starts to
// read or flushes. Large sends and reads bypass the buffers. A NetBuffer
// owns its inner transport and is used by one thread at a time, apart
// from Flush, which the clean-up on interruption may call.
#pragma once

#include <zlib.h>

#include "NetTransport.h"
#include "Tunables.h"

class NetBuffer : public NetTransport
{
public:
    // Takes ownership of inner.
    explicit NetBuffer(NetTransport* inner);
    NetBuffer(const NetBuffer&) = delete;
    NetBuffer& operator=(const NetBuffer&) = delete;
    ~NetBuffer() override;

    // Queues bytes; returns when all were taken or a direction failed.
    void Send(const char* bytes, int count, Error& receiveError, Error& sendError);
    // Delivers exactly count bytes: count, or 0 when the stream ended or
    // failed first.
    int ReceiveExact(char* destination, int count, Error& receiveError, Error& sendError);
    // Pushes everything queued, the deflate stream's bytes included.
    void Flush(Error& receiveError, Error& sendError);

    // Each does nothing when its direction already compresses.
    void StartReceiveCompression(Error& e);
    void StartSendCompression(Error& e);
    bool IsSendCompressed() const { return deflateStream != nullptr; }
    bool IsReceiveCompressed() const { return inflateStream != nullptr; }

    // Grows the buffers to at least these sizes, keeping their bytes.
    void SetBufferSizes(int receiveSize, int sendSize);
    int SendCapacity() const { return sendBuf.Length(); }
    int ReceiveCapacity() const { return recvBuf.Length(); }

    NetTransport* Inner() const { return inner; }
    // Input received and not yet handed to the caller.
    bool HasBufferedInput() const { return io.recvEnd != recvStart || inflateHeld; }

    // Asks the inner transport; a connection that is gone drops the
    // buffered input.
    int IsAlive() override;

    // The one-error forms: the error serves both directions.
    void Send(const char* bytes, int count, Error& e) override { Send(bytes, count, e, e); }
    int Receive(char* buffer, int size, Error& e) override;

    void CheckPeerProtocol(Error& e) override { inner->CheckPeerProtocol(e); }
    void DoHandshake(Error& e) override { inner->DoHandshake(e); }
    bool IsNetwork() override { return inner->IsNetwork(); }
    const StrPtr& LocalAddress(int flags) override { return inner->LocalAddress(flags); }
    const StrPtr& PeerAddress(int flags) override { return inner->PeerAddress(flags); }
    int LocalPort() override { return inner->LocalPort(); }
    bool IsIPv6() override { return inner->IsIPv6(); }
    bool IsAccepted() override { return inner->IsAccepted(); }
    void Close() override { inner->Close(); }
    void SetKeepAlive(KeepAlive* k) override { inner->SetKeepAlive(k); }
    int SendBufferSize() override { return inner->SendBufferSize(); }
    int ReceiveBufferSize() override { return inner->ReceiveBufferSize(); }
    const StrPtr& CipherSuite() override { return inner->CipherSuite(); }
    const StrPtr& PeerFingerprint() override { return inner->PeerFingerprint(); }
    int Descriptor() override { return inner->Descriptor(); }
    int Peek(int descriptor, char* buffer, int size) override
    {
        return inner->Peek(descriptor, buffer, size);
    }

protected:
    // Input already received and not yet delivered, when it needs no
    // inflating and no byte dump: its start and count (0 otherwise).
    int PlainBufferedInput(const char*& at) const
    {
        if (inflateStream || Tunables::Get(DT_NET) >= 5) return 0;
        at = recvStart;
        return int(io.recvEnd - recvStart);
    }
    // Delivers n of those bytes (the caller has copied or holds them).
    void TakeBufferedInput(int n) { recvStart += n; }
    // Keeps the input bytes from `from` on (delivered or not) where they
    // are until the hold is ended (null). When the buffer needs their
    // room, it moves to new memory and hands the old block, bytes intact,
    // to LeaveInput: a holder's pointers stay valid either way.
    void HoldInput(const char* from) { held = from; }
    virtual void LeaveInput(StrBuf&& memory) { (void)memory; }
    // Moves the undelivered input to new memory now and ends the hold.
    void MoveOffHeld();
    // Room for count bytes at the end of the send queue, for a caller to
    // write them in place, when they go out as they are (no deflating, no
    // byte dump) and fit without a send first; null otherwise.
    char* PlainSendRoom(int count)
    {
        ReclaimSendRoom();
        if (deflateStream || Tunables::Get(DT_NET) >= 5) return nullptr;
        if (SendLimit() - io.sendEnd >= count) return io.sendEnd;
        CompactSend();
        return SendLimit() - io.sendEnd >= count ? io.sendEnd : nullptr;
    }
    // Queues the count bytes written into that room.
    void TakeSendRoom(int count) { io.sendEnd += count; }
    // The free room at the end of the send queue, where a caller may build
    // bytes before it queues them, when they would go out as they are; its
    // start and size (null when there is none). The queue's own moves
    // (a flush, a round of the transport) only move what is queued down
    // and leave the free room's bytes alone; before anything writes into
    // it or moves the queue to new memory, ReclaimSendRoom runs.
    char* PlainSendFree(int& free)
    {
        if (!PlainSend()) return nullptr;
        if (io.sendStart == io.sendEnd)
            io.sendStart = io.sendEnd = SendBase();
        else if (SendLimit() - io.sendEnd < SendCapacity() / 4)
            CompactSend();
        free = int(SendLimit() - io.sendEnd);
        return io.sendEnd;
    }
    // What is queued goes out as it is: no deflating, no byte dump.
    bool PlainSend() const { return !deflateStream && Tunables::Get(DT_NET) < 5; }
    // Where the next queued byte goes, and where the queue begins.
    char* SendEnd() const { return io.sendEnd; }
    char* SendBase() const { return sendBuf.Text(); }
    // The bytes a caller builds in the free room are to be moved out now.
    virtual void ReclaimSendRoom() {}
    // The byte dump of the highest net trace level; a framing layer above
    // masks what its messages carry of secrets.
    virtual void TraceBytes(const char* label, const char* bytes, int count);

private:
    char* SendLimit() const { return sendBuf.Text() + sendBuf.Length(); }
    char* RecvBase() const { return recvBuf.Text(); }
    char* RecvLimit() const { return recvBuf.Text() + recvBuf.Length(); }

    // Keeping room: an empty side goes back to its base; bytes that
    // reach the end of their buffer move to its base.
    void CompactSend();
    void CompactReceive();
    // One round of the inner transport on the buffers' window.
    int Exchange(Error& receiveError, Error& sendError);

    NetTransport* inner;
    NetIoWindow io;
    char* recvStart = nullptr;  // the next byte to hand to the caller
    const char* held = nullptr; // input kept in place for a holder
    StrBuf sendBuf;             // its length is the send capacity
    StrBuf recvBuf;             // its length is the receive capacity
    bool compressedPending = false;
    bool inflateHeld = false; // the inflate stream may hold output
    z_stream* inflateStream = nullptr;
    z_stream* deflateStream = nullptr;
};
