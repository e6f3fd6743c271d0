// Mangler: the library's password scrambler. A 128-bit block cipher
// (sixteen passes of a Feistel network over two 64-bit halves) keyed by
// 16 bytes, with hexadecimal text on the scrambled side. Both ends of a
// connection must use the same tables, so they never change.
#pragma once

#include "StrBuf.h"

class Error;

class Mangler
{
public:
    Mangler();

    enum Direction
    {
        kScramble = 0,
        kUnscramble = 1
    };

    // Scrambling takes at most 16 bytes, or exactly 32 hex digits with
    // hexInput; unscrambling takes exactly 32 hex digits. The key is cut
    // or zero-padded to 16 bytes. out becomes 32 upper-case hex digits,
    // except that unscrambling without hexInput gives the bytes as text
    // up to the first zero byte. Bad input: a fatal error, out unchanged.
    void ScrambleBlock(const StrPtr& data, const StrPtr& key, StrBuf& out, int direction,
                       int hexInput, Error* e);
    // The text in 16-byte pieces, 32 digits for each piece begun.
    void ScrambleText(const StrPtr& text, const StrPtr& key, StrBuf& out, Error* e);
    // a := a XOR b; both exactly 32 hex digits.
    void XorHex(StrBuf& a, const StrPtr& b, Error* e);

private:
    bool Block(const StrPtr& data, const StrPtr& key, StrBuf& out, int direction,
               int hexInput) const;
    void Run(unsigned char block[16], const unsigned char key[16], int direction) const;

    // The constant tables, in this order (56 words).
    int rotation[8];  // byte offsets where a step's output bits land
    int selection[8]; // which bit of a step's value feeds each target bit
    int sbox0[16];    // 4-bit substitutions
    int sbox1[16];
    int inverse[8]; // selection, inverted: unscrambling walks by source bit
};
