#include "CharSetCvt.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "CharSetCvtCp.h"
#include "CharSetCvtEUCJP.h"
#include "CharSetCvtShiftJis.h"
#include "CharSetCvtSimple.h"
#include "CharSetCvtUTF16.h"
#include "CharSetCvtUTF8UTF8.h"
#include "CharSetTrace.h"
#include "CharStep.h"

CharSetCvt::~CharSetCvt()
{
    delete[] ownBuffer;
}

CharSetCvt* CharSetCvt::Duplicate() const
{
    return new CharSetCvt;
}

CharSetCvt* CharSetCvt::Reverse() const
{
    return Duplicate();
}

// The byte copy of "utf8unchecked": no error, no line counting.
int CharSetCvt::Convert(const char*& source, const char* sourceEnd, char*& target, char* targetEnd)
{
    long n = sourceEnd - source;
    if (targetEnd - target < n) n = targetEnd - target;
    if (n > 0)
    {
        std::memcpy(target, source, static_cast<size_t>(n));
        source += n;
        target += n;
    }
    return 0;
}

void CharSetCvt::TraceMapping(unsigned from, unsigned to)
{
    CharSetTrace::Printf("%04x -> %04x\n", from & 0xFFFF, to & 0xFFFF);
}

void CharSetCvt::TraceUnmapped(unsigned from, unsigned via, unsigned back)
{
    if ((back & 0xFFFF) == 0xFFFE)
        CharSetTrace::Printf("%04x -> %04x -> unknown\n", from & 0xFFFF, via & 0xFFFF);
    else
        CharSetTrace::Printf("%04x -> %04x -> %04x\n", from & 0xFFFF, via & 0xFFFF, back & 0xFFFF);
}

CharStep* CharSetCvt::NewCharStep(const char* text)
{
    return new CharStep(text);
}

CharStep* CharSetCvtFromUTF8::NewCharStep(const char* text)
{
    return new CharStepUTF8(text);
}

// ---------------------------------------------------------- whole texts

namespace
{
constexpr int kMaxBuffer = 0x7FFFFFFF - 2;

// Whether a whole-text attempt that stopped partial should give up: the
// input itself is cut short when the stop left room to spare, or when
// it came at the same place again with room for any character (no
// character or mark needs more than 5 bytes). A stop for want of room
// is worth a larger buffer, even at the same place (a mark of 4 bytes
// needs 5 of room).
bool CutShort(const char* source, const char*& lastStop, long room)
{
    if (room > 10 || (source == lastStop && room >= 5)) return true;
    lastStop = source;
    return false;
}

// The next buffer size when an attempt ran out of room: doubled, or 0
// when that would overflow.
int Doubled(int size)
{
    if (size > kMaxBuffer / 2) return size < kMaxBuffer ? kMaxBuffer : 0;
    return size ? size * 2 : 2;
}
} // namespace

char* CharSetCvt::ConvertNew(const char* text, int length, int* outLength)
{
    if (length < 0) return nullptr;
    ClearError();
    unsigned state = SaveState();
    int savedLine = line, savedCount = charCount;
    long rounded = (static_cast<long>(length) + 1) & ~1L;
    if (rounded > kMaxBuffer) return nullptr;
    int size = static_cast<int>(rounded);
    const char* lastStop = nullptr;
    const char* end = text + length;
    for (;;)
    {
        std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size) + 2]);
        const char* source = text;
        char* target = buffer.get();
        Convert(source, end, target, buffer.get() + size);
        if (source == end)
        {
            target[0] = target[1] = 0;
            if (outLength) *outLength = static_cast<int>(target - buffer.get());
            return buffer.release();
        }
        long room = buffer.get() + size - target;
        if (lastError == BadChar) return nullptr;
        if (lastError == Partial && CutShort(source, lastStop, room)) return nullptr;
        size = Doubled(size);
        if (!size) return nullptr;
        ClearError();
        RestoreState(state);
        line = savedLine;
        charCount = savedCount;
    }
}

void CharSetCvt::GrowOwnBuffer(int size)
{
    delete[] ownBuffer;
    ownBuffer = nullptr;
    ownBufferSize = 0;
    ownBuffer = new char[static_cast<size_t>(size)];
    ownBufferSize = size;
}

char* CharSetCvt::ConvertInPlace(const char* text, int length, int* outLength)
{
    return ConvertOwn(text, length, outLength, false);
}

