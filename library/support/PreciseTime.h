// PreciseTime: a point in time in seconds since 1970 (UTC) and
// nanoseconds, for time stamps of debug output and network timing.
#pragma once

#include <cstdint>

class StrBuf;

class PreciseTime
{
public:
    PreciseTime() = default;
    PreciseTime(int64_t seconds, int32_t nanos) : seconds(seconds), nanos(nanos) {}

    // The system time to the millisecond.
    static PreciseTime Now();

    int64_t Seconds() const { return seconds; }
    int32_t Nanos() const { return nanos; }

    // Local time as "yyyy/mm/dd hh:mm:ss nnnnnnnnn"; "1970/01/01" for times
    // before 1970 and those without a local date. Replaces the buffer's text.
    void Format(StrBuf& buf) const;

private:
    int64_t seconds = 0;
    int32_t nanos = 0; // below one billion
};
