#include "CharSetCvtEUCJP.h"

#include <cstdio>

#include "CharSetTrace.h"
#include "CharSetUTF8.h"
#include "CharStep.h"
#include "CodeMap.h"
#include "CodePageTables.h"

using namespace CharSetUTF8;

namespace
{
using uchar = unsigned char;

const CodeMap* DecodeMap()
{
    static const CodeMap* map = new CodeMap(eucjpDecode, eucjpDecodeCount, 0xFFFD);
    return map;
}

const CodeMap* EncodeMap()
{
    static const CodeMap* map = new CodeMap(eucjpEncode, eucjpEncodeCount, 0xFFFD);
    return map;
}

inline bool Gr(unsigned b)
{
    return b >= 0xA1 && b <= 0xFE;
}

// User-defined rows 0xF5-0xFE, 94 codes each: JIS X 0208 on
// U+E000-U+E3AB, JIS X 0212 on U+E3AC-U+E757.
constexpr unsigned kUserFirst = 0xE000;
constexpr unsigned kUser0212 = 0xE3AC;
constexpr unsigned kUserLast = 0xE757;

unsigned UserDefinedChar(unsigned row, unsigned cell, bool x0212)
{
    if (row < 0xF5 || row > 0xFE || !Gr(cell))
        return 0;
    return (x0212 ? kUser0212 : kUserFirst) + (row - 0xF5) * 94 + (cell - 0xA1);
}

// Whether an internal code has an EUC-JP form (the table also holds
// four pairs carried over from code page 932 that have none).
bool Encodable(unsigned code)
{
    if (code <= 0x7E)
        return true;
    if (code <= 0xDF)
        return code >= 0xA1;
    if (code < 0xA100)
        return code >= 0x2121 && code <= 0x7E7E && (code & 0xFF) >= 0x21 && (code & 0xFF) <= 0x7E;
    return Gr(code >> 8) && Gr(code & 0xFF);
}
} // namespace

const char* CharSetCvtEUCJPtoUTF8::FormatEucCode(int code)
{
    static char buffer[16];
    short c = static_cast<short>(code);
    if (c < 128)
        std::snprintf(buffer, sizeof buffer, "%6x", static_cast<unsigned>(code) & 0xFFFF);
    else if (code >= 256)
        std::snprintf(buffer, sizeof buffer, "8f%4x", static_cast<unsigned>(code ^ 0x8080) & 0xFFFF);
    else
        std::snprintf(buffer, sizeof buffer, "  8e%2x", static_cast<unsigned>(code));
    return buffer;
}

CharSetCvtEUCJPtoUTF8::CharSetCvtEUCJPtoUTF8() : map(DecodeMap()) {}

CharSetCvt* CharSetCvtEUCJPtoUTF8::Duplicate() const
{
    return new CharSetCvtEUCJPtoUTF8;
}

CharSetCvt* CharSetCvtEUCJPtoUTF8::Reverse() const
{
    return new CharSetCvtUTF8toEUCJP;
}

CharStep* CharSetCvtEUCJPtoUTF8::NewCharStep(const char* text)
{
    return new CharStepEUCJP(text);
}

int CharSetCvtEUCJPtoUTF8::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    const uchar* s = reinterpret_cast<const uchar*>(source);
    const uchar* se = reinterpret_cast<const uchar*>(sourceEnd);
    uchar* d = reinterpret_cast<uchar*>(target);
    uchar* de = reinterpret_cast<uchar*>(targetEnd);
    const CodeMap& m = *map;
    while (s < se)
    {
        unsigned b = *s;
        if (b <= 0x20)
        {
            if (d >= de)
            {
                lastError = Partial;
                break;
            }
            *d++ = uchar(b);
            ++s;
            Counted(b);
            continue;
        }
        int n = 1;
        unsigned code = b, cp = 0;
        if (b >= 0x7F)
        {
            n = b == 0x8F ? 3 : 2;
            if (se - s < n)
            {
                lastError = Partial;
                break;
            }
            // Only well-formed sequences: 8E 2E must not read as '.'.
            bool ok;
            if (b == 0x8E)
            {
                code = s[1];
                ok = code >= 0xA1 && code <= 0xDF;
            }
            else if (b == 0x8F)
            {
                code = (s[1] << 8 | s[2]) - 0x8080;
                ok = Gr(s[1]) && Gr(s[2]);
            }
            else
            {
                code = b << 8 | s[1];
                ok = Gr(b) && Gr(s[1]);
            }
            if (ok && (cp = m[code]) == 0xFFFD)
                cp = b == 0x8E ? 0 : b == 0x8F ? UserDefinedChar(s[1], s[2], true) : UserDefinedChar(b, s[1], false);
        }
        else
            cp = m[code];
        if (!cp || cp == 0xFFFD)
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
        s += n;
        Counted(cp);
    }
    source = reinterpret_cast<const char*>(s);
    target = reinterpret_cast<char*>(d);
    return 0;
}

