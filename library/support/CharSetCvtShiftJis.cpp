#include "CharSetCvtShiftJis.h"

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
    static const CodeMap* map = new CodeMap(shiftjisDecode, shiftjisDecodeCount, 0xFFFD);
    return map;
}

const CodeMap* EncodeMap()
{
    static const CodeMap* map = new CodeMap(shiftjisEncode, shiftjisEncodeCount, 0xFFFD);
    return map;
}

// The user-defined area: rows 0xF0-0xF9, 188 codes each (trail
// 0x40-0xFC without 0x7F), on U+E000-U+E757.
constexpr unsigned kUserFirst = 0xE000;
constexpr unsigned kUserLast = 0xE757;

unsigned UserDefinedChar(unsigned lead, unsigned trail)
{
    if (lead < 0xF0 || lead > 0xF9 || trail < 0x40 || trail > 0xFC || trail == 0x7F)
        return 0;
    return kUserFirst + (lead - 0xF0) * 188 + (trail - 0x40) - (trail > 0x7F ? 1 : 0);
}
} // namespace

CharSetCvtShiftJistoUTF8::CharSetCvtShiftJistoUTF8() : map(DecodeMap()) {}

CharSetCvt* CharSetCvtShiftJistoUTF8::Duplicate() const
{
    return new CharSetCvtShiftJistoUTF8;
}

CharSetCvt* CharSetCvtShiftJistoUTF8::Reverse() const
{
    return new CharSetCvtUTF8toShiftJis;
}

CharStep* CharSetCvtShiftJistoUTF8::NewCharStep(const char* text)
{
    return new CharStepShiftJis(text);
}

int CharSetCvtShiftJistoUTF8::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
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
        unsigned code = b;
        if (IsLeadByte(uchar(b)))
        {
            if (se - s < 2)
            {
                lastError = Partial;
                break;
            }
            code = b << 8 | s[1];
            n = 2;
        }
        unsigned cp = m[code];
        if (cp == 0xFFFD && (n != 2 || !(cp = UserDefinedChar(b, s[1]))))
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

void CharSetCvtShiftJistoUTF8::TraceMapping(unsigned from, unsigned to)
{
    CharSetTrace::Decoded(from, to);
}

void CharSetCvtShiftJistoUTF8::TraceUnmapped(unsigned from, unsigned via, unsigned back)
{
    CharSetTrace::DecodedUnmapped(from, via, back);
}

CharSetCvtUTF8toShiftJis::CharSetCvtUTF8toShiftJis() : map(EncodeMap()) {}

CharSetCvt* CharSetCvtUTF8toShiftJis::Duplicate() const
{
    return new CharSetCvtUTF8toShiftJis;
}

CharSetCvt* CharSetCvtUTF8toShiftJis::Reverse() const
{
    return new CharSetCvtShiftJistoUTF8;
}

int CharSetCvtUTF8toShiftJis::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    const uchar* s = reinterpret_cast<const uchar*>(source);
    const uchar* se = reinterpret_cast<const uchar*>(sourceEnd);
    uchar* d = reinterpret_cast<uchar*>(target);
    uchar* de = reinterpret_cast<uchar*>(targetEnd);
    const CodeMap& m = *map;
    while (s < se)
    {
        unsigned c = *s;
        if (c < 0x80)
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
                unsigned h = cp - kUserFirst;
                code = (0xF0 + h / 188) << 8 | (0x40 + h % 188 + (h % 188 > 62 ? 1 : 0));
            }
            else if (atStart && cp == 0xFEFF)
            {
                s += n;
                atStart = 0;
                continue;
            }
            else
            {
                lastError = BadChar;
                break;
            }
        }
        int w = code > 0xFF ? 2 : 1;
        if (de - d < w)
        {
            lastError = Partial;
            break;
        }
        if (w == 2)
            *d++ = uchar(code >> 8);
        *d++ = uchar(code);
        s += n;
        atStart = 0;
        Counted(cp);
    }
    source = reinterpret_cast<const char*>(s);
    target = reinterpret_cast<char*>(d);
    return 0;
}

void CharSetCvtUTF8toShiftJis::TraceMapping(unsigned from, unsigned to)
{
    CharSetTrace::Encoded(from, to);
}

void CharSetCvtUTF8toShiftJis::TraceUnmapped(unsigned from, unsigned via, unsigned back)
{
    CharSetTrace::EncodedUnmapped(from, via, back);
}
