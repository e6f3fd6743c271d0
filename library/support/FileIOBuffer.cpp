/*
 * Moves text between a caller and the layer below through one buffer, translating line ends on the
 * way. Reading takes bytes at cursor, with available counting what is left of the last Fill;
 * writing stores them at offset pending until Flush hands them down. A line end can be split
 * between two fills or two flushes, so crPending, lineCr and lfPending carry the half already seen
 * into the next round. Fill and Flush are virtual and the loops here rely on the counts they
 * leave, so a derived class can convert the bytes in between.
 */
#include "FileIOBuffer.h"

#include <cstring>

#include "Error.h"
#include "MsgSupp.h"

namespace
{
int Min(int a, int b)
{
    return a < b ? a : b;
}

// The first CR or LF of a run, whichever comes first.
const char* FindLineEnd(const char* p, int n)
{
    for (const char* end = p + n; p < end; ++p)
        if (*p == '\n' || *p == '\r') return p;
    return nullptr;
}
} // namespace

FileIOBuffer::FileIOBuffer(LineType t) : lineType(t)
{
    ioBuffer.SetSize(BufferSize());
}

void FileIOBuffer::SetIoBufferSize(int size)
{
    // The size is fixed while the file is open, since cursor and pending refer to the buffer's
    // present content.
    if (!IsOpen() && size > 0) ioBuffer.SetSize(size);
}

void FileIOBuffer::Open(int openMode, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    // The buffered line-end layer only writes gzip, it cannot take it.
    if ((type & FST_C_MASK) == FST_C_GUNZIP)
    {
        err->AddId(MsgSupp::Deflate);
        return;
    }
    FileIOCompress::Open(openMode, err);
    available = pending = 0;
    cursor = ioBuffer.Text();
    crPending = lfPending = lineCr = false;
}

void FileIOBuffer::Flush(Error* e)
{
    int n = pending;
    // Cleared before the write, so bytes that fail to go down are dropped and not sent a second
    // time.
    pending = 0;
    if (n > 0) FileIOCompress::WriteStream(ioBuffer.Text(), n, e);
}

int FileIOBuffer::Fill(Error* e)
{
    int n = FileIOCompress::ReadStream(ioBuffer.Text(), ioBuffer.Length(), e);
    cursor = ioBuffer.Text();
    available = n > 0 ? n : 0;
    return n;
}

int FileIOBuffer::FillIfEmpty(Error* e)
{
    if (available > 0) return available;
    int n = Fill(e);
    if (n < 0 || Failed(e)) return -1;
    return available;
}

int FileIOBuffer::Read(char* buf, int len, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    int done = 0;
    // A CR stored as the last byte asked for keeps the loop going, because the byte after it
    // decides what it becomes. In CR LF mode with len 2 and a fill that ends after "a\r", the LF
    // of the next fill turns the result into "a\n" and done stays 2.
    while (done < len || crPending)
    {
        int have = FillIfEmpty(err);
        if (have < 0) return -1;
        if (have == 0) break;
        if (crPending)
        {
            crPending = false;
            if (*cursor == '\n')
            {
                ++cursor;
                --available;
                *crOut = '\n';
            }
            continue;
        }
        int k = Min(available, len - done);
        char* out = buf + done;
        const char* cr = lineType == LineTypeRaw
                             ? nullptr
                             : static_cast<const char*>(memchr(cursor, '\r', size_t(k)));
        if (cr) k = int(cr - cursor) + 1;
        memcpy(out, cursor, size_t(k));
        cursor += k;
        available -= k;
        done += k;
        if (!cr) continue;
        char* last = out + k - 1;
        // In CR LF mode a lone CR is ordinary text, so it stays until an LF is seen; LineTypeCr
        // and LineTypeLfCrLf turn it into LF at once.
        if (lineType != LineTypeCrLf) *last = '\n';
        if (lineType == LineTypeCr) continue;
        // The LF is usually right here: no extra pass for it.
        if (available > 0)
        {
            if (*cursor == '\n')
            {
                ++cursor;
                --available;
                *last = '\n';
            }
            continue;
        }
        crPending = true;
        crOut = last;
    }
    return done;
}

