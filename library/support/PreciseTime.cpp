/*
 * Takes the system clock, cut to whole milliseconds, and turns a stored time into local text.
 */
#include "PreciseTime.h"

#include <cstdio>
#include <ctime>

#include "DateValue.h"
#include "StrBuf.h"

PreciseTime PreciseTime::Now()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // Integer division drops what is below a millisecond: 123456789 becomes 123000000.
    return PreciseTime(ts.tv_sec, int32_t(ts.tv_nsec / 1000000 * 1000000));
}

void PreciseTime::Format(StrBuf& buf) const
{
    tm t;
    if (!DateValue::ToLocal(seconds, t))
    {
        buf.Set("1970/01/01");
        return;
    }
    char text[80];
    snprintf(text, sizeof text, "%04lld/%02d/%02d %02d:%02d:%02d %09d", t.tm_year + 1900LL,
             t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, int(nanos));
    buf.Set(text);
}
