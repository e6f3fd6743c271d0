// MessageId: a catalog record, a 32-bit code and its format text.
//
// Code layout: bits 28-31 severity, 24-27 argument count, 16-23 generic
// class, 10-15 catalog subsystem, 0-9 number. The low 16 bits name the
// message; two ids with the same low bits are the same message.
#pragma once

#include <cstdint>

struct MessageId
{
    uint32_t code;
    const char* fmt;

    int Severity() const { return int(code >> 28); }
    int ArgCount() const { return int((code >> 24) & 0x0F); }
    int Generic() const { return int((code >> 16) & 0xFF); }
    int Subsystem() const { return int((code >> 10) & 0x3F); }
    int SubCode() const { return int(code & 0x3FF); }
    int UniqueCode() const { return int(code & 0xFFFF); }

    static constexpr uint32_t Make(int severity, int args, int generic, int subsystem, int number)
    {
        return uint32_t(severity) << 28 | uint32_t(args) << 24 | uint32_t(generic) << 16 |
               uint32_t(subsystem) << 10 | uint32_t(number);
    }
};
