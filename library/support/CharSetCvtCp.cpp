/*
 * Converts between UTF-8 and the double-byte code pages 936, 949 and 950. One base class per
 * direction sets up the conversion and hands DecodeCodes or EncodeCodes small functions that
 * measure, look up or write a character. The macro at the end generates the concrete classes,
 * whose constructors choose the code map. They must do so before the first Convert, because the
 * base constructors leave map null and Convert dereferences it.
 */
#include "CharSetCvtCp.h"

#include <cstring>

#include "CharSetIO.h"
#include "CharSetTrace.h"
#include "CharStep.h"
#include "CodeMap.h"

using namespace CharSetIO;

// ------------------------------------------------------- to UTF-8

CharSetCvtCptoUTF8::CharSetCvtCptoUTF8(const CodePair* table, int tableSize)
    : table(table), tableSize(tableSize), map(nullptr)
{
}

// Asks IsLeadByte once for each of the 256 byte values, so that Convert needs only an array lookup
// per character. The concrete constructors call it from their own bodies.
void CharSetCvtCptoUTF8::FillLeadBytes()
{
    for (int b = 0; b < 256; ++b)
        lead[b] = IsLeadByte(static_cast<unsigned char>(b));
}

int CharSetCvtCptoUTF8::Convert(const char*& source, const char* sourceEnd, char*& target,
                                char* targetEnd)
{
    Span io(source, sourceEnd, target, targetEnd);
    const CodeMap& m = *map;
    const bool* leads = lead;
    // The first function measures the character at s: 1 for a byte that is no lead byte, 2 for a
    // lead byte with another byte after it, 0 when the lead byte is the last one before e. The
    // second looks it up: a single byte under 0x80 stands for itself, other single bytes go
    // through the map, and a pair forms its key high byte first, so 0xB0 0xA1 becomes 0xB0A1.
    DecodeCodes(
        io, lastError, {line, charCount},
        [leads](const unsigned char* s, const unsigned char* e) {
            return !leads[*s] ? 1 : e - s < 2 ? 0 : 2;
        },
        [&m](const unsigned char* s, int n)
        { return n == 1 ? (*s < 0x80 ? *s : unsigned(m[*s])) : m[s[0] << 8 | s[1]]; });
    // Hands the final cursors back to the caller. Failure shows only in lastError, as the return
    // value is 0 either way.
    io.Done(source, target);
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

CharSetCvtUTF8toCp::CharSetCvtUTF8toCp(const CodePair* table, int tableSize)
    : table(table), tableSize(tableSize), map(nullptr)
{
}

int CharSetCvtUTF8toCp::Convert(const char*& source, const char* sourceEnd, char*& target,
                                char* targetEnd)
{
    Span io(source, sourceEnd, target, targetEnd);
    const CodeMap& m = *map;
    // A local alias, since a lambda cannot capture a member by name; PutBytes thus works on the
    // converter's own lastError.
    int& error = lastError;
    // The size of the mapped code decides how many bytes are written: 0x80 goes out as one byte,
    // 0xB0A1 as two.
    EncodeCodes(
        io, lastError, atStart, {line, charCount}, 0x80,
        [&m](unsigned cp) { return unsigned(m[cp]); },
        [&error](Span& out, unsigned code)
        { return PutBytes(out, code, code > 0xFF ? 2 : 1, error); });
    io.Done(source, target);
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

#define QUORL_CP_PAIR(Name, Dec, Enc, Step)                                                        \
    CharSetCvtCp##Name##toUTF8::CharSetCvtCp##Name##toUTF8() : CharSetCvtCptoUTF8(Dec, Dec##Count) \
    {                                                                                              \
        map = &SharedCodeMap<Dec, &Dec##Count>();                                                  \
        FillLeadBytes();                                                                           \
    }                                                                                              \
    CharSetCvt* CharSetCvtCp##Name##toUTF8::Duplicate() const                                      \
    {                                                                                              \
        return new CharSetCvtCp##Name##toUTF8;                                                     \
    }                                                                                              \
    CharSetCvt* CharSetCvtCp##Name##toUTF8::Reverse() const                                        \
    {                                                                                              \
        return new CharSetCvtUTF8toCp##Name;                                                       \
    }                                                                                              \
    CharStep* CharSetCvtCp##Name##toUTF8::NewCharStep(const char* text)                            \
    {                                                                                              \
        return new Step(text);                                                                     \
    }                                                                                              \
    CharSetCvtUTF8toCp##Name::CharSetCvtUTF8toCp##Name() : CharSetCvtUTF8toCp(Enc, Enc##Count)     \
    {                                                                                              \
        map = &SharedCodeMap<Enc, &Enc##Count>();                                                  \
    }                                                                                              \
    CharSetCvt* CharSetCvtUTF8toCp##Name::Duplicate() const                                        \
    {                                                                                              \
        return new CharSetCvtUTF8toCp##Name;                                                       \
    }                                                                                              \
    CharSetCvt* CharSetCvtUTF8toCp##Name::Reverse() const                                          \
    {                                                                                              \
        return new CharSetCvtCp##Name##toUTF8;                                                     \
    }

// The Count names are pasted from the table names, so cp936Decode needs a cp936DecodeCount. The
// stepper has to agree with IsLeadByte about character length: ConvertInPlaceRetry uses it to pass
// over a bad character after writing "?", and too short a step would leave the trail byte to be
// read as a character of its own.
QUORL_CP_PAIR(936, cp936Decode, cp936Encode, CharStepCN)
QUORL_CP_PAIR(949, cp949Decode, cp949Encode, CharStepCP949)
QUORL_CP_PAIR(950, cp950Decode, cp950Encode, CharStepCP950)
