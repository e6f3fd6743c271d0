/*
 * Passes bytes between the caller and FileIOBinary, unchanged or through a GzipStream, as the type
 * bits decide at Open. Each stream step moves data from inPtr to outPtr. When writing, the
 * caller's bytes are the input and streamBuffer collects the output; when reading, streamBuffer
 * holds disk bytes and the caller's buffer takes the output. A written stream is complete only
 * after Close, which runs Finish before it releases the stream and closes the file.
 */
#include "FileIOCompress.h"

#include "Error.h"
#include "GzipStream.h"

FileIOCompress::FileIOCompress() = default;

FileIOCompress::~FileIOCompress()
{
    // A gzip file being written is completed even when nobody closes
    // it.
    if (IsOpen())
    {
        Error ignore;
        FileIOCompress::Close(&ignore);
    }
}

void FileIOCompress::Open(int openMode, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    switch (type & FST_C_MASK)
    {
    case FST_C_GZIP:
        compression = kDiskGzip;
        break;
    case FST_C_GUNZIP:
        compression = kCallerGzip;
        break;
    default:
        compression = kPlain;
        break;
    }
    if (compression != kPlain)
    {
        streamSize = BufferSize();
        stream.reset(new GzipStream);
        streamBuffer.reset(new char[size_t(streamSize)]);
        // Equal but non-null pointers mean the input is used up and is to be refilled; null means
        // the input has ended.
        stream->inPtr = stream->inEnd = streamBuffer.get();
        stream->outPtr = streamBuffer.get();
        stream->outEnd = streamBuffer.get() + streamSize;
    }
    FileIOBinary::Open(openMode, err);
    if (Failed(err))
    {
        stream.reset();
        streamBuffer.reset();
    }
}

void FileIOCompress::WriteOut(Error* e)
{
    char* start = streamBuffer.get();
    if (stream->outPtr > start) FileIOBinary::Write(start, int(stream->outPtr - start), e);
    stream->outPtr = start;
    stream->outEnd = start + streamSize;
}

void FileIOCompress::Write(const char* buf, int len, Error* e)
{
    WriteStream(buf, len, e);
}

void FileIOCompress::WriteStream(const char* buf, int len, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    if (compression == kPlain || !stream)
    {
        if (buf) FileIOBinary::Write(buf, len, err);
        return;
    }
    // A null buf ends the input, which an empty piece must not do, so it leaves before the
    // pointers are set.
    if (buf && len <= 0) return;
    stream->inPtr = buf;
    stream->inEnd = buf ? buf + len : nullptr;
    for (;;)
    {
        if (stream->outPtr == stream->outEnd)
        {
            WriteOut(err);
            if (Failed(err)) return;
        }
        int more = compression == kDiskGzip ? stream->Compress(err) : stream->Uncompress(err);
        if (!more || Failed(err)) return;
        // The stream may still hold output that needs room.
        if (buf && stream->inPtr == stream->inEnd && stream->outPtr < stream->outEnd) return;
    }
}

int FileIOCompress::Read(char* buf, int len, Error* e)
{
    return ReadStream(buf, len, e);
}

int FileIOCompress::ReadStream(char* buf, int len, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    if (compression == kPlain || !stream) return FileIOBinary::Read(buf, len, err);
    if (len <= 0) return 0;
    stream->outPtr = buf;
    stream->outEnd = buf + len;
    char* start = streamBuffer.get();
    while (!stream->Finished())
    {
        if (stream->inPtr && stream->inPtr == stream->inEnd)
        {
            int n = FileIOBinary::Read(start, streamSize, err);
            if (n < 0) return -1;
            // Gzip on disk may be several members in a row, so the file may end between two of
            // them but not inside one. In the other mode the end is normal, and the null input
            // below lets Compress finish.
            if (n == 0 && compression == kDiskGzip && !stream->BetweenMembers())
            {
                err->AddText(E_FAILED, "Unexpected end of file");
                return -1;
            }
            stream->inPtr = n ? start : nullptr;
            stream->inEnd = n ? start + n : nullptr;
        }
        int more = compression == kDiskGzip ? stream->Uncompress(err) : stream->Compress(err);
        if (Failed(err)) return -1;
        if (!more || stream->outPtr == stream->outEnd) break;
    }
    // The stream writes straight into buf, so the count is the distance outPtr moved and may be
    // below len.
    return int(stream->outPtr - buf);
}

void FileIOCompress::DrainCallerGzip(Error* e)
{
    static const char none = 0;
    // The input is empty but not null, so the steps below can only bring out what the stream still
    // holds.
    stream->inPtr = stream->inEnd = &none;
    while (!stream->Finished())
    {
        if (stream->outPtr == stream->outEnd)
        {
            WriteOut(e);
            if (Failed(e)) return;
        }
        uint64_t before = stream->Moves();
        if (!stream->Uncompress(e) || Failed(e)) return;
        // A step that neither moved on nor made output waits for input
        // that will not come.
        if (stream->Moves() == before) break;
    }
    if (!stream->Finished() && !stream->BetweenMembers())
        e->AddText(E_FAILED, "Unexpected end of file");
}

void FileIOCompress::Finish(Error* e)
{
    if (!stream || !IsOpen() || mode == FOM_READ) return;
    if (compression == kDiskGzip)
    {
        // This layer's own write: the line-end translation above has
        // already handed everything down.
        FileIOCompress::WriteStream(nullptr, 0, e);
        // The last step leaves its output in streamBuffer; without this write the file would lack
        // its tail.
        if (!Failed(e)) WriteOut(e);
    }
    else
    {
        DrainCallerGzip(e);
        WriteOut(e);
    }
}

void FileIOCompress::Close(Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    // After an earlier failure the stream is not completed, but its memory is released and the
    // base Close still runs.
    if (!Failed(err)) Finish(err);
    stream.reset();
    streamBuffer.reset();
    FileIOBinary::Close(err);
}

void FileIOCompress::Seek(int64_t offset, Error* e)
{
    // An offset in the content has no direct place in a gzip stream, so there the call does
    // nothing and reports no error.
    if (compression == kPlain) FileIOBinary::Seek(offset, e);
}
