/*
 * Converts UTF-8 to and from UTF-16 and UTF-32 with one Encode and one Decode template,
 * instantiated for units of 2 and 4 bytes. Byte order is read from currentOrder, which a
 * byte-order mark can flip while decoding; the configured order stays untouched for resets and
 * copies. atStart and markWritten carry over between calls, so a text can be converted in pieces,
 * and the source advances only past input that has been dealt with.
 */
#include "CharSetCvtUTF16.h"

#include "CharSetIO.h"
#include "CharStep.h"

using namespace CharSetIO;

namespace
{
using uchar = unsigned char;

// Storing byte by byte needs no alignment and ignores the host's own order: 0xFEFF becomes FF FE
// when little is set, FE FF otherwise.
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

// Declared without a body: only the specialisations for 2 and 4 exist, so no other unit size will
// build.
template <int Unit> inline void PutUnit(uchar* d, unsigned u, int little);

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
    return little
               ? unsigned(s[0]) | unsigned(s[1]) << 8 | unsigned(s[2]) << 16 | unsigned(s[3]) << 24
               : unsigned(s[0]) << 24 | unsigned(s[1]) << 16 | unsigned(s[2]) << 8 | s[3];
}

template <> inline void PutUnit<2>(uchar* d, unsigned u, int little)
{
    Put16(d, u, little);
}

template <> inline void PutUnit<4>(uchar* d, unsigned u, int little)
{
    Put32(d, u, little);
}

template <int Unit> inline unsigned GetUnit(const uchar* s, int little)
{
    return Unit == 2 ? Get16(s, little) : Get32(s, little);
}

// What the decoders refuse besides ill-formed units: surrogates and the
// noncharacters U+FDD0-U+FDEF.
inline bool Refused(unsigned cp)
{
    return (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xFDD0 && cp <= 0xFDEF);
}

// Steps over fixed-size code units. With an end set NUL bytes are
// ordinary; without one the text ends at its first NUL byte, and a unit
// cut short by it (a text of odd length) stops on it, never past it.
class CharStepUnits : public CharStep
{
public:
    CharStepUnits(const char* text, int unit) : CharStep(text), unit(unit) {}
    const char* Next() override
    {
        // With 3 bytes left and a unit of 2, the first step moves 2 and the next lands on end,
        // where the cursor then stays.
        if (end) return cursor = end - cursor > unit ? cursor + unit : end;
        // The cursor moves before each test, so it must not already stand on the terminating NUL
        // when this is called.
        for (int i = 1; i <= unit; ++i)
            if (!*++cursor && i < unit) break;
        return cursor;
    }

private:
    int unit;
};
} // namespace

// ------------------------------------------------------- shared loops

template <int Unit>
void CharSetCvtUTF16::Encode(const char*& source, const char* sourceEnd, char*& target,
                             char* targetEnd)
{
    Span io(source, sourceEnd, target, targetEnd);
    Counters count(line, charCount);
    // Encoding never changes the order, so one copy serves the whole call.
    const int little = currentOrder;
    if (atStart && withBom && !markWritten)
    {
        // Room for the mark and then some.
        if (io.de - io.d < Unit + 1)
        {
            // Returns without io.Done, leaving the caller's source and target as they were. For
            // UTF-16, a target of exactly 2 bytes ends here too.
            lastError = Partial;
            return;
        }
        PutUnit<Unit>(io.d, 0xFEFF, little);
        io.d += Unit;
        // Kept apart from atStart, which stays set so that a mark opening the UTF-8 source can
        // still be recognised. The mark goes out even if the source is empty.
        markWritten = 1;
    }
    while (io.s < io.se)
    {
        if (*io.s < 0x80)
        {
            // Runs of ASCII, the common case.
            long room = (io.de - io.d) / Unit;
            // Room is counted in whole units: 7 free bytes hold three UTF-16 units, and the last
            // byte stays unused.
            if (!room)
            {
                lastError = Partial;
                break;
            }
            const uchar* run = io.s;
            const uchar* stop = io.se - io.s > room ? io.s + room : io.se;
            while (io.s < stop && *io.s < 0x80)
            {
                PutUnit<Unit>(io.d, *io.s++, little);
                io.d += Unit;
            }
            count.Run(run, io.s);
            atStart = 0;
            continue;
        }
        unsigned cp;
        int n = ReadUTF8(io, cp, 4, lastError);
        if (!n) break;
        // A mark in the source is passed over without being written or counted; withBom alone
        // decides whether the output has one.
        if (SkipStartMark(cp))
        {
            io.s += n;
            continue;
        }
        bool pair = Unit == 2 && cp > 0xFFFF;
        // Both halves of a surrogate pair must fit, or neither is written.
        if (io.de - io.d < (pair ? 4 : Unit))
        {
            lastError = Partial;
            break;
        }
        if (pair)
        {
            // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset in the same addition.
            // U+1F600 gives 0xD7C0 + 0x7D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            PutUnit<Unit>(io.d, 0xD7C0 + (cp >> 10), little);
            PutUnit<Unit>(io.d + 2, 0xDC00 + (cp & 0x3FF), little);
            io.d += 4;
        }
        else
        {
            PutUnit<Unit>(io.d, cp, little);
            io.d += Unit;
        }
        io.s += n;
        atStart = 0;
        count(cp);
    }
    io.Done(source, target);
}

