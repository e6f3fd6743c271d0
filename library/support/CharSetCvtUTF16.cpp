#include "CharSetCvtUTF16.h"

#include <cstring>

#include "CharSetUTF8.h"
#include "CharStep.h"

using namespace CharSetUTF8;

namespace
{
using uchar = unsigned char;

inline void Put16(uchar* d, unsigned u, int little)
{
    if (little)
    {
        d[0] = uchar(u);
        d[1] = uchar(u >> 8);
    }
    else
    {
        d[0] = uchar(u >> 8);
        d[1] = uchar(u);
    }
}

inline unsigned Get16(const uchar* s, int little)
{
    return little ? unsigned(s[0]) | unsigned(s[1]) << 8 : unsigned(s[0]) << 8 | s[1];
}

inline void Put32(uchar* d, unsigned u, int little)
{
    if (little)
    {
        d[0] = uchar(u);
        d[1] = uchar(u >> 8);
        d[2] = uchar(u >> 16);
        d[3] = uchar(u >> 24);
    }
    else
    {
        d[0] = uchar(u >> 24);
        d[1] = uchar(u >> 16);
        d[2] = uchar(u >> 8);
        d[3] = uchar(u);
    }
}

inline unsigned Get32(const uchar* s, int little)
{
    return little ? unsigned(s[0]) | unsigned(s[1]) << 8 | unsigned(s[2]) << 16 | unsigned(s[3]) << 24
                  : unsigned(s[0]) << 24 | unsigned(s[1]) << 16 | unsigned(s[2]) << 8 | s[3];
}

// What the decoders refuse besides ill-formed units: surrogates and the
// noncharacters U+FDD0-U+FDEF.
inline bool Refused(unsigned cp)
{
    return (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xFDD0 && cp <= 0xFDEF);
}

// Steps over fixed-size code units; NUL bytes are ordinary there.
class CharStepUnits : public CharStep
{
public:
    CharStepUnits(const char* text, int unit) : CharStep(text), unit(unit) {}
    const char* Next() override { return cursor += unit; }

private:
    int unit;
};
} // namespace

// ------------------------------------------------------------ to UTF-16

CharSetCvt* CharSetCvtUTF816::Duplicate() const
{
    return new CharSetCvtUTF816(configuredOrder, withBom);
}

CharSetCvt* CharSetCvtUTF816::Reverse() const
{
    return new CharSetCvtUTF168(configuredOrder, withBom);
}

