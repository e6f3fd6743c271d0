/*
 * Computes an MD5 digest from input that arrives in pieces. Update tops up the partial block left
 * by earlier calls, runs Transform on every full 64 bytes and keeps the tail in block. The bits
 * field counts the input and also tells how much of block is in use. Final sends the padding and
 * the length through Update, writes the state out and resets the object.
 */
#include "Md5Hash.h"

#include <cstring>

namespace
{
inline uint32_t Rotl(uint32_t x, int n)
{
    // Both shift counts must stay below 32, so n may be 1 to 31; the steps use 4 to 23.
    return (x << n) | (x >> (32 - n));
}

inline uint32_t Load32(const unsigned char* p)
{
    // Reading byte by byte needs no alignment and gives the same little-endian value on every
    // host: 01 02 03 04 becomes 0x04030201.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void Store32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Per-step constants: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
} // namespace

void Md5Hash::Reset()
{
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
    bits = 0;
}

// The 64 steps written out: a loop with a switch on the round runs at
// about half the speed.
#define MD5_STEP(f, a, b, c, d, k, s, i) a = b + Rotl(a + f(b, c, d) + x[k] + kSine[i], s)
// Takes c's bit where b has a 1 and d's bit where b has a 0.
#define MD5_F(b, c, d) (d ^ (b & (c ^ d)))
// G's two terms share no bit, so it is added as two parts: the one
// without b need not wait for the step before.
#define MD5_GSTEP(a, b, c, d, k, s, i) a = b + Rotl(a + x[k] + kSine[i] + (c & ~d) + (b & d), s)
#define MD5_H(b, c, d) (b ^ c ^ d)
#define MD5_I(b, c, d) (c ^ (b | ~d))

void Md5Hash::Transform(const unsigned char* p)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = Load32(p + 4 * i);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 16; i += 4)
    {
        // Each step overwrites its first argument, so the names rotate in the calls instead of the
        // values being moved; after four steps they are back in place.
        MD5_STEP(MD5_F, a, b, c, d, i, 7, i);
        MD5_STEP(MD5_F, d, a, b, c, i + 1, 12, i + 1);
        MD5_STEP(MD5_F, c, d, a, b, i + 2, 17, i + 2);
        MD5_STEP(MD5_F, b, c, d, a, i + 3, 22, i + 3);
    }
    for (int i = 16; i < 32; i += 4)
    {
        // This round visits the words five apart: at i = 16 the four steps read words 1, 6, 11 and
        // 0.
        MD5_GSTEP(a, b, c, d, (5 * i + 1) & 15, 5, i);
        MD5_GSTEP(d, a, b, c, (5 * i + 6) & 15, 9, i + 1);
        MD5_GSTEP(c, d, a, b, (5 * i + 11) & 15, 14, i + 2);
        MD5_GSTEP(b, c, d, a, (5 * i + 16) & 15, 20, i + 3);
    }
    for (int i = 32; i < 48; i += 4)
    {
        MD5_STEP(MD5_H, a, b, c, d, (3 * i + 5) & 15, 4, i);
        MD5_STEP(MD5_H, d, a, b, c, (3 * i + 8) & 15, 11, i + 1);
        MD5_STEP(MD5_H, c, d, a, b, (3 * i + 11) & 15, 16, i + 2);
        MD5_STEP(MD5_H, b, c, d, a, (3 * i + 14) & 15, 23, i + 3);
    }
    for (int i = 48; i < 64; i += 4)
    {
        MD5_STEP(MD5_I, a, b, c, d, (7 * i) & 15, 6, i);
        MD5_STEP(MD5_I, d, a, b, c, (7 * i + 7) & 15, 10, i + 1);
        MD5_STEP(MD5_I, c, d, a, b, (7 * i + 14) & 15, 15, i + 2);
        MD5_STEP(MD5_I, b, c, d, a, (7 * i + 21) & 15, 21, i + 3);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Md5Hash::Update(const void* data, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // Bytes waiting in block: after 70 bytes of input, bits is 560 and used is 6.
    size_t used = size_t(bits >> 3) & 63;
    bits += uint64_t(n) << 3;

    if (used)
    {
        size_t take = 64 - used;
        // Too little to fill the block, so it waits. When n equals take the block is complete and
        // is transformed at once, so used stays below 64.
        if (n < take)
        {
            memcpy(block + used, p, n);
            return;
        }
        memcpy(block + used, p, take);
        Transform(block);
        p += take;
        n -= take;
    }
    for (; n >= 64; p += 64, n -= 64)
        Transform(p);
    if (n) memcpy(block, p, n);
}

void Md5Hash::Final(unsigned char digest[16])
{
    // The length is saved first, because the padding below goes through Update and adds to bits.
    unsigned char length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<unsigned char>(bits >> (8 * i));

    // Pad with 0x80 and zeros to 56 bytes modulo 64, then the bit count.
    static const unsigned char pad[64] = {0x80};
    size_t used = size_t(bits >> 3) & 63;
    // With 3 bytes used, 53 pad bytes reach 56; with 60 used, 60 more run into a second block and
    // reach 120. Either way the 8 length bytes complete a block, which leaves nothing waiting in
    // it.
    Update(pad, used < 56 ? 56 - used : 120 - used);
    Update(length, 8);

    for (int i = 0; i < 4; ++i)
        Store32(digest + 4 * i, state[i]);
    Reset();
}

void Md5Hash::FinalHex(StrBuf& out)
{
    unsigned char digest[16];
    Final(digest);
    out.Clear();
    char* p = out.Alloc(32);
    for (int i = 0; i < 16; ++i)
    {
        *p++ = StrPtr::HexDigit(digest[i] >> 4);
        *p++ = StrPtr::HexDigit(digest[i] & 15);
    }
    out.Terminate();
}
