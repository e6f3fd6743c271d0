// Md5Hash: the RFC 1321 message digest, fed in pieces and read out as
// 32 upper-case hexadecimal digits (the form the server compares).
#pragma once

#include <cstddef>
#include <cstdint>

#include "StrBuf.h"

class Md5Hash
{
public:
    Md5Hash() { Reset(); }

    void Update(const StrPtr& bytes) { Update(bytes.Text(), size_t(bytes.Length())); }
    void Update(const void* data, size_t n);

    // Finishes the digest and replaces out with its 32 hex digits. The
    // object then starts over, as if new.
    void FinalHex(StrBuf& out);
    // The same, as the 16 raw bytes.
    void Final(unsigned char digest[16]);

private:
    void Reset();
    void Transform(const unsigned char* block);

    uint32_t state[4];
    uint64_t bits;
    unsigned char block[64];
};