int CharSetCvtUTF816::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    const uchar* s = reinterpret_cast<const uchar*>(source);
    const uchar* se = reinterpret_cast<const uchar*>(sourceEnd);
    uchar* d = reinterpret_cast<uchar*>(target);
    uchar* de = reinterpret_cast<uchar*>(targetEnd);
    const int little = currentOrder;
    if (atStart && withBom && !markWritten)
    {
        if (de - d < 3)
        {
            lastError = Partial;
            return 0;
        }
        Put16(d, 0xFEFF, little);
        d += 2;
        markWritten = 1;
    }
    while (s < se)
    {
        unsigned c = *s;
        if (c < 0x80)
        {
            // Runs of ASCII, the common case.
            if (de - d < 2)
            {
                lastError = Partial;
                break;
            }
            const uchar* run = s;
            long room = (de - d) / 2;
            const uchar* stop = se - s > room ? s + room : se;
            if (little)
                while (s < stop && *s < 0x80)
                {
                    d[0] = *s++;
                    d[1] = 0;
                    d += 2;
                }
            else
                while (s < stop && *s < 0x80)
                {
                    d[0] = 0;
                    d[1] = *s++;
                    d += 2;
                }
            for (const uchar* p = run; (p = static_cast<const uchar*>(std::memchr(p, '\n', size_t(s - p)))); ++p)
            {
                ++line;
                charCount = 0;
                run = p + 1;
            }
            charCount += int(s - run);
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
        if (atStart && cp == 0xFEFF)
        {
            s += n;
            atStart = 0;
            continue;
        }
        if (cp > 0xFFFF)
        {
            if (de - d < 4)
            {
                lastError = Partial;
                break;
            }
            Put16(d, 0xD7C0 + (cp >> 10), little);
            Put16(d + 2, 0xDC00 + (cp & 0x3FF), little);
            d += 4;
        }
        else
        {
            if (de - d < 2)
            {
                lastError = Partial;
                break;
            }
            Put16(d, cp, little);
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

// ---------------------------------------------------------- from UTF-16

CharSetCvt* CharSetCvtUTF168::Duplicate() const
{
    return new CharSetCvtUTF168(configuredOrder, withBom);
}

CharSetCvt* CharSetCvtUTF168::Reverse() const
{
    return new CharSetCvtUTF816(configuredOrder, withBom);
}

CharStep* CharSetCvtUTF168::NewCharStep(const char* text)
{
    return new CharStepUnits(text, 2);
}

int CharSetCvtUTF168::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    const uchar* s = reinterpret_cast<const uchar*>(source);
    const uchar* se = reinterpret_cast<const uchar*>(sourceEnd);
    uchar* d = reinterpret_cast<uchar*>(target);
    uchar* de = reinterpret_cast<uchar*>(targetEnd);
    if (atStart && se - s >= 2)
    {
        unsigned u = Get16(s, currentOrder);
        if (u == 0xFEFF)
            s += 2;
        else if (u == 0xFFFE)
        {
            currentOrder ^= 1;
            s += 2;
        }
        atStart = 0;
    }
    const int little = currentOrder;
    while (se - s >= 2)
    {
        unsigned u = Get16(s, little);
        if (u < 0x80)
        {
            if (d >= de)
            {
                lastError = Partial;
                break;
            }
            *d++ = uchar(u);
            s += 2;
            Counted(u);
            continue;
        }
        int n = 2;
        unsigned cp = u;
        if (u >= 0xD800 && u <= 0xDBFF)
        {
            if (se - s < 4)
            {
                lastError = Partial;
                break;
            }
            unsigned low = Get16(s + 2, little);
            if (low < 0xDC00 || low > 0xDFFF)
            {
                lastError = BadChar;
                break;
            }
            cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            n = 4;
        }
        else if (Refused(u))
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
    // An odd byte left at the end: the unit is cut short.
    if (!lastError && s < se && se - s < 2 && d < de)
        lastError = Partial;
    source = reinterpret_cast<const char*>(s);
    target = reinterpret_cast<char*>(d);
    return 0;
}

// ------------------------------------------------------------ to UTF-32

CharSetCvt* CharSetCvtUTF832::Duplicate() const
{
    return new CharSetCvtUTF832(configuredOrder, withBom);
}

CharSetCvt* CharSetCvtUTF832::Reverse() const
{
    return new CharSetCvtUTF328(configuredOrder, withBom);
}

int CharSetCvtUTF832::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    const uchar* s = reinterpret_cast<const uchar*>(source);
    const uchar* se = reinterpret_cast<const uchar*>(sourceEnd);
    uchar* d = reinterpret_cast<uchar*>(target);
    uchar* de = reinterpret_cast<uchar*>(targetEnd);
    const int little = currentOrder;
    if (atStart && withBom && !markWritten)
    {
        if (de - d < 5)
        {
            lastError = Partial;
            return 0;
        }
        Put32(d, 0xFEFF, little);
        d += 4;
        markWritten = 1;
    }
    while (s < se)
    {
        unsigned cp;
        int n = DecodeUTF8(s, se, cp);
        if (n <= 0)
        {
            lastError = n == kPartial ? Partial : BadChar;
            break;
        }
        if (atStart && cp == 0xFEFF)
        {
            s += n;
            atStart = 0;
            continue;
        }
        if (de - d < 4)
        {
            lastError = Partial;
            break;
        }
        Put32(d, cp, little);
        d += 4;
        s += n;
        atStart = 0;
        Counted(cp);
    }
    source = reinterpret_cast<const char*>(s);
    target = reinterpret_cast<char*>(d);
    return 0;
}

// ---------------------------------------------------------- from UTF-32

CharSetCvt* CharSetCvtUTF328::Duplicate() const
{
    return new CharSetCvtUTF328(configuredOrder, withBom);
}

CharSetCvt* CharSetCvtUTF328::Reverse() const
{
    return new CharSetCvtUTF832(configuredOrder, withBom);
}

CharStep* CharSetCvtUTF328::NewCharStep(const char* text)
{
    return new CharStepUnits(text, 4);
}

int CharSetCvtUTF328::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    const uchar* s = reinterpret_cast<const uchar*>(source);
    const uchar* se = reinterpret_cast<const uchar*>(sourceEnd);
    uchar* d = reinterpret_cast<uchar*>(target);
    uchar* de = reinterpret_cast<uchar*>(targetEnd);
    if (atStart && se - s >= 4)
    {
        unsigned u = Get32(s, currentOrder);
        if (u == 0xFEFF)
            s += 4;
        else if (u == 0xFFFE0000u)
        {
            currentOrder ^= 1;
            s += 4;
        }
        atStart = 0;
    }
    const int little = currentOrder;
    while (se - s >= 4)
    {
        unsigned cp = Get32(s, little);
        // Beyond U+10FFFF there is no UTF-8 form.
        if (Refused(cp) || cp > 0x10FFFF)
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
        s += 4;
        Counted(cp);
    }
    if (!lastError && s < se && se - s < 4 && d < de)
        lastError = Partial;
    source = reinterpret_cast<const char*>(s);
    target = reinterpret_cast<char*>(d);
    return 0;
}
