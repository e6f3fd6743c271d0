// StrBuf: a growable byte string that owns its bytes. Always
// NUL-terminated after an append (except right after Extend).
#pragma once

#include <cstddef>
#include <cstring>

#include "StrPtr.h"

class StrBuf : public StrPtr
{
public:
    StrBuf() { Reset(); }
    StrBuf(const StrBuf& s) : StrBuf() { Set(s); }
    StrBuf(const StrPtr& s) : StrBuf() { Set(s); }
    StrBuf(const char* s) : StrBuf() { Set(s); }
    StrBuf(StrBuf&& s) noexcept;
    ~StrBuf();

    StrBuf& operator=(const StrBuf& s)
    {
        Set(s);
        return *this;
    }
    StrBuf& operator=(const StrPtr& s)
    {
        Set(s);
        return *this;
    }
    StrBuf& operator=(const char* s)
    {
        Set(s);
        return *this;
    }
    StrBuf& operator=(StrBuf&& s) noexcept;

    // Bytes allocated for text; 0 while the shared empty buffer is used.
    int Size() const { return size; }

    void Clear()
    {
        length = 0;
        if (size) buffer[0] = 0; // keeps Text() reading as the empty text
    }
    void Set(const char* s);
    void Set(const char* s, int n);
    void Set(const StrPtr& s);
    void Set(const StrPtr* s) { Set(*s); }

    void Append(const char* s);
    void Append(const char* s, int n)
    {
        // The common case, room enough, stays inline and allocates nothing.
        if (n >= 0 && unsigned(length) + unsigned(n) < unsigned(size))
        {
            std::memmove(buffer + length, s, size_t(n));
            length += n;
            buffer[length] = 0;
            return;
        }
        AppendGrowing(s, n);
    }
    void Append(const StrPtr* s) { Append(s->Text(), s->Length()); }
    // Append copies with an overlap-safe move. A source inside this
    // buffer is always safe, even when the buffer has to grow.
    void AppendMove(const char* s, int n) { Append(s, n); }
    void AppendStr(const StrPtr& s) { Append(s.Text(), s.Length()); }

    // Adds one byte without a terminator.
    void Extend(char c);
    // Grows the length by n and returns the n new, unterminated bytes;
    // null when the string cannot grow that far.
    char* Alloc(int n)
    {
        // As Append: room enough stays inline.
        if (n >= 0 && unsigned(length) + unsigned(n) < unsigned(size))
        {
            char* at = buffer + length;
            length += n;
            return at;
        }
        return AllocGrowing(n);
    }
    void Terminate()
    {
        if (length < size)
            buffer[length] = 0;
        else
            TerminateGrowing();
    }
    // Sets the length and terminates there. The length stays within
    // the block: n is held to 0 .. Size()-1.
    void SetLength(int n);

    StrBuf& operator<<(const char* s)
    {
        Append(s);
        return *this;
    }
    StrBuf& operator<<(const StrPtr& s)
    {
        Append(s.Text(), s.Length());
        return *this;
    }
    StrBuf& operator<<(const StrPtr* s)
    {
        Append(s->Text(), s->Length());
        return *this;
    }
    StrBuf& operator<<(int v);
    StrBuf& operator<<(long long v);

    void StripBlanks();
    void StripTrailingBlanks();

    // The byte budget of one string: length is a signed 32-bit count.
    static constexpr size_t kMaxSize = 0x7FFFFFFF;

private:
    void Reset();
    void AppendGrowing(const char* s, int n);
    char* AllocGrowing(int n);
    void TerminateGrowing();
    // Makes room for `needed` bytes keeping the first `keep`; the old
    // block is handed back in *old for the caller to free after it has
    // copied its source. False (nothing changed) when needed is too big.
    bool Reallocate(size_t needed, int keep, char** old);
    // Room for n more bytes at the end plus `extra`; returns where they
    // go, or null. *old as for Reallocate.
    char* Reserve(int n, int extra, char** old);

    int size = 0;
};

// A block of exactly Length() bytes; SetSize does not keep contents.
class FixedBuffer
{
public:
    FixedBuffer() = default;
    FixedBuffer(const FixedBuffer&) = delete;
    FixedBuffer& operator=(const FixedBuffer&) = delete;
    ~FixedBuffer() { delete[] text; }

    void SetSize(int n);
    char* Text() const { return text; }
    int Length() const { return length; }

private:
    char* text = nullptr;
    int length = 0;
};
