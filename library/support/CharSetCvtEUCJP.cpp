/*
 * Turns EUC-JP bytes into UTF-8 and back. Each Convert wraps the caller's pointers in a Span and
 * gives a shared loop two lambdas: decoding, they measure a sequence and map it to a character;
 * encoding, they map a character to an internal code and write that code's bytes. The table map is
 * asked first, and the user-defined rows are computed only when it answers 0xFFFD. Convert returns
 * 0 whatever happens, so callers must look at lastError and the moved pointers.
 */
#include "CharSetCvtEUCJP.h"

#include <cstdio>

#include "CharSetIO.h"
#include "CharSetTrace.h"
#include "CharStep.h"
#include "CodeMap.h"
#include "CodePageTables.h"

using namespace CharSetIO;

namespace
{
// Meant for raw EUC-JP bytes: a JIS X 0212 code in internal form has lost its high bits and would
// fail.
inline bool Gr(unsigned b)
{
    return b >= 0xA1 && b <= 0xFE;
}

// User-defined rows 0xF5-0xFE, 94 codes each: JIS X 0208 on
// U+E000-U+E3AB, JIS X 0212 on U+E3AC-U+E757.
constexpr unsigned kUserFirst = 0xE000;
// Ten rows of 94 codes are 940, or 0x3AC, so this plane starts right after the first one ends.
constexpr unsigned kUser0212 = 0xE3AC;
constexpr unsigned kUserLast = 0xE757;

// Takes the bytes with their high bits set. Row 0xF6, cell 0xA3 is index 94 + 2 = 96, which gives
// U+E060 in JIS X 0208 and U+E40C in JIS X 0212.
unsigned UserDefinedChar(unsigned row, unsigned cell, bool x0212)
{
    if (row < 0xF5 || row > 0xFE || !Gr(cell)) return 0xFFFD;
    return (x0212 ? kUser0212 : kUserFirst) + (row - 0xF5) * 94 + (cell - 0xA1);
}

// Whether an internal code has an EUC-JP form (the table also holds
// four pairs carried over from code page 932 that have none).
bool Encodable(unsigned code)
{
    if (code <= 0x7E) return true;
    if (code <= 0xDF) return code >= 0xA1;
    if (code < 0xA100)
        return code >= 0x2121 && code <= 0x7E7E && (code & 0xFF) >= 0x21 && (code & 0xFF) <= 0x7E;
    return Gr(code >> 8) && Gr(code & 0xFF);
}
} // namespace

const char* CharSetCvtEUCJPtoUTF8::FormatEucCode(int code)
{
    thread_local char buffer[16];
    // As a short, a JIS X 0208 code such as 0xB0A1 is negative and shares the plain branch with
    // ASCII. Of the others, 0x3021 prints as 8fb0a1 and 0xB1 as 8eb1, padded so that each form is
    // six wide.
    short c = static_cast<short>(code);
    if (c < 128)
        std::snprintf(buffer, sizeof buffer, "%6x", static_cast<unsigned>(code) & 0xFFFF);
    else if (code >= 256)
        std::snprintf(buffer, sizeof buffer, "8f%4x",
                      static_cast<unsigned>(code ^ 0x8080) & 0xFFFF);
    else
        std::snprintf(buffer, sizeof buffer, "  8e%2x", static_cast<unsigned>(code));
    return buffer;
}

CharSetCvtEUCJPtoUTF8::CharSetCvtEUCJPtoUTF8()
    : map(&SharedCodeMap<eucjpDecode, &eucjpDecodeCount>())
{
}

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

