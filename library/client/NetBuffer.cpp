/*
 * Buffers both directions between a caller and an inner transport, with optional deflate on the
 * way out and inflate on the way in. Unsent bytes lie between io.sendStart and io.sendEnd, unread
 * ones between recvStart and io.recvEnd. The inner transport is handed a window for both
 * directions at once, so input can arrive during a send and output can leave during a receive.
 * Send may leave bytes queued, so a caller that needs them gone must call Flush.
 */
#include "NetBuffer.h"

#include <cstring>

#include "DebugTrace.h"
#include "MsgSupp.h"
#include "StrUtil.h"
#include "Tunables.h"

namespace
{
void MakeBuffer(StrBuf& buf, int size)
{
    buf.Clear();
    buf.Alloc(size);
}
} // namespace

void NetBuffer::TraceBytes(const char* label, const char* bytes, int count)
{
    DebugTrace::Printf("%s %d: ", label, count);
    StrUtil::DumpPrintable(StrPtr(bytes, count));
}

NetBuffer::NetBuffer(NetTransport* inner) : inner(inner)
{
    MakeBuffer(sendBuf, Tunables::Get(T_NET_BUFSIZE));
    MakeBuffer(recvBuf, Tunables::Get(T_NET_RCVBUFSIZE));
    io.sendStart = io.sendEnd = SendBase();
    io.recvEnd = recvStart = RecvBase();
    io.recvLimit = RecvLimit();
}

// Queued bytes are not flushed here. The zlib end calls free the state behind each stream and so
// must come before its delete; the inner transport is owned and goes last.
NetBuffer::~NetBuffer()
{
    if (inflateStream)
    {
        inflateEnd(inflateStream);
        delete inflateStream;
    }
    if (deflateStream)
    {
        deflateEnd(deflateStream);
        delete deflateStream;
    }
    delete inner;
}

// Bytes are moved just when the end of the buffer is reached. With 100 bytes of capacity and 60 to
// 100 pending, the 40 bytes slide to the front and 60 become free.
void NetBuffer::CompactSend()
{
    if (io.sendStart == io.sendEnd)
        io.sendStart = io.sendEnd = SendBase();
    else if (io.sendEnd == SendLimit() && io.sendStart != SendBase())
    {
        size_t n = size_t(io.sendEnd - io.sendStart);
        std::memmove(SendBase(), io.sendStart, n);
        io.sendStart = SendBase();
        io.sendEnd = SendBase() + n;
    }
}

// Gives recvBuf fresh memory of the same size and passes the old memory, with the held bytes still
// in it, to LeaveInput. The unread bytes must be copied first, since recvStart still points into
// the old memory.
void NetBuffer::MoveOffHeld()
{
    StrBuf old(std::move(recvBuf));
    MakeBuffer(recvBuf, old.Length());
    size_t n = size_t(io.recvEnd - recvStart);
    std::memcpy(RecvBase(), recvStart, n);
    recvStart = RecvBase();
    io.recvEnd = RecvBase() + n;
    io.recvLimit = RecvLimit();
    held = nullptr;
    LeaveInput(std::move(old));
}

void NetBuffer::CompactReceive()
{
    if (held)
    {
        // Held bytes stay put: the room after them is used up first.
        if (io.recvEnd == io.recvLimit) MoveOffHeld();
        return;
    }
    if (recvStart == io.recvEnd)
        recvStart = io.recvEnd = RecvBase();
    else if (io.recvEnd == io.recvLimit && recvStart != RecvBase())
    {
        size_t n = size_t(io.recvEnd - recvStart);
        std::memmove(RecvBase(), recvStart, n);
        recvStart = RecvBase();
        io.recvEnd = RecvBase() + n;
    }
}

int NetBuffer::Exchange(Error& receiveError, Error& sendError)
{
    CompactSend();
    CompactReceive();
    // The transport takes the send error first, the reverse of this method's order.
    return inner->SendOrReceive(io, sendError, receiveError);
}