char* CharSetCvt::ConvertInPlaceRetry(const char* text, int length, int* outLength)
{
    return ConvertOwn(text, length, outLength, true);
}

// Both in-place forms: ownBuffer grows to 2 * length + 2 first, then by
// doubling. With retry, each character that cannot be converted becomes
// "?" and the source steps over it with this converter's stepper.
char* CharSetCvt::ConvertOwn(const char* text, int length, int* outLength, bool retry)
{
    if (length < 0 || length > kMaxBuffer / 2) return nullptr;
    if (ownBufferSize < length + 2) GrowOwnBuffer(2 * length + 2);
    ClearError();
    unsigned state = SaveState();
    int savedLine = line, savedCount = charCount;
    const char* lastStop = nullptr;
    const char* end = text + length;
    for (;;)
    {
        const char* source = text;
        char* target = ownBuffer;
        char* targetEnd = ownBuffer + ownBufferSize - 2;
        for (;;)
        {
            Convert(source, end, target, targetEnd);
            if (!retry || source == end || lastError != BadChar || target >= targetEnd) break;
            *target++ = '?';
            CharStep* step = NewCharStep(source);
            step->SetEnd(end);
            const char* next = step->Next();
            delete step;
            source = next > source && next <= end ? next : source + 1;
            ClearError();
        }
        if (source == end)
        {
            target[0] = target[1] = 0;
            if (outLength) *outLength = static_cast<int>(target - ownBuffer);
            return ownBuffer;
        }
        if (lastError == BadChar && !retry) return nullptr;
        if (lastError == Partial && CutShort(source, lastStop, targetEnd - target)) return nullptr;
        int size = Doubled(ownBufferSize);
        if (!size) return nullptr;
        GrowOwnBuffer(size);
        ClearError();
        RestoreState(state);
        line = savedLine;
        charCount = savedCount;
    }
}

// ---------------------------------------------------------- the factory

