/*
 * Converts between UTF-8 and code pages that use one byte per character. Both directions share a
 * pattern: the Encode and Decode templates copy ASCII runs directly and ask a small lambda about
 * every other character, where 0xFFFD means there is no counterpart. The source pointer moves past
 * a character only once it is written or deliberately dropped, so after Partial or BadChar it
 * still points at the character that stopped the loop.
 */
#include "CharSetCvtSimple.h"

#include "CharSetIO.h"
#include "CodeMap.h"

using namespace CharSetIO;

namespace
{
using uchar = unsigned char;

// The encoding map of each single-byte page, made on first use.
const CodeMap* MapOf(const SimpleCodePage* page)
{
    static const CodeMap* maps[12] = {};
    // Initialising a function-local static runs the lambda once, even with several threads
    // arriving together. The first call builds the maps of all twelve pages, which are then shared
    // by every encoder.
    static const bool built = []
    {
        for (int i = 0; i < 12; ++i)
            maps[i] = new CodeMap(simpleCodePages[i].pairs, simpleCodePages[i].pairCount, 0xFFFD);
        return true;
    }();
    (void)built;
    // The index comes from the page's address, so page must point into simpleCodePages itself; a
    // copy of an entry would not do.
    return maps[page - simpleCodePages];
}

// Copies a run of ASCII bytes, counting its lines.
void CopyAscii(Span& io, Counters& count)
{
    long room = io.de - io.d;
    // ASCII takes one byte on both sides, so one limit guards both: with 10 bytes to read and room
    // for 4, the run stops after 4.
    const uchar* stop = io.se - io.s > room ? io.s + room : io.se;
    const uchar* run = io.s;
    while (io.s < stop && *io.s < 0x80)
        *io.d++ = *io.s++;
    count.Run(run, io.s);
}

// UTF-8 to one byte per character: byteOf(cp) is the byte, or 0xFFFD.
template <class ByteOf>
void Encode(Span& io, int& error, Counters&& count, int& atStart, int maxLength, ByteOf byteOf)
{
    while (io.s < io.se)
    {
        // Tested before the character is read, so a full target reports Partial even if a bad
        // character comes next.
        if (io.d >= io.de)
        {
            error = CharSetCvt::Partial;
            break;
        }
        if (*io.s < 0x80)
        {
            CopyAscii(io, count);
            atStart = 0;
            continue;
        }
        unsigned cp;
        int n = ReadUTF8(io, cp, maxLength, error);
        if (!n) break;
        unsigned b = byteOf(cp);
        if (b == 0xFFFD)
        {
            // A byte-order mark opening the text is dropped, uncounted, when the page cannot hold
            // it. Anywhere else it is an error like other unmappable characters.
            if (atStart && cp == 0xFEFF)
            {
                io.s += n;
                atStart = 0;
                continue;
            }
            error = CharSetCvt::BadChar;
            break;
        }
        *io.d++ = uchar(b);
        io.s += n;
        atStart = 0;
        count(cp);
    }
}

// One byte per character to UTF-8: ucsOf(byte) is the character, or
// 0xFFFD.
template <class UcsOf> void Decode(Span& io, int& error, Counters&& count, UcsOf ucsOf)
{
    while (io.s < io.se)
    {
        if (io.d >= io.de)
        {
            error = CharSetCvt::Partial;
            break;
        }
        unsigned b = *io.s;
        if (b < 0x80)
        {
            CopyAscii(io, count);
            continue;
        }
        unsigned cp = ucsOf(b);
        if (cp == 0xFFFD)
        {
            error = CharSetCvt::BadChar;
            break;
        }
        // One free byte passed the test above, but a character from 0x80 up needs at least two in
        // UTF-8, so this can still fail; the source then stays put.
        if (!PutUTF8(io, cp, error)) break;
        ++io.s;
        count(cp);
    }
}
} // namespace

// ------------------------------------------------------------- tables

CharSetCvtUTF8toSimple::CharSetCvtUTF8toSimple(const SimpleCodePage* codePage)
    : codePage(codePage), map(MapOf(codePage))
{
}

CharSetCvt* CharSetCvtUTF8toSimple::Duplicate() const
{
    return new CharSetCvtUTF8toSimple(codePage);
}

CharSetCvt* CharSetCvtUTF8toSimple::Reverse() const
{
    return new CharSetCvtSimpletoUTF8(codePage);
}

int CharSetCvtUTF8toSimple::Convert(const char*& source, const char* sourceEnd, char*& target,
                                    char* targetEnd)
{
    Span io(source, sourceEnd, target, targetEnd);
    const CodeMap& m = *map;
    // Three UTF-8 bytes reach U+FFFF, as far as a page's 16-bit entries can go.
    Encode(io, lastError, {line, charCount}, atStart, 3,
           [&m](unsigned cp) { return unsigned(m[cp]); });
    io.Done(source, target);
    return 0;
}

CharSetCvt* CharSetCvtSimpletoUTF8::Duplicate() const
{
    return new CharSetCvtSimpletoUTF8(codePage);
}

CharSetCvt* CharSetCvtSimpletoUTF8::Reverse() const
{
    return new CharSetCvtUTF8toSimple(codePage);
}

int CharSetCvtSimpletoUTF8::Convert(const char*& source, const char* sourceEnd, char*& target,
                                    char* targetEnd)
{
    Span io(source, sourceEnd, target, targetEnd);
    const unsigned first = unsigned(codePage->firstByte);
    const uint16_t* bytes = codePage->bytes;
    // The page's table starts at firstByte and must run through 0xFF. The comparison comes first
    // because b - first would wrap around for a smaller byte.
    Decode(io, lastError, {line, charCount},
           [first, bytes](unsigned b) { return b < first ? 0xFFFDu : bytes[b - first]; });
    io.Done(source, target);
    return 0;
}

// --------------------------------------------------------- ISO 8859-1

CharSetCvt* CharSetCvtUTF8to8859_1::Duplicate() const
{
    return new CharSetCvtUTF8to8859_1;
}

CharSetCvt* CharSetCvtUTF8to8859_1::Reverse() const
{
    return new CharSetCvt8859_1toUTF8;
}

int CharSetCvtUTF8to8859_1::Convert(const char*& source, const char* sourceEnd, char*& target,
                                    char* targetEnd)
{
    Span io(source, sourceEnd, target, targetEnd);
    // The first 256 characters equal their bytes, so U+00E9 becomes E9 with no map.
    Encode(io, lastError, {line, charCount}, atStart, 4,
           [](unsigned cp) { return cp <= 0xFF ? cp : 0xFFFDu; });
    io.Done(source, target);
    return 0;
}

CharSetCvt* CharSetCvt8859_1toUTF8::Duplicate() const
{
    return new CharSetCvt8859_1toUTF8;
}

CharSetCvt* CharSetCvt8859_1toUTF8::Reverse() const
{
    return new CharSetCvtUTF8to8859_1;
}

int CharSetCvt8859_1toUTF8::Convert(const char*& source, const char* sourceEnd, char*& target,
                                    char* targetEnd)
{
    Span io(source, sourceEnd, target, targetEnd);
    // No byte can yield 0xFFFD here, so this direction never reports BadChar; E9 becomes C3 A9.
    Decode(io, lastError, {line, charCount}, [](unsigned b) { return b; });
    io.Done(source, target);
    return 0;
}
