// CharSetIO: the cursor pair that every Convert walks, and the steps
// they share: write bytes or a UTF-8 character when they fit, read one
// well-formed UTF-8 character. A step that cannot be done sets the
// converter's error and answers false (or 0), leaving the cursors alone.
#pragma once

#include <cstring>

#include "CharSetCvt.h"
#include "CharSetUTF8.h"

namespace CharSetIO
{
struct Span
{
    const unsigned char* s;
    const unsigned char* se;
    unsigned char* d;
    unsigned char* de;

    Span(const char* source, const char* sourceEnd, char* target, char* targetEnd)
        : s(reinterpret_cast<const unsigned char*>(source)),
          se(reinterpret_cast<const unsigned char*>(sourceEnd)),
          d(reinterpret_cast<unsigned char*>(target)),
          de(reinterpret_cast<unsigned char*>(targetEnd))
    {
    }
    void Done(const char*& source, char*& target) const
    {
        source = reinterpret_cast<const char*>(s);
        target = reinterpret_cast<char*>(d);
    }
};

// Counts the characters of a run of single-byte characters [from, to)
// into the line counters.
inline void CountRun(const unsigned char* from, const unsigned char* to, int& line, int& charCount)
{
    for (const unsigned char* p;
         (p = static_cast<const unsigned char*>(std::memchr(from, '\n', size_t(to - from))));)
    {
        ++line;
        charCount = 0;
        from = p + 1;
    }
    charCount += int(to - from);
}

// Writes code as width bytes, high byte first.
inline bool PutBytes(Span& io, unsigned code, int width, int& error)
{
    if (io.de - io.d < width)
    {
        error = CharSetCvt::Partial;
        return false;
    }
    for (int i = width - 1; i >= 0; --i)
        *io.d++ = static_cast<unsigned char>(code >> (8 * i));
    return true;
}

inline bool PutUTF8(Span& io, unsigned cp, int& error)
{
    int w = CharSetUTF8::EncodeUTF8(cp, io.d, io.de);
    if (!w)
    {
        error = CharSetCvt::Partial;
        return false;
    }
    io.d += w;
    return true;
}

// The length of the UTF-8 character at io.s with cp set, or 0 with the
// error set (1 ill-formed or longer than maxLength, 2 cut short).
inline int ReadUTF8(const Span& io, unsigned& cp, int maxLength, int& error)
{
    int n = CharSetUTF8::DecodeUTF8(io.s, io.se, cp, maxLength);
    if (n > 0) return n;
    error = n == CharSetUTF8::kPartial ? CharSetCvt::Partial : CharSetCvt::BadChar;
    return 0;
}
// The converter's line counters, kept in locals while a loop runs (the
// output bytes may alias anything, so members would be reloaded at
// every character) and stored back when the loop is done.
class Counters
{
public:
    Counters(int& line, int& charCount)
        : lineField(line), countField(charCount), line(line), count(charCount)
    {
    }
    Counters(const Counters&) = delete;
    Counters& operator=(const Counters&) = delete;
    ~Counters()
    {
        lineField = line;
        countField = count;
    }

    // One converted character.
    void operator()(unsigned c)
    {
        if (c == '\n')
        {
            ++line;
            count = 0;
        }
        else
            ++count;
    }
    // A run of single-byte characters.
    void Run(const unsigned char* from, const unsigned char* to)
    {
        CountRun(from, to, line, count);
    }

private:
    int& lineField;
    int& countField;
    int line;
    int count;
};

// The loop of the multi-byte decoders: length(s, end) is the byte count
// of the code at s (0: the source ends inside it), ucsOf(s, n) its
// character or 0xFFFD when it has none.
template <class Length, class UcsOf>
void DecodeCodes(Span& io, int& error, Counters&& count, Length length, UcsOf ucsOf)
{
    while (io.s < io.se)
    {
        int n = length(io.s, io.se);
        if (!n)
        {
            error = CharSetCvt::Partial;
            break;
        }
        unsigned cp = ucsOf(io.s, n);
        if (cp == 0xFFFD)
        {
            error = CharSetCvt::BadChar;
            break;
        }
        if (!PutUTF8(io, cp, error)) break;
        io.s += n;
        count(cp);
    }
}

// The loop of the multi-byte encoders: characters below `copied` are
// written as their byte; codeOf(cp) is the code of any other (0xFFFD:
// none), which put(io, code) writes (false when it does not fit). A
// mark at the start of the text is dropped.
template <class CodeOf, class Put>
void EncodeCodes(Span& io, int& error, int& atStart, Counters&& count, unsigned copied,
                 CodeOf codeOf, Put put)
{
    while (io.s < io.se)
    {
        unsigned cp = *io.s;
        int n = 1;
        if (cp >= 0x80 && !(n = ReadUTF8(io, cp, 3, error))) break;
        unsigned code = cp < copied ? cp : codeOf(cp);
        if (code == 0xFFFD)
        {
            if (atStart && cp == 0xFEFF)
            {
                io.s += n;
                atStart = 0;
                continue;
            }
            error = CharSetCvt::BadChar;
            break;
        }
        if (!put(io, code)) break;
        io.s += n;
        atStart = 0;
        count(cp);
    }
}
} // namespace CharSetIO
