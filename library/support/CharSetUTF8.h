// CharSetUTF8: reading and writing one UTF-8 character, shared by the
// converters and case folding.
//
// Reading accepts only the well-formed UTF-8 of RFC 3629: no overlong
// forms (C0 AE is not '.'), no surrogates, nothing above U+10FFFF, and
// every trailing byte must be 10xxxxxx.
#pragma once

#include <cstdint>

namespace CharSetUTF8
{
// Result of DecodeUTF8 besides a length.
constexpr int kIllFormed = 0;
constexpr int kPartial = -1;

// Reads the character at s (s < e). Answers its length in bytes with cp
// set, kIllFormed for a byte that cannot start or continue it (or a
// sequence longer than maxLength bytes), kPartial when the source ends
// inside an otherwise well-formed sequence.
inline int DecodeUTF8(const unsigned char* s, const unsigned char* e, unsigned& cp,
                      int maxLength = 4)
{
    unsigned c = s[0];
    if (c < 0x80)
    {
        cp = c;
        return 1;
    }
    int length;
    unsigned lo = 0x80, hi = 0xBF;
    if (c < 0xC2) return kIllFormed;
    if (c < 0xE0)
    {
        length = 2;
        cp = c & 0x1F;
    }
    else if (c < 0xF0)
    {
        length = 3;
        cp = c & 0x0F;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    }
    else if (c < 0xF5)
    {
        length = 4;
        cp = c & 0x07;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    }
    else
        return kIllFormed;
    if (length > maxLength) return kIllFormed;
    for (int i = 1; i < length; ++i)
    {
        if (s + i >= e) return kPartial;
        unsigned t = s[i];
        if (t < lo || t > hi) return kIllFormed;
        lo = 0x80;
        hi = 0xBF;
        cp = cp << 6 | (t & 0x3F);
    }
    return length;
}

// Bytes of the UTF-8 form of cp (cp below 0x110000).
inline int EncodedLength(unsigned cp)
{
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Writes cp at d; answers its length, or 0 (nothing written) when it
// does not fit before e.
inline int EncodeUTF8(unsigned cp, unsigned char* d, unsigned char* e)
{
    if (cp < 0x80)
    {
        if (d >= e) return 0;
        d[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        if (e - d < 2) return 0;
        d[0] = static_cast<unsigned char>(0xC0 | cp >> 6);
        d[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        if (e - d < 3) return 0;
        d[0] = static_cast<unsigned char>(0xE0 | cp >> 12);
        d[1] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
        d[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    if (e - d < 4) return 0;
    d[0] = static_cast<unsigned char>(0xF0 | cp >> 18);
    d[1] = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3F));
    d[2] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
    d[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}
} // namespace CharSetUTF8
