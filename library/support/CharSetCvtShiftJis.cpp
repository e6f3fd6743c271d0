/*
 * Turns Shift-JIS bytes into UTF-8 and back, one character at a time, through a table map for each
 * direction. A code or character the map lacks is tried against the user-defined area, whose two
 * formulas must stay exact inverses for text to survive a round trip. The conversion loops are
 * shared helpers; the lambdas here supply only sequence length, mapping and output width.
 */
#include "CharSetCvtShiftJis.h"

#include "CharSetIO.h"
#include "CharSetTrace.h"
#include "CharStep.h"
#include "CodeMap.h"
#include "CodePageTables.h"

using namespace CharSetIO;

namespace
{
// The user-defined area: rows 0xF0-0xF9, 188 codes each (trail
// 0x40-0xFC without 0x7F), on U+E000-U+E757.
constexpr unsigned kUserFirst = 0xE000;
constexpr unsigned kUserLast = 0xE757;

// Trail 0x7F is unused, so trails above it move down by one. Lead 0xF1, trail 0x80 gives 188 + 64
// - 1 = 251, or U+E0FB.
unsigned UserDefinedChar(unsigned lead, unsigned trail)
{
    if (lead < 0xF0 || lead > 0xF9 || trail < 0x40 || trail > 0xFC || trail == 0x7F) return 0xFFFD;
    return kUserFirst + (lead - 0xF0) * 188 + (trail - 0x40) - (trail > 0x7F ? 1 : 0);
}
} // namespace

CharSetCvtShiftJistoUTF8::CharSetCvtShiftJistoUTF8()
    : map(&SharedCodeMap<shiftjisDecode, &shiftjisDecodeCount>())
{
}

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

int CharSetCvtShiftJistoUTF8::Convert(const char*& source, const char* sourceEnd, char*& target,
                                      char* targetEnd)
{
    Span io(source, sourceEnd, target, targetEnd);
    const CodeMap& m = *map;
    DecodeCodes(
        io, lastError, {line, charCount},
        [](const unsigned char* s, const unsigned char* e) {
            // A lead byte that is the last byte of the source yields 0, as its trail byte has yet
            // to arrive.
            return !IsLeadByte(*s) ? 1 : e - s < 2 ? 0 : 2;
        },
        [&m](const unsigned char* s, int n)
        {
            // Control bytes and space stand for themselves and bypass the map.
            if (n == 1) return *s <= 0x20 ? *s : unsigned(m[*s]);
            unsigned cp = m[s[0] << 8 | s[1]];
            return cp != 0xFFFD ? cp : UserDefinedChar(s[0], s[1]);
        });
    io.Done(source, target);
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

CharSetCvtUTF8toShiftJis::CharSetCvtUTF8toShiftJis()
    : map(&SharedCodeMap<shiftjisEncode, &shiftjisEncodeCount>())
{
}

CharSetCvt* CharSetCvtUTF8toShiftJis::Duplicate() const
{
    return new CharSetCvtUTF8toShiftJis;
}

CharSetCvt* CharSetCvtUTF8toShiftJis::Reverse() const
{
    return new CharSetCvtShiftJistoUTF8;
}

int CharSetCvtUTF8toShiftJis::Convert(const char*& source, const char* sourceEnd, char*& target,
                                      char* targetEnd)
{
    Span io(source, sourceEnd, target, targetEnd);
    const CodeMap& m = *map;
    // The local reference lets the writing lambda reach lastError without capturing this.
    int& error = lastError;
    EncodeCodes(
        io, lastError, atStart, {line, charCount}, 0x80,
        [&m](unsigned cp)
        {
            unsigned code = m[cp];
            // A table entry wins over the formula, even for a character inside the user-defined
            // range.
            if (code != 0xFFFD || cp < kUserFirst || cp > kUserLast) return code;
            unsigned h = cp - kUserFirst;
            // Index 62 is trail 0x7E, so later ones skip 0x7F: U+E0FB has h = 251, row 1 and index
            // 63, giving 0xF180.
            return (0xF0 + h / 188) << 8 | (0x40 + h % 188 + (h % 188 > 62 ? 1 : 0));
        },
        [&error](Span& out, unsigned code)
        { return PutBytes(out, code, code > 0xFF ? 2 : 1, error); });
    io.Done(source, target);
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