void FileIOBuffer::Write(const char* buf, int len, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    int size = ioBuffer.Length();
    int done = 0;
    // done counts the caller's bytes and pending the stored ones, which differ because one LF may
    // become two bytes. With a buffer of 2 in CR LF mode, "a\nb" stores "a\r", flushes, then
    // stores the waiting LF and "b".
    while (done < len || lfPending)
    {
        if (pending >= size)
        {
            Flush(err);
            if (Failed(err)) return;
            continue;
        }
        char* out = ioBuffer.Text() + pending;
        if (lfPending)
        {
            *out = '\n';
            ++pending;
            lfPending = false;
            continue;
        }
        int k = Min(size - pending, len - done);
        const char* src = buf + done;
        const char* lf = (lineType == LineTypeCr || lineType == LineTypeCrLf)
                             ? static_cast<const char*>(memchr(src, '\n', size_t(k)))
                             : nullptr;
        if (lf) k = int(lf - src) + 1;
        memcpy(out, src, size_t(k));
        pending += k;
        done += k;
        if (lf)
        {
            out[k - 1] = '\r';
            lfPending = lineType == LineTypeCrLf;
        }
    }
}

void FileIOBuffer::Close(Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    // One Flush may leave a tail, as FileIOUnicode does when its staging buffer fills, so this
    // repeats until nothing is pending or an error stops it.
    if (IsOpen() && mode != FOM_READ)
        while ((pending > 0 || lfPending) && !Failed(err))
        {
            if (lfPending)
                Write("", 0, err);
            else
                Flush(err);
        }
    pending = available = 0;
    crPending = lfPending = lineCr = false;
    FileIOCompress::Close(err);
}

void FileIOBuffer::Seek(int64_t offset, Error* e)
{
    // Gathered text belongs at the old position, so it goes down before the move.
    if (mode != FOM_READ && pending > 0)
    {
        Error local;
        Flush(e ? e : &local);
    }
    FileIOCompress::Seek(offset, e);
    available = pending = 0;
    cursor = ioBuffer.Text();
    crPending = lfPending = lineCr = false;
}

int64_t FileIOBuffer::Tell()
{
    if (mode != FOM_READ) return position + pending;
    // Bytes fetched but not yet taken do not count as passed: position 4096 with 4000 available
    // gives 96.
    return position - available;
}

// Answers 1 for a line whose end was found, -1 for text cut off by the buffer size or the end of
// the file, and 0 at the end or on an error, which only e tells apart.
int FileIOBuffer::ReadLine(StrBuf* line, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    line->Clear();
    line->Terminate();
    int limit = ioBuffer.Length();
    bool crLf = lineType == LineTypeCrLf || lineType == LineTypeLfCrLf;
    for (;;)
    {
        int have = FillIfEmpty(err);
        if (have < 0) return 0;
        if (lineCr && lineType == LineTypeLfCrLf)
        {
            // The last line ended at a CR that closed its fill: its LF,
            // when it comes, belongs to that line end.
            lineCr = false;
            if (have > 0 && *cursor == '\n')
            {
                ++cursor;
                --available;
                continue;
            }
        }
        if (lineCr)
        {
            // A CR that ended the last fill: with its LF it is the line
            // end, otherwise it is part of the line.
            lineCr = false;
            if (have > 0 && *cursor == '\n')
            {
                ++cursor;
                --available;
                return 1;
            }
            if (have == 0) return 1;
            // The CR was held back when its fill ended, so it is put back before the scan goes on.
            line->Append("\r", 1);
        }
        if (have == 0) return line->Length() ? -1 : 0;
        int room = limit - line->Length();
        if (room <= 0) return -1;
        int k = Min(available, room);
        // "Any" ends a line at LF, CR LF or a lone CR, as its Read does.
        const char* end = lineType == LineTypeCr || lineType == LineTypeLfCrLf
                              ? FindLineEnd(cursor, k)
                              : static_cast<const char*>(memchr(cursor, '\n', size_t(k)));
        if (end && *end == '\r' && lineType == LineTypeLfCrLf)
        {
            line->Append(cursor, int(end - cursor));
            available -= int(end - cursor) + 1;
            cursor = const_cast<char*>(end) + 1;
            if (!available)
                lineCr = true;
            else if (*cursor == '\n')
            {
                ++cursor;
                --available;
            }
            return 1;
        }
        if (end)
        {
            // For "ab\r\ncd" in CR LF mode the LF is at 3, keep drops to 2 and available falls by
            // 4.
            int keep = int(end - cursor);
            if (crLf && keep > 0 && end[-1] == '\r') --keep;
            line->Append(cursor, keep);
            available -= int(end - cursor) + 1;
            cursor = const_cast<char*>(end) + 1;
            return 1;
        }
        if (crLf && k == available && cursor[k - 1] == '\r')
        {
            line->Append(cursor, k - 1);
            cursor += k;
            available = 0;
            lineCr = true;
            continue;
        }
        line->Append(cursor, k);
        cursor += k;
        available -= k;
        if (line->Length() >= limit) return -1;
    }
}