namespace
{
// Single-byte table of each charset id, -1 for the others.
int SimpleTable(int id)
{
    switch (id)
    {
    case CharSetApi::WinAnsi:
        return 6;
    case CharSetApi::WinOem:
        return 0;
    case CharSetApi::MacOsRoman:
        return 1;
    case CharSetApi::Iso8859_15:
        return 2;
    case CharSetApi::Iso8859_5:
        return 3;
    case CharSetApi::Koi8R:
        return 4;
    case CharSetApi::Cp1251:
        return 5;
    case CharSetApi::Cp850:
        return 7;
    case CharSetApi::Cp858:
        return 8;
    case CharSetApi::Cp1253:
        return 9;
    case CharSetApi::Cp737:
        return 11;
    case CharSetApi::Iso8859_7:
        return 10;
    default:
        return -1;
    }
}

// The Unicode forms: byte order (-1 native, 0 big, 1 little), mark.
struct UnicodeForm
{
    int order;
    int bom;
};

bool Utf16Form(int id, UnicodeForm& f)
{
    switch (id)
    {
    case CharSetApi::Utf16NoBom:
        f = {1, 0};
        return true;
    case CharSetApi::Utf16Le:
        f = {1, 0};
        return true;
    case CharSetApi::Utf16Be:
        f = {0, 0};
        return true;
    case CharSetApi::Utf16LeBom:
        f = {1, 1};
        return true;
    case CharSetApi::Utf16BeBom:
        f = {0, 1};
        return true;
    case CharSetApi::Utf16:
        f = {-1, 1};
        return true;
    default:
        return false;
    }
}

bool Utf32Form(int id, UnicodeForm& f)
{
    switch (id)
    {
    case CharSetApi::Utf32NoBom:
        f = {-1, 0};
        return true;
    case CharSetApi::Utf32Le:
        f = {1, 0};
        return true;
    case CharSetApi::Utf32Be:
        f = {0, 0};
        return true;
    case CharSetApi::Utf32LeBom:
        f = {1, 1};
        return true;
    case CharSetApi::Utf32BeBom:
        f = {0, 1};
        return true;
    case CharSetApi::Utf32:
        f = {-1, 1};
        return true;
    default:
        return false;
    }
}

// From UTF-8 (toUtf8 false) or to UTF-8 (true) for the other id.
CharSetCvt* MakeFor(int id, bool toUtf8)
{
    int dir = toUtf8 ? -1 : 1;
    UnicodeForm f;
    if (Utf16Form(id, f))
        return toUtf8 ? static_cast<CharSetCvt*>(new CharSetCvtUTF168(f.order, f.bom))
                      : new CharSetCvtUTF816(f.order, f.bom);
    if (Utf32Form(id, f))
        return toUtf8 ? static_cast<CharSetCvt*>(new CharSetCvtUTF328(f.order, f.bom))
                      : new CharSetCvtUTF832(f.order, f.bom);
    int table = SimpleTable(id);
    if (table >= 0)
        return toUtf8
                   ? static_cast<CharSetCvt*>(new CharSetCvtSimpletoUTF8(&simpleCodePages[table]))
                   : new CharSetCvtUTF8toSimple(&simpleCodePages[table]);
    switch (id)
    {
    case CharSetApi::Utf8:
        return new CharSetCvtUTF8UTF8(1, CharSetCvtUTF8UTF8::Checked);
    case CharSetApi::Utf8Bom:
        return new CharSetCvtUTF8UTF8(dir, CharSetCvtUTF8UTF8::Checked | CharSetCvtUTF8UTF8::Bom);
    case CharSetApi::Utf8UncheckedBom:
        return new CharSetCvtUTF8UTF8(dir, CharSetCvtUTF8UTF8::Bom);
    case CharSetApi::Utf8Unchecked:
        return new CharSetCvt;
    case CharSetApi::Iso8859_1:
        return toUtf8 ? static_cast<CharSetCvt*>(new CharSetCvt8859_1toUTF8)
                      : new CharSetCvtUTF8to8859_1;
    case CharSetApi::ShiftJis:
        return toUtf8 ? static_cast<CharSetCvt*>(new CharSetCvtShiftJistoUTF8)
                      : new CharSetCvtUTF8toShiftJis;
    case CharSetApi::EucJp:
        return toUtf8 ? static_cast<CharSetCvt*>(new CharSetCvtEUCJPtoUTF8)
                      : new CharSetCvtUTF8toEUCJP;
    case CharSetApi::Cp949:
        return toUtf8 ? static_cast<CharSetCvt*>(new CharSetCvtCp949toUTF8)
                      : new CharSetCvtUTF8toCp949;
    case CharSetApi::Cp936:
        return toUtf8 ? static_cast<CharSetCvt*>(new CharSetCvtCp936toUTF8)
                      : new CharSetCvtUTF8toCp936;
    case CharSetApi::Cp950:
        return toUtf8 ? static_cast<CharSetCvt*>(new CharSetCvtCp950toUTF8)
                      : new CharSetCvtUTF8toCp950;
    default:
        return nullptr;
    }
}

bool ValidId(int id)
{
    return id > 0 && id < CharSetApi::Count();
}
} // namespace

CharSetCvt* CharSetCvt::NewForPair(int from, int to)
{
    if (!ValidId(from) || !ValidId(to)) return nullptr;
    if (from == Utf8) return MakeFor(to, false);
    if (to == Utf8) return MakeFor(from, true);
    return nullptr;
}

namespace
{
// The process-wide converters: [0] by target id for (1, id), [1] by
// source id for (id, 1). A slot is filled once; a thread that loses the
// race to fill it deletes its own converter. Deleted at exit.
class CharSetCvtCache
{
public:
    ~CharSetCvtCache()
    {
        for (auto& side : slots)
            for (auto& slot : side)
                delete slot.exchange(nullptr);
    }

    CharSetCvt* Get(int from, int to)
    {
        int side = from == CharSetApi::Utf8 ? 0 : 1;
        std::atomic<CharSetCvt*>& slot = slots[side][side ? from : to];
        CharSetCvt* cvt = slot.load(std::memory_order_acquire);
        if (!cvt)
        {
            CharSetCvt* made = CharSetCvt::NewForPair(from, to);
            if (!made) return nullptr;
            if (slot.compare_exchange_strong(cvt, made, std::memory_order_acq_rel))
                cvt = made;
            else
                delete made;
        }
        return cvt;
    }

private:
    std::atomic<CharSetCvt*> slots[2][35] = {};
};
} // namespace

CharSetCvt* CharSetCvt::CachedForPair(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || (from != Utf8 && to != Utf8))
        return nullptr;
    static CharSetCvtCache cache;
    CharSetCvt* cvt = cache.Get(from, to);
    // Written only when set: hand-outs of a converter without an error
    // leave it untouched, so threads may ask for the same pair at once.
    if (cvt && cvt->LastError()) cvt->ClearError();
    return cvt;
}