void NetBuffer::Send(const char* bytes, int count, Error& receiveError, Error& sendError)
{
    ReclaimSendRoom();
    if (Tunables::Get(DT_NET) >= 5) TraceBytes("NetBuffer snd", bytes, count);

    while (count > 0)
    {
        int queued = int(io.sendEnd - io.sendStart);

        // Queued bytes must leave first to keep the order, and with compression on the bytes have
        // to pass through deflate, so either rules out the direct path.
        if (!queued && count >= SendCapacity() && !deflateStream)
        {
            // Straight from the caller's memory: no copy for big sends.
            CompactReceive();
            NetIoWindow direct = io;
            direct.sendStart = const_cast<char*>(bytes);
            direct.sendEnd = const_cast<char*>(bytes) + count;
            int moved = inner->SendOrReceive(direct, sendError, receiveError);
            int sent = int(direct.sendStart - bytes);
            io.recvEnd = direct.recvEnd;
            io.sendStart = io.sendEnd = SendBase();
            bytes += sent;
            count -= sent;
            if (!moved) return;
            continue;
        }

        if (queued == SendCapacity())
        {
            CompactReceive();
            if (!inner->SendOrReceive(io, sendError, receiveError)) return;
            continue;
        }

        CompactSend();
        // At least one byte is free here: the queue is not full, so if it touched the limit there
        // was a gap in front, which CompactSend has just closed.
        int room = int(SendLimit() - io.sendEnd);
        if (deflateStream)
        {
            deflateStream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
            deflateStream->avail_in = unsigned(count);
            deflateStream->next_out = reinterpret_cast<Bytef*>(io.sendEnd);
            deflateStream->avail_out = unsigned(room);
            int r = deflate(deflateStream, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_BUF_ERROR)
            {
                sendError.AddId(MsgSupp::Deflate);
                return;
            }
            int taken = count - int(deflateStream->avail_in);
            char* end = reinterpret_cast<char*>(deflateStream->next_out);
            // deflate may keep input inside the stream without any output, so an empty send window
            // no longer proves that everything has left; this flag tells Flush to ask for the
            // rest.
            compressedPending = true;
            bool progress = taken > 0 || end != io.sendEnd;
            io.sendEnd = end;
            bytes += taken;
            count -= taken;
            if (!progress)
            {
                // The stream holds more than the free room takes: make room.
                CompactReceive();
                if (!inner->SendOrReceive(io, sendError, receiveError)) return;
            }
        }
        else
        {
            int n = count < room ? count : room;
            std::memcpy(io.sendEnd, bytes, size_t(n));
            io.sendEnd += n;
            bytes += n;
            count -= n;
        }
    }
}

// Returns count or 0, not a partial count; after a failure part of destination may already be
// overwritten.
int NetBuffer::ReceiveExact(char* destination, int count, Error& receiveError, Error& sendError)
{
    int delivered = 0;
    while (delivered < count)
    {
        int unread = int(io.recvEnd - recvStart);
        int wanted = count - delivered;

        if (inflateStream && (unread || inflateHeld))
        {
            inflateStream->next_in = reinterpret_cast<Bytef*>(recvStart);
            inflateStream->avail_in = unsigned(unread);
            inflateStream->next_out = reinterpret_cast<Bytef*>(destination + delivered);
            inflateStream->avail_out = unsigned(wanted);
            int r = inflate(inflateStream, Z_NO_FLUSH);
            recvStart = reinterpret_cast<char*>(inflateStream->next_in);
            int before = delivered;
            delivered = count - int(inflateStream->avail_out);
            // With the output full the stream may still hold decoded
            // bytes that no further input is needed for.
            inflateHeld = inflateStream->avail_out == 0;
            if (r == Z_BUF_ERROR && !unread && delivered == before)
                continue; // nothing was held after all: wait for input
            // A peer never ends its stream; bytes after an end would have
            // no framing, and the bytes asked for never came.
            if (r != Z_OK)
            {
                receiveError.AddId(MsgSupp::Inflate);
                return 0;
            }
        }
        else if (unread)
        {
            int n = wanted < unread ? wanted : unread;
            std::memcpy(destination + delivered, recvStart, size_t(n));
            recvStart += n;
            delivered += n;
        }
        else if (inflateStream || wanted < ReceiveCapacity())
        {
            // Bytes held inside the deflate stream are not in the send window, so Exchange alone
            // would not send them and the peer could wait for them while this side waits for its
            // answer. If the flush already brought input, it is used before waiting again.
            if (deflateStream)
            {
                Flush(receiveError, sendError);
                if (io.recvEnd != recvStart) continue;
            }
            if (!Exchange(receiveError, sendError)) return 0;
        }
        else
        {
            // Straight into the caller's memory: no copy for big reads.
            CompactSend();
            NetIoWindow direct = io;
            direct.recvEnd = destination + delivered;
            // Capped at one buffer's worth, which fits because wanted is at least that. With a
            // capacity of 4096 and 10000 bytes wanted, two full direct reads leave 1808, which go
            // through the buffer.
            direct.recvLimit = direct.recvEnd + ReceiveCapacity();
            int moved = inner->SendOrReceive(direct, sendError, receiveError);
            delivered += int(direct.recvEnd - (destination + delivered));
            io.sendStart = direct.sendStart;
            CompactReceive();
            if (!moved) return 0;
        }
    }

    if (Tunables::Get(DT_NET) >= 5) TraceBytes("NetBuffer rcv", destination, count);
    return count;
}

