#include "ReadBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

ReadBuffer::~ReadBuffer()
{
    Close();
}

void ReadBuffer::Open(FileSys* f, Error* e)
{
    file = f;
    file->Open(0, e);
    if (e->GetSeverity() > 1)
    {
        file = nullptr;
        return;
    }
    size = file->FileSize();
    sizeUnknown = size < 0;
    if (sizeUnknown) size = std::numeric_limits<int64_t>::max();
    // Blocks of at least kBlock bytes, no larger than a smaller file:
    // each block is a system call, and the seeks back of confirming and
    // of output stay inside a larger one more often.
    bufferSize = FileSys::BufferSize();
    if (bufferSize < kBlock)
        bufferSize = sizeUnknown || size >= kBlock ? kBlock : std::max(int(size), bufferSize);
    buffer = static_cast<char*>(malloc(size_t(bufferSize)));
    if (!buffer)
    {
        FileSys::SysError(e, "malloc", "out of memory", ENOMEM);
        size = 0;
    }
    cur = end = buffer;
    position = 0;
}

void ReadBuffer::Close()
{
    free(buffer);
    buffer = cur = end = nullptr;
    if (file)
    {
        Error ignored; // closing a file only read loses nothing
        file->Close(&ignored);
        file = nullptr;
    }
}

int ReadBuffer::Fill()
{
    if (position >= size || error.GetSeverity() > 1) return 0;
    int want = bufferSize;
    if (size - position < want) want = int(size - position);
    // Short reads are taken up until the block is full, so that a block
    // is as large as it can be.
    int got = 0;
    while (got < want)
    {
        int n = file->Read(buffer + got, want - got, &error);
        if (error.GetSeverity() > 1 || n <= 0) break;
        got += n;
    }
    // Fewer bytes than asked for: the data ends after them, at a
    // failure (kept in error) or where a file that shrank, or one of
    // unknown size, ends.
    if (got < want) size = position + got;
    cur = buffer;
    end = buffer + got;
    position += got;
    return got;
}

int64_t ReadBuffer::Read(char* dst, int64_t n)
{
    int64_t done = 0;
    while (done < n && Avail())
    {
        int64_t k = end - cur;
        if (k > n - done) k = n - done;
        memcpy(dst + done, cur, size_t(k));
        cur += k;
        done += k;
    }
    return done;
}

int64_t ReadBuffer::CopyUntil(char* dst, char byte, int64_t n)
{
    int64_t done = 0;
    while (done < n && Avail())
    {
        int64_t k = end - cur;
        if (k > n - done) k = n - done;
        const char* hit = static_cast<const char*>(memchr(cur, byte, size_t(k)));
        if (hit) k = hit - cur + 1;
        memcpy(dst + done, cur, size_t(k));
        cur += k;
        done += k;
        if (hit) break;
    }
    return done;
}

int64_t ReadBuffer::SkipTo(char byte, int64_t n)
{
    int64_t done = 0;
    while ((n < 0 || done < n) && Avail())
    {
        int64_t k = end - cur;
        if (n >= 0 && k > n - done) k = n - done;
        const char* hit = static_cast<const char*>(memchr(cur, byte, size_t(k)));
        if (hit) k = hit - cur;
        cur += k;
        done += k;
        if (hit) break;
    }
    return done;
}

int ReadBuffer::CompareWith(ReadBuffer& other, int64_t n)
{
    while (n > 0)
    {
        int a = Avail(), b = other.Avail();
        if (!a || !b) return a ? 1 : b ? -1 : 0;
        int64_t k = a < b ? a : b;
        if (k > n) k = n;
        int c = memcmp(cur, other.cur, size_t(k));
        cur += k;
        other.cur += k;
        n -= k;
        if (c) return c < 0 ? -1 : 1;
    }
    return 0;
}

void ReadBuffer::Seek(int64_t offset)
{
    if (offset >= position - (end - buffer) && offset <= position)
    {
        cur = end - (position - offset);
        return;
    }
    if (!file) return;
    // A failed seek would make every later read come from the wrong
    // place, so it ends the data like a failed read.
    file->Seek(offset, &error);
    cur = end = buffer;
    position = offset;
    if (error.GetSeverity() > 1) size = position;
}

int ReadBuffer::ReadText(char* dst, int n, int64_t& available, int lineMode)
{
    int done = 0;
    while (done < n && available > 0 && Avail())
    {
        int64_t k = end - cur;
        if (k > n - done) k = n - done;
        if (k > available) k = available;
        // Bytes up to the next CR go as they are; only a CR needs care.
        const char* cr = lineMode >= 1 && lineMode <= 3
                             ? static_cast<const char*>(memchr(cur, '\r', size_t(k)))
                             : nullptr;
        int64_t plain = cr ? cr - cur : k;
        memcpy(dst + done, cur, size_t(plain));
        cur += plain;
        done += int(plain);
        available -= plain;
        if (!cr) continue;
        ++cur;
        --available;
        char c = '\r';
        if (lineMode == 1)
            c = '\n';
        else if (available > 0 && Peek() == '\n')
        {
            ++cur;
            --available;
            c = '\n';
        }
        dst[done++] = c;
    }
    return done;
}
