// AppleFormat: the constants and big-endian fields of the AppleSingle
// and AppleDouble containers (version 2).
#pragma once

#include <cstdint>

struct AppleFormat
{
    static constexpr uint32_t kSingle = 0x00051600;
    static constexpr uint32_t kDouble = 0x00051607;
    static constexpr uint32_t kVersion = 0x00020000;
    // Magic, version, filler and the entry count.
    static constexpr int kFixed = 26;
    // Id, offset and length of one entry.
    static constexpr int kDescriptor = 12;
    static constexpr int kMaxEntries = 1000;

    static uint32_t Get32(const char* p)
    {
        const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
        return uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | u[3];
    }
    static uint16_t Get16(const char* p)
    {
        const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
        return uint16_t(u[0] << 8 | u[1]);
    }
    static void Put32(char* p, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = char(v >> (24 - 8 * i));
    }
    static void Put16(char* p, uint16_t v)
    {
        p[0] = char(v >> 8);
        p[1] = char(v);
    }
};
