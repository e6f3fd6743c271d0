#include "StrBuf.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Every new string points here: empty strings cost no allocation. It
// is never written and never freed.
char sharedEmpty[1] = {0};

constexpr size_t kTightLimit = 4096;
} // namespace

void StrBuf::Reset()
{
    buffer = sharedEmpty;
    length = 0;
    size = 0;
}

StrBuf::StrBuf(StrBuf&& s) noexcept : StrPtr(s.buffer, s.length), size(s.size)
{
    s.Reset();
}

StrBuf& StrBuf::operator=(StrBuf&& s) noexcept
{
    if (this != &s)
    {
        if (size) std::free(buffer);
        buffer = s.buffer;
        length = s.length;
        size = s.size;
        s.Reset();
    }
    return *this;
}

StrBuf::~StrBuf()
{
    if (size) std::free(buffer);
}

// The growth rule: the first block is tight (one spare byte below 4 KB),
// later ones grow by half again plus 45. Sizes are computed in size_t
// and capped, so a huge string fails instead of wrapping.
bool StrBuf::Reallocate(size_t needed, int keep, char** old)
{
    if (needed > kMaxSize) return false;
    size_t newSize;
    if (size)
        newSize = (needed * 3 + 90) / 2;
    else
        newSize = needed < kTightLimit ? needed + 1 : needed;
    if (newSize > kMaxSize) newSize = kMaxSize;

    char* block = static_cast<char*>(std::malloc(newSize));
    if (!block) return false;
    if (size)
    {
        std::memcpy(block, buffer, keep);
        *old = buffer; // freed by the caller once its source is copied
    }
    buffer = block;
    size = static_cast<int>(newSize);
    return true;
}

char* StrBuf::Reserve(int n, int extra, char** old)
{
    *old = nullptr;
    if (n < 0) return nullptr;
    size_t needed = size_t(length) + size_t(n) + size_t(extra);
    if (needed > size_t(unsigned(size)) && !Reallocate(needed, length, old)) return nullptr;
    return buffer + length;
}

void StrBuf::Set(const char* s)
{
    if (s == buffer)
    {
        length = static_cast<int>(std::strlen(s));
        return;
    }
    Clear();
    Append(s);
}

void StrBuf::Set(const char* s, int n)
{
    if (s == buffer && n <= length)
    {
        length = n;
        Terminate();
        return;
    }
    Clear();
    Append(s, n);
}

void StrBuf::Set(const StrPtr& s)
{
    if (&s == this) return;
    Set(s.Text(), s.Length());
}

void StrBuf::Append(const char* s)
{
    Append(s, static_cast<int>(std::strlen(s)));
}

void StrBuf::AppendGrowing(const char* s, int n)
{
    char* old;
    char* at = Reserve(n, 1, &old);
    if (!at) return;
    // An empty value may come without text at all.
    if (n > 0) std::memmove(at, s, n);
    at[n] = 0;
    length += n;
    std::free(old);
}

void StrBuf::Extend(char c)
{
    char* old;
    char* at = Reserve(1, 0, &old);
    if (!at) return;
    *at = c;
    ++length;
    std::free(old);
}

char* StrBuf::AllocGrowing(int n)
{
    char* old;
    char* at = Reserve(n, 1, &old);
    if (!at) return nullptr;
    length += n;
    std::free(old); // nothing of the caller's is read from it
    return at;
}

void StrBuf::TerminateGrowing()
{
    if (length == 0 && size == 0) return; // the shared empty buffer already reads as ""
    char* old;
    if (Reserve(0, 1, &old))
    {
        buffer[length] = 0;
        std::free(old);
    }
}

void StrBuf::SetLength(int n)
{
    // Past the block a later growth would copy bytes that are not
    // there; below 0 the terminator would land before the text.
    if (n >= size) n = size - 1;
    if (n < 0) n = 0;
    length = n;
    Terminate();
}

StrBuf& StrBuf::operator<<(int v)
{
    return *this << static_cast<long long>(v);
}

StrBuf& StrBuf::operator<<(long long v)
{
    char digits[24];
    Append(FormatInt64(v, digits + sizeof digits));
    return *this;
}

void StrBuf::StripBlanks()
{
    int start = 0;
    while (start < length && buffer[start] == ' ')
        ++start;
    if (start)
    {
        std::memmove(buffer, buffer + start, length - start);
        length -= start;
        buffer[length] = 0;
    }
    StripTrailingBlanks();
}

void StrBuf::StripTrailingBlanks()
{
    int end = length;
    while (end > 0 && buffer[end - 1] == ' ')
        --end;
    if (end == length) return;
    length = end;
    buffer[length] = 0; // shrinking: the block is on the heap
}

void FixedBuffer::SetSize(int n)
{
    if (n == length) return;
    delete[] text;
    text = new char[n];
    length = n;
}