int NetBuffer::Receive(char* buffer, int size, Error& e)
{
    int n = ReceiveExact(buffer, size, e, e);
    // A result of 0 alone does not tell a failure from a request for nothing, so the error's
    // severity decides.
    return !n && e.GetSeverity() >= E_WARN ? -1 : n;
}

void NetBuffer::Flush(Error& receiveError, Error& sendError)
{
    if (Tunables::Get(DT_NET) >= 4) DebugTrace::Printf("NetBuffer flush\n");

    for (;;)
    {
        if (io.sendStart == io.sendEnd && !compressedPending) return;
        CompactSend();
        int room = int(SendLimit() - io.sendEnd);
        if (compressedPending && room)
        {
            deflateStream->next_in = nullptr;
            deflateStream->avail_in = 0;
            deflateStream->next_out = reinterpret_cast<Bytef*>(io.sendEnd);
            deflateStream->avail_out = unsigned(room);
            // A full flush ends on a byte boundary, so the peer can decode all that was sent so
            // far. Z_BUF_ERROR just means nothing was left to write, as when the previous block
            // fitted exactly.
            int r = deflate(deflateStream, Z_FULL_FLUSH);
            if (r != Z_OK && r != Z_BUF_ERROR)
            {
                sendError.AddId(MsgSupp::Deflate);
                return;
            }
            io.sendEnd = reinterpret_cast<char*>(deflateStream->next_out);
            // A full output block may leave more inside the stream.
            compressedPending = deflateStream->avail_out == 0;
        }
        if (io.sendStart == io.sendEnd && !compressedPending) return;
        if (!Exchange(receiveError, sendError)) return;
    }
}

void NetBuffer::StartSendCompression(Error& e)
{
    if (deflateStream) return;
    ReclaimSendRoom();
    if (Tunables::Get(DT_NET) >= 4) DebugTrace::Printf("NetBuffer send compressing\n");
    z_stream* z = new z_stream;
    std::memset(z, 0, sizeof *z);
    // Negative window bits select a raw deflate stream without header or checksum; the inflate
    // side must use the same form. Plain bytes already queued stay ahead of the compressed ones.
    if (deflateInit2(z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        delete z;
        e.AddId(MsgSupp::DeflateInit);
        return;
    }
    deflateStream = z;
}

// Unread bytes already in the buffer will be inflated too, so this must be called exactly where
// the peer's compressed data begins.
void NetBuffer::StartReceiveCompression(Error& e)
{
    if (inflateStream) return;
    if (Tunables::Get(DT_NET) >= 4) DebugTrace::Printf("NetBuffer recv compressing\n");
    z_stream* z = new z_stream;
    std::memset(z, 0, sizeof *z);
    if (inflateInit2(z, -15) != Z_OK)
    {
        delete z;
        e.AddId(MsgSupp::InflateInit);
        return;
    }
    inflateStream = z;
}

void NetBuffer::SetBufferSizes(int receiveSize, int sendSize)
{
    // Buffers grow but do not shrink. Positions are kept as offsets because Alloc may move the
    // memory, and held bytes are moved off first for the same reason.
    if (receiveSize > ReceiveCapacity())
    {
        if (held) MoveOffHeld();
        size_t start = size_t(recvStart - RecvBase());
        size_t end = size_t(io.recvEnd - RecvBase());
        recvBuf.Alloc(receiveSize - ReceiveCapacity());
        recvStart = RecvBase() + start;
        io.recvEnd = RecvBase() + end;
        io.recvLimit = RecvLimit();
    }
    if (sendSize > SendCapacity())
    {
        ReclaimSendRoom();
        size_t start = size_t(io.sendStart - SendBase());
        size_t end = size_t(io.sendEnd - SendBase());
        sendBuf.Alloc(sendSize - SendCapacity());
        io.sendStart = SendBase() + start;
        io.sendEnd = SendBase() + end;
    }
}

int NetBuffer::IsAlive()
{
    if (inner->IsAlive()) return 1;
    // Once the inner transport is gone, unread input is dropped.
    recvStart = io.recvEnd;
    CompactReceive();
    return 0;
}
