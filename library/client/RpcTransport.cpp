#include "RpcTransport.h"

#include <cstring>

#include "MsgRpc.h"

namespace
{
// The body grows by at most this much ahead of the bytes that came, so
// a header announcing half a gigabyte costs nothing until they arrive.
constexpr int kBodyStep = 1 << 20;
} // namespace

void RpcTransport::MakeHeader(unsigned length, unsigned char header[kHeaderSize])
{
    header[1] = static_cast<unsigned char>(length & 0xFF);
    header[2] = static_cast<unsigned char>((length >> 8) & 0xFF);
    header[3] = static_cast<unsigned char>((length >> 16) & 0xFF);
    header[4] = static_cast<unsigned char>((length >> 24) & 0xFF);
    header[0] = static_cast<unsigned char>(header[1] ^ header[2] ^ header[3] ^ header[4]);
}

long long RpcTransport::CheckHeader(const unsigned char header[kHeaderSize])
{
    unsigned length = unsigned(header[1]) | unsigned(header[2]) << 8 | unsigned(header[3]) << 16 |
                      unsigned(header[4]) << 24;
    if (header[0] != (header[1] ^ header[2] ^ header[3] ^ header[4])) return -1;
    if (length < kMinBody || length > kMaxBody) return -1;
    return length;
}

void RpcTransport::SendMessage(RpcSendBuffer& buffer, Error& receiveError, Error& sendError)
{
    buffer.EndVar();
    unsigned length = unsigned(buffer.Length());
    if (length > kMaxBody)
    {
        sendError.AddId(MsgRpc::BufferTooBig);
        return;
    }
    unsigned char header[kHeaderSize];
    MakeHeader(length, header);
    Send(reinterpret_cast<const char*>(header), kHeaderSize, receiveError, sendError);
    if (sendError.GetSeverity() < E_WARN)
        Send(buffer.Bytes().Text(), int(length), receiveError, sendError);
}

int RpcTransport::ReceiveMessage(RpcRecvBuffer& buffer, Error& receiveError, Error& sendError)
{
    // A good frame that sits whole in the input buffer is taken in one
    // step; anything else goes the general way below.
    const char* at = nullptr;
    int buffered = PlainBufferedInput(at);
    if (buffered > kHeaderSize)
    {
        long long length = CheckHeader(reinterpret_cast<const unsigned char*>(at));
        if (length >= 0 && length <= buffered - kHeaderSize)
        {
            StrBuf& body = buffer.Bytes();
            char* room = body.Alloc(int(length));
            if (room)
            {
                std::memcpy(room, at + kHeaderSize, size_t(length));
                TakeBufferedInput(kHeaderSize + int(length));
                body.Terminate();
                return 1;
            }
        }
    }

    unsigned char header[kHeaderSize];
    if (!ReceiveExact(reinterpret_cast<char*>(header), kHeaderSize, receiveError, sendError))
        return 0;
    long long length = CheckHeader(header);
    if (length < 0)
    {
        receiveError.AddId(MsgRpc::NotPartner);
        return -1;
    }

    StrBuf& body = buffer.Bytes();
    long long left = length;
    while (left > 0)
    {
        int step = left < kBodyStep ? int(left) : kBodyStep;
        int at = body.Length();
        char* room = body.Alloc(step);
        if (!room || !ReceiveExact(room, step, receiveError, sendError))
        {
            body.SetLength(room ? at : body.Length());
            receiveError.AddId(MsgRpc::PartialRead);
            return -1;
        }
        left -= step;
    }
    body.Terminate();
    return 1;
}
