#include "CharSetCvtCp.h"

#include <cstring>

#include "CharSetTrace.h"
#include "CharSetUTF8.h"
#include "CharStep.h"
#include "CodeMap.h"

using namespace CharSetUTF8;

namespace
{
using uchar = unsigned char;

// One map per pair table, made on first use and kept for the process.
template <const CodePair* Table, const int* Count>
const CodeMap* MapFor()
{
    static const CodeMap* map = new CodeMap(Table, *Count, 0xFFFD);
    return map;
}
} // namespace

// ------------------------------------------------------- to UTF-8

CharSetCvtCptoUTF8::CharSetCvtCptoUTF8(const CodePair* table, int tableSize) : table(table), tableSize(tableSize), map(nullptr) {}

void CharSetCvtCptoUTF8::FillLeadBytes()
{
    for (int b = 0; b < 256; ++b)
        lead[b] = IsLeadByte(static_cast<unsigned char>(b));
}

int CharSetCvtCptoUTF8::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    const uchar* s = reinterpret_cast<const uchar*>(source);
    const uchar* se = reinterpret_cast<const uchar*>(sourceEnd);
    uchar* d = reinterpret_cast<uchar*>(target);
    uchar* de = reinterpret_cast<uchar*>(targetEnd);
    const CodeMap& m = *map;
    while (s < se)
    {
        unsigned b = *s;
        if (b < 0x80)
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
        if (lead[b])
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
        s += n;
        Counted(cp);
    }
    source = reinterpret_cast<const char*>(s);
    target = reinterpret_cast<char*>(d);
    return 0;
}

void CharSetCvtCptoUTF8::TraceMapping(unsigned from, unsigned to)
{
    CharSetTrace::Decoded(from, to);
}

void CharSetCvtCptoUTF8::TraceUnmapped(unsigned from, unsigned via, unsigned back)
{
    CharSetTrace::DecodedUnmapped(from, via, back);
}

// ----------------------------------------------------- from UTF-8

CharSetCvtUTF8toCp::CharSetCvtUTF8toCp(const CodePair* table, int tableSize) : table(table), tableSize(tableSize), map(nullptr) {}

int CharSetCvtUTF8toCp::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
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
            if (atStart && cp == 0xFEFF)
            {
                s += n;
                atStart = 0;
                continue;
            }
            lastError = BadChar;
            break;
        }
        if (code > 0xFF)
        {
            if (de - d < 2)
            {
                lastError = Partial;
                break;
            }
            d[0] = uchar(code >> 8);
            d[1] = uchar(code);
            d += 2;
        }
        else
        {
            if (d >= de)
            {
                lastError = Partial;
                break;
            }
            *d++ = uchar(code);
        }
        s += n;
        atStart = 0;
        Counted(cp);
    }
    source = reinterpret_cast<const char*>(s);
    target = reinterpret_cast<char*>(d);
    return 0;
}

void CharSetCvtUTF8toCp::TraceMapping(unsigned from, unsigned to)
{
    CharSetTrace::Encoded(from, to);
}

void CharSetCvtUTF8toCp::TraceUnmapped(unsigned from, unsigned via, unsigned back)
{
    CharSetTrace::EncodedUnmapped(from, via, back);
}

// ------------------------------------------------------ the code pages

#define QUORL_CP_PAIR(Name, Dec, Enc, Step)                                                          \
    CharSetCvtCp##Name##toUTF8::CharSetCvtCp##Name##toUTF8() : CharSetCvtCptoUTF8(Dec, Dec##Count)   \
    {                                                                                                \
        map = MapFor<Dec, &Dec##Count>();                                                            \
        FillLeadBytes();                                                                             \
    }                                                                                                \
    CharSetCvt* CharSetCvtCp##Name##toUTF8::Duplicate() const { return new CharSetCvtCp##Name##toUTF8; } \
    CharSetCvt* CharSetCvtCp##Name##toUTF8::Reverse() const { return new CharSetCvtUTF8toCp##Name; } \
    CharStep* CharSetCvtCp##Name##toUTF8::NewCharStep(const char* text) { return new Step(text); }   \
    CharSetCvtUTF8toCp##Name::CharSetCvtUTF8toCp##Name() : CharSetCvtUTF8toCp(Enc, Enc##Count)       \
    {                                                                                                \
        map = MapFor<Enc, &Enc##Count>();                                                            \
    }                                                                                                \
    CharSetCvt* CharSetCvtUTF8toCp##Name::Duplicate() const { return new CharSetCvtUTF8toCp##Name; } \
    CharSetCvt* CharSetCvtUTF8toCp##Name::Reverse() const { return new CharSetCvtCp##Name##toUTF8; }

QUORL_CP_PAIR(936, cp936Decode, cp936Encode, CharStepCN)
QUORL_CP_PAIR(949, cp949Decode, cp949Encode, CharStepCP949)
QUORL_CP_PAIR(950, cp950Decode, cp950Encode, CharStepCP950)
