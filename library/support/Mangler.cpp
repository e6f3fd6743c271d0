#include "Mangler.h"

#include <cstring>

#include "Error.h"
#include "MsgSupp.h"
#include "StrUtil.h"

namespace
{
constexpr int kPasses = 16;

// Exactly 32 hex digits into 16 bytes.
bool DecodeHex(const StrPtr& text, unsigned char out[16])
{
    if (!StrUtil::IsHex32(text)) return false;
    StrBuf bytes;
    StrUtil::FromHex(text, bytes);
    std::memcpy(out, bytes.Text(), 16);
    return true;
}

void EncodeHex(const unsigned char in[16], StrBuf& out)
{
    out.Clear();
    StrUtil::ToHex(in, 16, out);
}

void BadParameters(Error* e)
{
    e->AddId(MsgSupp::BadMangleParams);
}
} // namespace

Mangler::Mangler()
{
    static const int tables[56] = {
        5, 2,  7,  0, 3,  6, 1,  4,                              // rotation
        3, 6,  0,  5, 1,  7, 4,  2,                              // selection
        9, 14, 3,  0, 12, 5, 10, 7, 1,  15, 6, 11, 4,  13, 8, 2, // sbox0
        4, 11, 13, 6, 0,  9, 15, 2, 10, 3,  7, 12, 14, 1,  5, 8, // sbox1
        2, 4,  7,  0, 6,  3, 1,  5,                              // inverse of selection
    };
    memcpy(rotation, tables, sizeof(rotation));
    memcpy(selection, tables + 8, sizeof(selection));
    memcpy(sbox0, tables + 16, sizeof(sbox0));
    memcpy(sbox1, tables + 32, sizeof(sbox1));
    memcpy(inverse, tables + 48, sizeof(inverse));
}

// Each pass: the right half takes F(left half, the pass's key bytes), then
// the halves change roles; after the last pass they are exchanged back.
// F is the same function in both directions (unscrambling only walks the
// bits in the other order), and the key schedule runs backwards, so
// unscrambling undoes scrambling pass by pass.
void Mangler::Run(unsigned char block[16], const unsigned char key[16], int direction) const
{
    unsigned char* halves[2] = {block, block + 8};
    int from = 0;
    for (int pass = 0; pass < kPasses; ++pass)
    {
        int keyPass = direction == kScramble ? pass : kPasses - 1 - pass;
        const unsigned char* in = halves[from];
        unsigned char* other = halves[from ^ 1];
        for (int step = 0; step < 8; ++step)
        {
            unsigned keyByte = key[(7 * keyPass + step) & 15];
            int lo = in[step] & 15, hi = in[step] >> 4;
            int value = (keyByte & 0x80) ? sbox0[hi] | sbox1[lo] << 4 : sbox0[lo] | sbox1[hi] << 4;
            for (int i = 0; i < 8; ++i)
            {
                int target = direction == kScramble ? i : inverse[i];
                int source = direction == kScramble ? selection[i] : i;
                int bit = ((value >> source) ^ (keyByte >> target)) & 1;
                other[(rotation[target] + step) & 7] ^= static_cast<unsigned char>(bit << target);
            }
        }
        from ^= 1;
    }
    // After an even number of passes the halves are back in place; this
    // final exchange is what lets the same passes run backwards.
    unsigned char swap[8];
    memcpy(swap, block, 8);
    memcpy(block, block + 8, 8);
    memcpy(block + 8, swap, 8);
}

void Mangler::ScrambleBlock(const StrPtr& data, const StrPtr& key, StrBuf& out, int direction,
                            int hexInput, Error* e)
{
    if (!Block(data, key, out, direction, hexInput)) BadParameters(e);
}

bool Mangler::Block(const StrPtr& data, const StrPtr& key, StrBuf& out, int direction,
                    int hexInput) const
{
    unsigned char block[16] = {};
    if (direction == kUnscramble || (direction == kScramble && hexInput))
    {
        if (!DecodeHex(data, block)) return false;
    }
    else if (direction == kScramble && data.Length() >= 0 && data.Length() <= 16)
        memcpy(block, data.Text(), size_t(data.Length()));
    else
        return false;

    unsigned char k[16] = {};
    int keyLength = key.Length() < 0 ? 0 : key.Length() > 16 ? 16 : key.Length();
    memcpy(k, key.Text(), size_t(keyLength));

    Run(block, k, direction);

    if (direction == kUnscramble && !hexInput)
    {
        const char* text = reinterpret_cast<const char*>(block);
        out.Set(text, int(strnlen(text, 16)));
    }
    else
        EncodeHex(block, out);
    return true;
}

void Mangler::ScrambleText(const StrPtr& text, const StrPtr& key, StrBuf& out, Error* e)
{
    StrBuf result, piece;
    for (int at = 0; at < text.Length(); at += 16)
    {
        int n = text.Length() - at < 16 ? text.Length() - at : 16;
        if (!Block(StrPtr(text.Text() + at, n), key, piece, kScramble, 0)) return BadParameters(e);
        result.Append(&piece);
    }
    out.Set(result);
}

void Mangler::XorHex(StrBuf& a, const StrPtr& b, Error* e)
{
    unsigned char x[16], y[16];
    if (!DecodeHex(a, x) || !DecodeHex(b, y)) return BadParameters(e);
    for (int i = 0; i < 16; ++i)
        x[i] ^= y[i];
    EncodeHex(x, a);
}