template <int Unit>
void CharSetCvtUTF16::Decode(const char*& source, const char* sourceEnd, char*& target,
                             char* targetEnd)
{
    Span io(source, sourceEnd, target, targetEnd);
    Counters count(line, charCount);
    // With less than one unit available atStart stays set, so the next call can still look for the
    // mark.
    if (atStart && io.se - io.s >= Unit)
    {
        unsigned u = GetUnit<Unit>(io.s, currentOrder);
        if (u == 0xFEFF)
            io.s += Unit;
        else if (u == (Unit == 2 ? 0xFFFEu : 0xFFFE0000u))
        {
            // A mark that reads byte-swapped shows the text is in the other order. The flip lasts
            // until the state is reset or restored.
            currentOrder ^= 1;
            io.s += Unit;
        }
        atStart = 0;
    }
    // Must be read after the mark check, which may just have changed it.
    const int little = currentOrder;
    while (io.se - io.s >= Unit)
    {
        unsigned cp = GetUnit<Unit>(io.s, little);
        // If the target is full, an ASCII unit skips this branch and reaches PutUTF8 below, which
        // ends the loop.
        if (cp < 0x80 && io.d < io.de)
        {
            // Runs of ASCII, the common case; counted from the output.
            unsigned char* run = io.d;
            do
            {
                *io.d++ = static_cast<unsigned char>(cp);
                io.s += Unit;
            } while (io.se - io.s >= Unit && io.d < io.de &&
                     (cp = GetUnit<Unit>(io.s, little)) < 0x80);
            count.Run(run, io.d);
            continue;
        }
        int n = Unit;
        if (Unit == 2 && cp >= 0xD800 && cp <= 0xDBFF)
        {
            // A high surrogate without its partner yet is left unread, so that the next call sees
            // the pair whole.
            if (io.se - io.s < 4)
            {
                lastError = Partial;
                break;
            }
            unsigned low = Get16(io.s + 2, little);
            if (low < 0xDC00 || low > 0xDFFF)
            {
                lastError = BadChar;
                break;
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. A low surrogate on its own never
            // gets here; Refused catches it.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            n = 4;
        }
        // Beyond U+10FFFF there is no UTF-8 form.
        else if (Refused(cp) || cp > 0x10FFFF)
        {
            lastError = BadChar;
            break;
        }
        if (!PutUTF8(io, cp, lastError)) break;
        io.s += n;
        count(cp);
    }
    // Bytes left over at the end: the unit is cut short.
    if (!lastError && io.s < io.se && io.se - io.s < Unit && io.d < io.de) lastError = Partial;
    io.Done(source, target);
}

// ------------------------------------------------------------ the four

#define QUORL_UTF_CVT(Name, Partner, Loop, Unit)                                                   \
    CharSetCvt* Name::Duplicate() const                                                            \
    {                                                                                              \
        return new Name(configuredOrder, withBom);                                                 \
    }                                                                                              \
    CharSetCvt* Name::Reverse() const                                                              \
    {                                                                                              \
        return new Partner(configuredOrder, withBom);                                              \
    }                                                                                              \
    int Name::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)  \
    {                                                                                              \
        Loop<Unit>(source, sourceEnd, target, targetEnd);                                          \
        return 0;                                                                                  \
    }

// Each line ties an encoder or decoder to its opposite, and the two lines of a pair must name each
// other with the same unit size. Duplicate and Reverse pass configuredOrder rather than
// currentOrder, so a mark met in this text does not affect the new converter.
QUORL_UTF_CVT(CharSetCvtUTF816, CharSetCvtUTF168, Encode, 2)
QUORL_UTF_CVT(CharSetCvtUTF168, CharSetCvtUTF816, Decode, 2)
QUORL_UTF_CVT(CharSetCvtUTF832, CharSetCvtUTF328, Encode, 4)
QUORL_UTF_CVT(CharSetCvtUTF328, CharSetCvtUTF832, Decode, 4)

CharStep* CharSetCvtUTF168::NewCharStep(const char* text)
{
    return new CharStepUnits(text, 2);
}

CharStep* CharSetCvtUTF328::NewCharStep(const char* text)
{
    // The step must equal the Decode unit above, or the cursor would stop inside a character.
    return new CharStepUnits(text, 4);
}
