// DebugTrace: the printer through which every library component writes
// its trace. Components print when their category's level (Tunables)
// is at least the level the message needs. Output goes to the calling
// thread's QxDebugConfig when one is installed, else to standard output.
#pragma once

#include <cstdarg>

class StrBuf;

class DebugTrace
{
public:
    static void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void VPrintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

    // Sets buf to "<local time with nanoseconds> pid <thread id>: ".
    static void Prefix(StrBuf& buf);
    // Prints that prefix.
    static void PrintPrefix();
};
