#include "RpcTransport.h"

#include <algorithm>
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

void RpcTransport::Attach(RpcSendBuffer& buffer)
{
    if (attached == &buffer) return;
    Detach();
    if (buffer.queue) buffer.queue->Detach();
    buffer.queue = this;
    attached = &buffer;
}

void RpcTransport::Detach()
{
    if (!attached) return;
    attached->MoveToOwn();
    attached->queue = nullptr;
    attached = nullptr;
}

void RpcTransport::ReclaimSendRoom()
{
    if (attached) attached->MoveToOwn();
}

void RpcTransport::SendMessage(RpcSendBuffer& buffer, Error& receiveError, Error& sendError)
{
    buffer.EndVar();
    if (buffer.inRoom && buffer.queue == this)
    {
        if (PlainSend())
        {
            // A flush may have moved the queue down since the room was
            // lent (it never moves it up); the bytes built there are
            // untouched and follow it.
            char* end = SendEnd();
            int length = buffer.Length();
            if (buffer.start != end + kHeaderSize)
                std::memmove(end + kHeaderSize, buffer.start, size_t(length));
            MakeHeader(unsigned(length), reinterpret_cast<unsigned char*>(end));
            TakeSendRoom(kHeaderSize + length);
            // The room after it serves the next message.
            end += kHeaderSize + length;
            int free = int(SendBase() + SendCapacity() - end);
            buffer.Clear();
            if (free > kHeaderSize + int(kMinBody))
            {
                buffer.start = buffer.end = end + kHeaderSize;
                buffer.limit = end + free;
            }
            else
            {
                buffer.start = buffer.end = buffer.limit = nullptr;
                buffer.inRoom = false;
            }
            return;
        }
        buffer.MoveToOwn(); // the queue no longer takes it as it is
    }
    unsigned length = unsigned(buffer.Length());
    // A message that fits the send queue is framed there in one step.
    if (length <= kMaxBody)
    {
        if (char* room = PlainSendRoom(kHeaderSize + int(length)))
        {
            MakeHeader(length, reinterpret_cast<unsigned char*>(room));
            std::memcpy(room + kHeaderSize, buffer.Bytes().Text(), length);
            TakeSendRoom(kHeaderSize + int(length));
            if (buffer.queue == this) buffer.Clear();
            return;
        }
    }
    SendThrough(buffer, receiveError, sendError);
    if (buffer.queue == this) buffer.Clear();
}

void RpcTransport::SendThrough(RpcSendBuffer& buffer, Error& receiveError, Error& sendError)
{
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
    {
        maskDataSent = buffer.MasksSecrets();
        Send(buffer.Bytes().Text(), int(length), receiveError, sendError);
        maskDataSent = false;
    }
}

void RpcTransport::MaskSecrets(std::string& bytes, bool maskData)
{
    // A variable is name NUL, a 4-byte length (least significant first),
    // the value and a NUL; names are looked for where a variable can
    // start, at the front or after a NUL.
    auto valueAt = [&](size_t at, const char* name, size_t& value, size_t& length)
    {
        size_t n = std::strlen(name);
        if (at + n + 5 > bytes.size() || bytes.compare(at, n, name) || bytes[at + n] != '\0')
            return false;
        const unsigned char* l = reinterpret_cast<const unsigned char*>(bytes.data() + at + n + 1);
        length = size_t(l[0]) | size_t(l[1]) << 8 | size_t(l[2]) << 16 | size_t(l[3]) << 24;
        value = at + n + 5;
        return true;
    };
    static const char* const secrets[] = {"token",  "token2", "password", "passwd",
                                          "ticket", "data",   nullptr};
    for (size_t at = 0; at < bytes.size() && !maskData; ++at)
    {
        size_t v, n;
        if ((at == 0 || bytes[at - 1] == '\0') && valueAt(at, "func", v, n) &&
            v + n <= bytes.size() &&
            RpcSendBuffer::RequestCarriesSecrets(StrPtr(bytes.data() + v, int(n))))
            maskData = true;
    }
    for (size_t at = 0; at < bytes.size(); ++at)
    {
        if (at && bytes[at - 1] != '\0') continue;
        for (const char* const* name = secrets; *name; ++name)
        {
            size_t v, n;
            if ((maskData || std::strcmp(*name, "data")) && valueAt(at, *name, v, n))
            {
                size_t end = std::min(bytes.size(), v + n);
                std::fill(bytes.begin() + long(v), bytes.begin() + long(end), '*');
                at = end;
                break;
            }
        }
    }
}

void RpcTransport::TraceBytes(const char* label, const char* bytes, int count)
{
    std::string shown(bytes, size_t(count));
    MaskSecrets(shown, maskDataSent);
    NetBuffer::TraceBytes(label, shown.data(), count);
}

RpcTransport::~RpcTransport()
{
    Detach();
    if (holder) MoveOffHeld();
}

void RpcTransport::LeaveInput(StrBuf&& memory)
{
    if (holder) holder->Adopt(std::move(memory));
    holder = nullptr;
}

int RpcTransport::ReceiveMessage(RpcRecvBuffer& buffer, Error& receiveError, Error& sendError)
{
    // A good frame that sits whole in the input buffer is viewed where it
    // is when nothing else views the input; anything else goes the
    // general way.
    const char* at = nullptr;
    int buffered = PlainBufferedInput(at);
    if (buffered > kHeaderSize && !holder && buffer.IsEmpty())
    {
        long long length = CheckHeader(reinterpret_cast<const unsigned char*>(at));
        if (length >= 0 && length <= buffered - kHeaderSize)
        {
            holder = &buffer;
            HoldInput(at);
            buffer.Borrow(this, at + kHeaderSize, int(length));
            TakeBufferedInput(kHeaderSize + int(length));
            return 1;
        }
    }
    return ReceiveThrough(buffer, receiveError, sendError);
}

int RpcTransport::ReceiveThrough(RpcRecvBuffer& buffer, Error& receiveError, Error& sendError)
{
    // A frame whole in the input is copied in one step.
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
