// RpcTransport: message framing over a NetBuffer. A frame is a 5-byte
// header, a check byte (the XOR of the next four) and the body length
// least significant byte first, then the body. A bad header leaves the
// stream unusable: there is no resynchronising.
#pragma once

#include <string>

#include "NetBuffer.h"
#include "RpcRecvBuffer.h"
#include "RpcSendBuffer.h"

class RpcTransport : public NetBuffer
{
public:
    static constexpr int kHeaderSize = 5;
    static constexpr unsigned kMinBody = 11; // "func" with a one-byte value
    static constexpr unsigned kMaxBody = 0x1FFFFFFE;

    // Small messages are batched into a send buffer of at least this
    // size, so that a run of them leaves in few large writes; a message
    // as large goes out from its own memory when nothing is queued.
    static constexpr int kBatchSize = 64 << 10;

    // Takes ownership of the transport an endpoint made.
    explicit RpcTransport(NetTransport* inner) : NetBuffer(inner)
    {
        SetBufferSizes(ReceiveCapacity(), kBatchSize);
    }
    // A message still viewing the input keeps its bytes.
    ~RpcTransport() override;

    // Frames and queues one message (closing an open value first). A
    // message built in the send queue's room is queued where it is; an
    // attached buffer is left empty, any other as it was.
    void SendMessage(RpcSendBuffer& buffer, Error& receiveError, Error& sendError);
    // The buffer's messages are built in this transport's send queue from
    // its next message on, until it is detached or either goes.
    void Attach(RpcSendBuffer& buffer);
    void Detach();
    // 1 a whole message was appended to the buffer's body (or, into an
    // empty buffer, a frame whole in the input is viewed there); 0 the stream
    // gave no header (its end, or an error already in receiveError);
    // -1 a bad header or a short body.
    int ReceiveMessage(RpcRecvBuffer& buffer, Error& receiveError, Error& sendError);

    // Writes the header of a body of length bytes.
    static void MakeHeader(unsigned length, unsigned char header[kHeaderSize]);
    // The body length a header announces, or -1 when it is not one that
    // a receiver accepts.
    static long long CheckHeader(const unsigned char header[kHeaderSize]);

    // Overwrites with '*' the values a message body (or a piece of one)
    // carries of secrets, as the RPC trace masks them: the names that
    // always hold one, and "data" too when maskData is set or the piece
    // is a request whose data is a secret.
    static void MaskSecrets(std::string& bytes, bool maskData);

protected:
    void TraceBytes(const char* label, const char* bytes, int count) override;
    void ReclaimSendRoom() override;
    void LeaveInput(StrBuf&& memory) override;

private:
    friend class RpcRecvBuffer;
    friend class RpcSendBuffer;
    // The room an attached buffer builds its message in: behind the room
    // for the header; null when the queue cannot take it as it is.
    char* SendQueueRoom(int& capacity)
    {
        int free = 0;
        char* at = PlainSendFree(free);
        if (!at || free <= kHeaderSize) return nullptr;
        capacity = free - kHeaderSize;
        return at + kHeaderSize;
    }
    // The general ways, through the buffered stream: a message too big
    // for the send queue's room, a frame not whole in the input.
    void SendThrough(RpcSendBuffer& buffer, Error& receiveError, Error& sendError);
    int ReceiveThrough(RpcRecvBuffer& buffer, Error& receiveError, Error& sendError);
    // The buffer no longer views the input.
    void Forget(RpcRecvBuffer* buffer)
    {
        if (holder != buffer) return;
        holder = nullptr;
        HoldInput(nullptr);
    }

    RpcRecvBuffer* holder = nullptr; // the one message viewing the input
    RpcSendBuffer* attached = nullptr;
    bool maskDataSent = false; // the body being sent is a reply that carries secrets
};