void CharSetCvtEUCJPtoUTF8::TraceMapping(unsigned from, unsigned to)
{
    CharSetTrace::Printf("%s -> U+%04x\n", FormatEucCode(int(from)), to & 0xFFFF);
}

void CharSetCvtEUCJPtoUTF8::TraceUnmapped(unsigned from, unsigned via, unsigned back)
{
    if ((back & 0xFFFF) == 0xFFFE)
    {
        CharSetTrace::Printf("%s -> U+%04x -> unknown\n", FormatEucCode(int(from)), via & 0xFFFF);
        return;
    }
    // Two lines' worth of one static buffer: print the first code first.
    CharSetTrace::Printf("%s", FormatEucCode(int(from)));
    CharSetTrace::Printf(" -> U+%04x -> %s\n", via & 0xFFFF, FormatEucCode(int(back)));
}

CharSetCvtUTF8toEUCJP::CharSetCvtUTF8toEUCJP() : map(EncodeMap()) {}

CharSetCvt* CharSetCvtUTF8toEUCJP::Duplicate() const
{
    return new CharSetCvtUTF8toEUCJP;
}

CharSetCvt* CharSetCvtUTF8toEUCJP::Reverse() const
{
    return new CharSetCvtEUCJPtoUTF8;
}

int CharSetCvtUTF8toEUCJP::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    const uchar* s = reinterpret_cast<const uchar*>(source);
    const uchar* se = reinterpret_cast<const uchar*>(sourceEnd);
    uchar* d = reinterpret_cast<uchar*>(target);
    uchar* de = reinterpret_cast<uchar*>(targetEnd);
    const CodeMap& m = *map;
    while (s < se)
    {
        unsigned c = *s;
        if (c <= 0x20)
        {
            if (d >= de)
            {
                lastError = Partial;
                break;
            }
            *d++ = uchar(c);
            ++s;
            atStart = 0;
            Counted(c);
            continue;
        }
        unsigned cp;
        int n = DecodeUTF8(s, se, cp, 3);
        if (n <= 0)
        {
            lastError = n == kPartial ? Partial : BadChar;
            break;
        }
        unsigned code = m[cp];
        if (code == 0xFFFD)
        {
            if (cp >= kUserFirst && cp <= kUserLast)
            {
                bool x0212 = cp >= kUser0212;
                unsigned h = cp - (x0212 ? kUser0212 : kUserFirst);
                code = (0xF5 + h / 94) << 8 | (0xA1 + h % 94);
                if (x0212)
                    code -= 0x8080;
            }
            else if (atStart && cp == 0xFEFF)
            {
                s += n;
                atStart = 0;
                continue;
            }
        }
        if (code == 0xFFFD || !Encodable(code))
        {
            lastError = BadChar;
            break;
        }
        int w = code <= 0x7E ? 1 : code <= 0xDF ? 2 : code < 0xA100 ? 3 : 2;
        if (de - d < w)
        {
            lastError = Partial;
            break;
        }
        if (code <= 0x7E)
            *d++ = uchar(code);
        else if (code <= 0xDF)
        {
            d[0] = 0x8E;
            d[1] = uchar(code);
            d += 2;
        }
        else if (code < 0xA100)
        {
            d[0] = 0x8F;
            d[1] = uchar((code >> 8) | 0x80);
            d[2] = uchar((code & 0xFF) | 0x80);
            d += 3;
        }
        else
        {
            d[0] = uchar(code >> 8);
            d[1] = uchar(code);
            d += 2;
        }
        s += n;
        atStart = 0;
        Counted(cp);
    }
    source = reinterpret_cast<const char*>(s);
    target = reinterpret_cast<char*>(d);
    return 0;
}

void CharSetCvtUTF8toEUCJP::TraceMapping(unsigned from, unsigned to)
{
    CharSetTrace::Printf("U+%04x -> %s\n", from & 0xFFFF, CharSetCvtEUCJPtoUTF8::FormatEucCode(int(to)));
}

void CharSetCvtUTF8toEUCJP::TraceUnmapped(unsigned from, unsigned via, unsigned back)
{
    if ((back & 0xFFFF) == 0xFFFE)
        CharSetTrace::Printf("U+%04x -> %s -> unknown\n", from & 0xFFFF, CharSetCvtEUCJPtoUTF8::FormatEucCode(int(via)));
    else
        CharSetTrace::Printf("U+%04x -> %s -> U+%04x\n", from & 0xFFFF, CharSetCvtEUCJPtoUTF8::FormatEucCode(int(via)),
                             back & 0xFFFF);
}
