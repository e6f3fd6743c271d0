#include "CharStep.h"

#include "CharSetApi.h"

namespace
{
using uchar = unsigned char;

// A two-byte step, or one when the second byte is the terminator.
inline const char* Pair(const char*& cursor)
{
    cursor += cursor[1] ? 2 : 1;
    return cursor;
}
} // namespace

CharStep* CharStep::Create(const char* text, int charSet)
{
    switch (charSet)
    {
    case CharSetApi::Utf8:
        return new CharStepUTF8(text);
    case CharSetApi::ShiftJis:
        return new CharStepShiftJis(text);
    case CharSetApi::EucJp:
        return new CharStepEUCJP(text);
    case CharSetApi::Cp949:
        return new CharStepCP949(text);
    // Trail bytes of these include '\' (0x5C): a byte-wise walk would
    // split their characters at it.
    case CharSetApi::Cp936:
        return new CharStepCN(text);
    case CharSetApi::Cp950:
        return new CharStepCP950(text);
    default:
        return new CharStep(text);
    }
}

int CharStep::CountTo(const char* end)
{
    int n = 0;
    while (cursor < end)
    {
        Next();
        ++n;
    }
    return n;
}

const char* CharStep::Skip(int n)
{
    while (n-- > 0 && (end ? cursor < end : *cursor != 0))
        Next();
    return cursor;
}

const char* CharStepCN::Next()
{
    uchar b = uchar(*cursor);
    if (b >= 0x81 && b <= 0xFE) return Pair(cursor);
    return ++cursor;
}

const char* CharStepCP949::Next()
{
    uchar b = uchar(*cursor);
    if (b >= 0x81 && b <= 0xFD && b != 0xC9) return Pair(cursor);
    return ++cursor;
}

const char* CharStepCP950::Next()
{
    uchar b = uchar(*cursor);
    if ((b >= 0xA1 && b <= 0xC6) || (b >= 0xC9 && b <= 0xF9)) return Pair(cursor);
    return ++cursor;
}

const char* CharStepShiftJis::Next()
{
    uchar b = uchar(*cursor);
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) return Pair(cursor);
    return ++cursor;
}

const char* CharStepEUCJP::Next()
{
    uchar b = uchar(*cursor);
    if (b == 0x8E || (b >= 0xA1 && b <= 0xFE)) return Pair(cursor);
    if (b == 0x8F)
    {
        ++cursor;
        for (int i = 0; i < 2 && *cursor; ++i)
            ++cursor;
        return cursor;
    }
    return ++cursor;
}

// The lead byte tells the length; only continuation bytes (10xxxxxx)
// are stepped over, so a NUL or a character after a cut sequence is
// never swallowed.
const char* CharStepUTF8::Next()
{
    uchar b = uchar(*cursor++);
    int more = b >= 0xFC && b <= 0xFD   ? 5
               : b >= 0xF8 && b <= 0xFB ? 4
               : b >= 0xF0 && b <= 0xF7 ? 3
               : b >= 0xE0 && b <= 0xEF ? 2
               : b >= 0xC0 && b <= 0xDF ? 1
                                        : 0;
    while (more-- > 0 && (uchar(*cursor) & 0xC0) == 0x80)
        ++cursor;
    return cursor;
}
