#include "DiffSequence.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "DiffOptions.h"
#include "DiffbReader.h"
#include "DifflReader.h"
#include "DiffwReader.h"
#include "LineReader.h"
#include "WClassReader.h"
#include "WordReader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr uint32_t kPrime = 293;

constexpr uint32_t Power(int k)
{
    uint32_t r = 1;
    while (k-- > 0)
        r *= kPrime;
    return r;
}

#if defined(__SSE2__)
// The weights of 16 bytes in a row, byte i weighing 293^(15 - i), each
// as hi * 65536 + lo with lo in signed 16 bits: the signed word
// multiplies then give every product exactly modulo 2^32.
struct Weights
{
    int16_t lo[16];
    int16_t hi[16];
};

constexpr Weights MakeWeights()
{
    Weights w{};
    for (int i = 0; i < 16; ++i)
    {
        uint32_t v = Power(15 - i);
        int lo = int(v & 0xFFFF), hi = int(v >> 16);
        if (lo >= 0x8000)
        {
            lo -= 0x10000;
            ++hi;
        }
        w.lo[i] = int16_t(lo);
        w.hi[i] = int16_t(uint16_t(hi));
    }
    return w;
}

constexpr Weights kWeights = MakeWeights();

// kKeep + k: a mask of 16 bytes that keeps the last k.
constexpr unsigned char kKeep[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct Powers
{
    uint32_t p[17];
    constexpr uint32_t operator[](int k) const { return p[k]; }
};

constexpr Powers MakePowers()
{
    Powers w{};
    for (int k = 0; k <= 16; ++k)
        w.p[k] = Power(k);
    return w;
}

constexpr Powers kPowers = MakePowers();
#endif
} // namespace

uint32_t DiffSequence::HashBytes(uint32_t h, const char* p, int64_t n)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    const unsigned char* e = b + n;
#if defined(__SSE2__)
    // Sixteen bytes per step with one multiply on the chain: the sum of
    // the bytes by their weights, in 32-bit lanes that wrap as the byte
    // loop does.
    if (e - b >= 16)
    {
        const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1);
        const __m128i lo0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kWeights.lo));
        const __m128i lo1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kWeights.lo + 8));
        const __m128i hi0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kWeights.hi));
        const __m128i hi1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kWeights.hi + 8));
        // The weighted sum of the 16 bytes at q, those before the last
        // `keep` taken as 0.
        auto sum16 = [&](const unsigned char* q, int keep)
        {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            v = _mm_and_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + keep)));
            __m128i w0 = _mm_unpacklo_epi8(v, zero), w1 = _mm_unpackhi_epi8(v, zero);
            __m128i low = _mm_add_epi32(_mm_madd_epi16(w0, lo0), _mm_madd_epi16(w1, lo1));
            // The high halves count modulo 2^16 only: shifted up by 16
            // bits, whatever lies above falls out of the 32.
            __m128i high = _mm_add_epi16(_mm_mullo_epi16(w0, hi0), _mm_mullo_epi16(w1, hi1));
            __m128i sum = _mm_add_epi32(low, _mm_slli_epi32(_mm_madd_epi16(high, ones), 16));
            sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
            sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
            return uint32_t(_mm_cvtsi128_si32(sum));
        };
        for (; e - b >= 16; b += 16)
            h = h * kPowers[16] + sum16(b, 16);
        // The rest as the last bytes of the 16 that end with the data,
        // the bytes already taken masked out.
        if (int rest = int(e - b)) h = h * kPowers[rest] + sum16(e - 16, rest);
        return h;
    }
#endif
    // Four bytes per step with one multiply on the chain.
    constexpr uint32_t p1 = kPrime, p2 = p1 * p1, p3 = p2 * p1, p4 = p3 * p1;
    for (; e - b >= 4; b += 4)
        h = h * p4 + (b[0] * p3 + b[1] * p2 + b[2] * p1 + b[3]);
    for (; b < e; ++b)
        h = h * p1 + *b;
    return h;
}

DiffSequence::DiffSequence(FileSys* f, const DiffOptions& options, Error* e)
{
    file = new ReadBuffer;
    switch (options.mode)
    {
    case DiffOptions::Words:
        reader = new WordReader(this, file);
        break;
    case DiffOptions::IgnoreLineEnds:
        reader = new DifflReader(this, file);
        break;
    case DiffOptions::IgnoreBlankAmount:
        reader = new DiffbReader(this, file);
        break;
    case DiffOptions::IgnoreBlanks:
        reader = new DiffwReader(this, file);
        break;
    case DiffOptions::CharClasses:
        reader = new WClassReader(this, file);
        break;
    default:
        reader = new LineReader(this, file);
    }
    file->Open(f, e);
    if (e->GetSeverity() > 1) return;
    Grow(e);
    if (e->GetSeverity() > 1) return;
    reader->Load(e);
    // A read that failed would leave a shorter file behind, and a diff
    // of it would look like a real one: the comparison fails instead.
    if (e->GetSeverity() <= 1 && ReadError()->GetSeverity() > 1) e->Merge(*ReadError());
}

DiffSequence::~DiffSequence()
{
    delete reader;
    delete file;
    free(tokens);
}

void DiffSequence::Grow(Error* e)
{
    int64_t size = file->SizeKnown() ? FileSize() : 0;
    int64_t want;
    if (growths == 0)
        want = size / 32 + 200;
    else if (growths == 1)
        want = size / 10 * 13 / (tokens[count].offset / count);
    else
        want = int64_t(capacity) * 2;
    // Never shrink, whatever the estimate says; and stay countable.
    if (want <= capacity + 1) want = int64_t(capacity) * 2 + 2;
    if (want > INT_MAX) want = INT_MAX;
    if (want <= capacity)
    {
        FileSys::SysError(e, "malloc", "out of memory", ENOMEM);
        return;
    }
    void* grown = realloc(tokens, size_t(want) * sizeof(DiffToken));
    if (!grown)
    {
        FileSys::SysError(e, "malloc", "out of memory", ENOMEM);
        return;
    }
    tokens = static_cast<DiffToken*>(grown);
    if (growths == 0) tokens[0].offset = tokens[1].offset = 0;
    capacity = int(want);
    ++growths;
}

void DiffSequence::AddToken(uint32_t hash, Error* e)
{
    if (count + 1 >= capacity)
    {
        Grow(e);
        if (count + 1 >= capacity) return;
    }
    tokens[count].hash = hash;
    tokens[count + 1].offset = file->Tell();
    ++count;
}

int DiffSequence::WriteTokens(FILE* out, int n, int lineMode)
{
    char block[1024];
    int lastLf = 1;
    while (int got = ReadUpTo(n, block, sizeof block, lineMode))
    {
        fwrite(block, 1, size_t(got), out);
        lastLf = block[got - 1] == '\n';
    }
    return lastLf;
}

int DiffSequence::ReadUpTo(int n, char* buf, int size, int lineMode)
{
    if (n > count) n = count;
    int64_t available = tokens[n].offset - file->Tell();
    return available > 0 ? file->ReadText(buf, size, available, lineMode) : 0;
}

int DiffSequence::ReadToken(int i, char* buf, int size, int lineMode)
{
    Seek(i);
    int64_t available = Length(i);
    return file->ReadText(buf, size, available, lineMode);
}
