/*
 * Checks UTF-8 with a small state machine: a table built at compile time gives each byte a class,
 * and a lead's class sets how many continuation bytes must follow and how the first is limited.
 * That state lives in the object, so a character cut at the end of one range can be finished by
 * the next call. Invalid does not clear it, so callers must Reset before checking unrelated bytes.
 */
#include "CharSetValid.h"

namespace
{
// Byte classes.
enum : unsigned char
{
    Single,
    ContLow,  // 0x80-0x8F
    ContMid,  // 0x90-0x9F
    ContHigh, // 0xA0-0xBF
    Never,    // 0xC0, 0xC1, 0xF5-0xFF
    Lead2,
    Lead3,
    Lead3E0, // second byte 0xA0-0xBF
    Lead3ED, // second byte 0x80-0x9F
    Lead4,
    Lead4F0, // second byte 0x90-0xBF
    Lead4F4, // second byte 0x80-0x8F
};

struct ByteClasses
{
    unsigned char of[256];
    constexpr ByteClasses() : of()
    {
        for (int b = 0; b < 256; ++b)
        {
            // Bytes that no branch takes, such as 0xC0 and 0xF5, keep Never. 0xED has to be tested
            // before the 0xE1-0xEF branch, which would otherwise claim it.
            unsigned char c = Never;
            if (b < 0x80)
                c = Single;
            else if (b < 0x90)
                c = ContLow;
            else if (b < 0xA0)
                c = ContMid;
            else if (b < 0xC0)
                c = ContHigh;
            else if (b >= 0xC2 && b < 0xE0)
                c = Lead2;
            else if (b == 0xE0)
                c = Lead3E0;
            else if (b == 0xED)
                c = Lead3ED;
            else if (b >= 0xE1 && b < 0xF0)
                c = Lead3;
            else if (b == 0xF0)
                c = Lead4F0;
            else if (b == 0xF4)
                c = Lead4F4;
            else if (b > 0xF0 && b < 0xF4)
                c = Lead4;
            of[b] = c;
        }
    }
};
constexpr ByteClasses classes;

bool Continuation(unsigned char c)
{
    return c == ContLow || c == ContMid || c == ContHigh;
}

// Whether the first continuation byte's class suits the lead's class.
bool Allowed(int lead, unsigned char c)
{
    // These limits shut out overlong forms (E0 9F BF would be U+07FF, which fits two bytes),
    // surrogates (ED A0 80 would be U+D800) and values above U+10FFFF (F4 90 80 80). A lead of 0
    // means no limit and falls to the default.
    switch (lead)
    {
    case Lead3E0:
        return c == ContHigh;
    case Lead3ED:
        return c == ContLow || c == ContMid;
    case Lead4F0:
        return c == ContMid || c == ContHigh;
    case Lead4F4:
        return c == ContLow;
    default:
        return true;
    }
}
} // namespace

int CharSetUTF8Valid::Check(const char* bytes, int length, const char** position)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + (length > 0 ? length : 0);
    // Stands for the position when a sequence is pending from an earlier call, since its lead is
    // not in this range.
    const char* start = bytes;
    for (; p < end; ++p)
    {
        unsigned char c = classes.of[*p];
        if (!pending)
        {
            start = reinterpret_cast<const char*>(p);
            switch (c)
            {
            case Single:
                continue;
            case Lead2:
                pending = 1;
                break;
            case Lead3:
            case Lead3E0:
            case Lead3ED:
                pending = 2;
                break;
            case Lead4:
            case Lead4F0:
            case Lead4F4:
                pending = 3;
                break;
            default:
                if (position) *position = start;
                return Invalid;
            }
            // Only lead bytes get here. For ED A0 80, pending becomes 2 and Lead3ED is kept; A0 is
            // ContHigh, so the next step answers Invalid with the position at ED.
            rangeCheck = c;
            continue;
        }
        if (!Continuation(c) || !Allowed(rangeCheck, c))
        {
            if (position) *position = start;
            return Invalid;
        }
        --pending;
        // Only the first continuation byte has a narrowed range; later ones may be anything in
        // 0x80-0xBF.
        rangeCheck = 0;
    }
    if (position) *position = pending ? start : reinterpret_cast<const char*>(end);
    return pending ? Incomplete : Valid;
}
