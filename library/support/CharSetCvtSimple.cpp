#include "CharSetCvtSimple.h"

#include <cstring>

#include "CharSetUTF8.h"
#include "CodeMap.h"

using namespace CharSetUTF8;

namespace
{
using uchar = unsigned char;

// The encoding map of each single-byte page, made on first use.
const CodeMap* MapOf(const SimpleCodePage* page)
{
    static const CodeMap* maps[12] = {};
    static const bool built = [] {
        for (int i = 0; i < 12; ++i)
            maps[i] = new CodeMap(simpleCodePages[i].pairs, simpleCodePages[i].pairCount, 0xFFFD);
        return true;
    }();
    (void)built;
    return maps[page - simpleCodePages];
}

// Copies a run of ASCII bytes, counting lines; answers the new source.
inline const uchar* CopyAscii(const uchar* s, const uchar* se, uchar*& d, const uchar* de, int& line, int& charCount)
{
    long room = de - d;
    const uchar* stop = se - s > room ? s + room : se;
    const uchar* run = s;
    while (s < stop && *s < 0x80)
        *d++ = *s++;
    for (const uchar* p = run; (p = static_cast<const uchar*>(std::memchr(p, '\n', size_t(s - p)))); ++p)
    {
        ++line;
        charCount = 0;
        run = p + 1;
    }
    charCount += int(s - run);
    return s;
}
} // namespace

// ------------------------------------------------------------- tables

CharSetCvtUTF8toSimple::CharSetCvtUTF8toSimple(const SimpleCodePage* codePage) : codePage(codePage), map(MapOf(codePage)) {}

CharSetCvt* CharSetCvtUTF8toSimple::Duplicate() const
{
    return new CharSetCvtUTF8toSimple(codePage);
}

CharSetCvt* CharSetCvtUTF8toSimple::Reverse() const
{
    return new CharSetCvtSimpletoUTF8(codePage);
}

int CharSetCvtUTF8toSimple::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    const uchar* s = reinterpret_cast<const uchar*>(source);
    const uchar* se = reinterpret_cast<const uchar*>(sourceEnd);
    uchar* d = reinterpret_cast<uchar*>(target);
    uchar* de = reinterpret_cast<uchar*>(targetEnd);
    while (s < se)
    {
        if (d >= de)
        {
            lastError = Partial;
            break;
        }
        if (*s < 0x80)
        {
            s = CopyAscii(s, se, d, de, line, charCount);
            atStart = 0;
            continue;
        }
        unsigned cp;
        int n = DecodeUTF8(s, se, cp, 3);
        if (n <= 0)
        {
            lastError = n == kPartial ? Partial : BadChar;
            break;
        }
        unsigned b = (*map)[cp];
        if (b == 0xFFFD)
        {
            if (atStart && cp == 0xFEFF)
            {
                s += n;
                atStart = 0;
                continue;
            }
            lastError = BadChar;
            break;
        }
        *d++ = uchar(b);
        s += n;
        atStart = 0;
        Counted(cp);
    }
    source = reinterpret_cast<const char*>(s);
    target = reinterpret_cast<char*>(d);
    return 0;
}

CharSetCvt* CharSetCvtSimpletoUTF8::Duplicate() const
{
    return new CharSetCvtSimpletoUTF8(codePage);
}

CharSetCvt* CharSetCvtSimpletoUTF8::Reverse() const
{
    return new CharSetCvtUTF8toSimple(codePage);
}

int CharSetCvtSimpletoUTF8::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    const uchar* s = reinterpret_cast<const uchar*>(source);
    const uchar* se = reinterpret_cast<const uchar*>(sourceEnd);
    uchar* d = reinterpret_cast<uchar*>(target);
    uchar* de = reinterpret_cast<uchar*>(targetEnd);
    const int first = codePage->firstByte;
    const uint16_t* bytes = codePage->bytes;
    while (s < se)
    {
        if (d >= de)
        {
            lastError = Partial;
            break;
        }
        unsigned b = *s;
        if (b < 0x80)
        {
            s = CopyAscii(s, se, d, de, line, charCount);
            continue;
        }
        unsigned cp = b < unsigned(first) ? 0xFFFD : bytes[b - first];
        if (cp == 0xFFFD)
        {
            lastError = BadChar;
            break;
        }
        int w = EncodeUTF8(cp, d, de);
        if (!w)
        {
            lastError = Partial;
            break;
        }
        d += w;
        ++s;
        Counted(cp);
    }
    source = reinterpret_cast<const char*>(s);
    target = reinterpret_cast<char*>(d);
    return 0;
}

// --------------------------------------------------------- ISO 8859-1

CharSetCvt* CharSetCvtUTF8to8859_1::Duplicate() const
{
    return new CharSetCvtUTF8to8859_1;
}

CharSetCvt* CharSetCvtUTF8to8859_1::Reverse() const
{
    return new CharSetCvt8859_1toUTF8;
}

int CharSetCvtUTF8to8859_1::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    const uchar* s = reinterpret_cast<const uchar*>(source);
    const uchar* se = reinterpret_cast<const uchar*>(sourceEnd);
    uchar* d = reinterpret_cast<uchar*>(target);
    uchar* de = reinterpret_cast<uchar*>(targetEnd);
    while (s < se)
    {
        if (d >= de)
        {
            lastError = Partial;
            break;
        }
        if (*s < 0x80)
        {
            s = CopyAscii(s, se, d, de, line, charCount);
            atStart = 0;
            continue;
        }
        unsigned cp;
        int n = DecodeUTF8(s, se, cp);
        if (n <= 0)
        {
            lastError = n == kPartial ? Partial : BadChar;
            break;
        }
        if (cp > 0xFF)
        {
            if (atStart && cp == 0xFEFF)
            {
                s += n;
                atStart = 0;
                continue;
            }
            lastError = BadChar;
            break;
        }
        *d++ = uchar(cp);
        s += n;
        atStart = 0;
        Counted(cp);
    }
    source = reinterpret_cast<const char*>(s);
    target = reinterpret_cast<char*>(d);
    return 0;
}

CharSetCvt* CharSetCvt8859_1toUTF8::Duplicate() const
{
    return new CharSetCvt8859_1toUTF8;
}

CharSetCvt* CharSetCvt8859_1toUTF8::Reverse() const
{
    return new CharSetCvtUTF8to8859_1;
}

int CharSetCvt8859_1toUTF8::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    const uchar* s = reinterpret_cast<const uchar*>(source);
    const uchar* se = reinterpret_cast<const uchar*>(sourceEnd);
    uchar* d = reinterpret_cast<uchar*>(target);
    uchar* de = reinterpret_cast<uchar*>(targetEnd);
    while (s < se)
    {
        if (d >= de)
        {
            lastError = Partial;
            break;
        }
        unsigned b = *s;
        if (b < 0x80)
        {
            s = CopyAscii(s, se, d, de, line, charCount);
            continue;
        }
        if (de - d < 2)
        {
            lastError = Partial;
            break;
        }
        d[0] = uchar(b < 0xC0 ? 0xC2 : 0xC3);
        d[1] = uchar(b < 0xC0 ? b : b - 0x40);
        d += 2;
        ++s;
        Counted(b);
    }
    source = reinterpret_cast<const char*>(s);
    target = reinterpret_cast<char*>(d);
    return 0;
}