int CharSetCvtEUCJPtoUTF8::Convert(const char*& source, const char* sourceEnd, char*& target,
                                   char* targetEnd)
{
    Span io(source, sourceEnd, target, targetEnd);
    const CodeMap& m = *map;
    DecodeCodes(
        io, lastError, {line, charCount},
        [](const unsigned char* s, const unsigned char* e)
        {
            // A result of 0 tells the loop that the end of the source cuts the sequence short.
            int n = *s < 0x7F ? 1 : *s == 0x8F ? 3 : 2;
            return e - s < n ? 0 : n;
        },
        // Only well-formed sequences: 8E 2E must not read as '.'.
        [&m](const unsigned char* s, int n)
        {
            // cp starts as 0xFFFD so that a failed byte test below leaves the sequence unmapped.
            unsigned b = s[0], cp = 0xFFFD;
            if (n == 1)
                cp = b <= 0x20 ? b : m[b];
            else if (b == 0x8E)
                cp = s[1] >= 0xA1 && s[1] <= 0xDF ? m[s[1]] : 0xFFFD;
            else if (b == 0x8F)
            {
                // The lookup runs only when both trailing bytes pass, and the row formula only
                // when the lookup misses: 8F F5 A1 looks up 0x7521 and, on a miss, becomes U+E3AC.
                if (Gr(s[1]) && Gr(s[2]) && (cp = m[(s[1] << 8 | s[2]) - 0x8080]) == 0xFFFD)
                    cp = UserDefinedChar(s[1], s[2], true);
            }
            else if (Gr(b) && Gr(s[1]) && (cp = m[b << 8 | s[1]]) == 0xFFFD)
                cp = UserDefinedChar(b, s[1], false);
            return cp;
        });
    io.Done(source, target);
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

CharSetCvtUTF8toEUCJP::CharSetCvtUTF8toEUCJP()
    : map(&SharedCodeMap<eucjpEncode, &eucjpEncodeCount>())
{
}

CharSetCvt* CharSetCvtUTF8toEUCJP::Duplicate() const
{
    return new CharSetCvtUTF8toEUCJP;
}

CharSetCvt* CharSetCvtUTF8toEUCJP::Reverse() const
{
    return new CharSetCvtEUCJPtoUTF8;
}

int CharSetCvtUTF8toEUCJP::Convert(const char*& source, const char* sourceEnd, char*& target,
                                   char* targetEnd)
{
    Span io(source, sourceEnd, target, targetEnd);
    const CodeMap& m = *map;
    int& error = lastError;
    EncodeCodes(
        io, lastError, atStart, {line, charCount}, 0x21,
        [&m](unsigned cp)
        {
            unsigned code = m[cp];
            if (code == 0xFFFD && cp >= kUserFirst && cp <= kUserLast)
            {
                bool x0212 = cp >= kUser0212;
                unsigned h = cp - (x0212 ? kUser0212 : kUserFirst);
                // Inverse of UserDefinedChar: U+E40C gives h = 96, so row 0xF6 and cell 0xA3, then
                // 0xF6A3 - 0x8080 = 0x7623.
                code = ((0xF5 + h / 94) << 8 | (0xA1 + h % 94)) - (x0212 ? 0x8080 : 0);
            }
            // The writer below picks a form from the code's range alone, so codes without a valid
            // form must be stopped here.
            return code == 0xFFFD || Encodable(code) ? code : 0xFFFDu;
        },
        [&error](Span& out, unsigned code)
        {
            // The tests run upwards, each relying on those before it. 0xB1 goes out as 8E B1, and
            // 0x7623 as 8F F6 A3, the OR restoring its high bits.
            return code <= 0x7E    ? PutBytes(out, code, 1, error)
                   : code <= 0xDF  ? PutBytes(out, 0x8E00 | code, 2, error)
                   : code < 0xA100 ? PutBytes(out, 0x8F8080 | code, 3, error)
                                   : PutBytes(out, code, 2, error);
        });
    io.Done(source, target);
    return 0;
}

void CharSetCvtUTF8toEUCJP::TraceMapping(unsigned from, unsigned to)
{
    CharSetTrace::Printf("U+%04x -> %s\n", from & 0xFFFF,
                         CharSetCvtEUCJPtoUTF8::FormatEucCode(int(to)));
}

void CharSetCvtUTF8toEUCJP::TraceUnmapped(unsigned from, unsigned via, unsigned back)
{
    if ((back & 0xFFFF) == 0xFFFE)
        CharSetTrace::Printf("U+%04x -> %s -> unknown\n", from & 0xFFFF,
                             CharSetCvtEUCJPtoUTF8::FormatEucCode(int(via)));
    else
        CharSetTrace::Printf("U+%04x -> %s -> U+%04x\n", from & 0xFFFF,
                             CharSetCvtEUCJPtoUTF8::FormatEucCode(int(via)), back & 0xFFFF);
}
