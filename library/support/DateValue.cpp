#include "DateValue.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "Error.h"
#include "MsgSupp.h"
#include "StrBuf.h"

namespace
{
// A run of decimal digits, skipping `sep` when it ends the run. False when
// the run does not fit a time field, so that overlong digit strings are
// refused rather than wrapped.
bool ReadNumber(const char*& p, char sep, int64_t& out)
{
    out = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        if (out > (INT64_MAX - 9) / 10) return false;
        out = out * 10 + (*p - '0');
    }
    if (*p && *p == sep) ++p;
    return true;
}

bool FitsInt(int64_t v)
{
    return v >= INT_MIN / 2 && v <= INT_MAX / 2;
}

// The zone after the time of day: optional blank, optional '-', exactly
// four digits and a blank (anything may follow). Sets *offset in seconds
// east of UTC.
bool ReadZone(const char* p, int* offset)
{
    if (*p == ' ') ++p;
    int sign = 1;
    if (*p == '-')
    {
        sign = -1;
        ++p;
    }
    for (int i = 0; i < 4; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    if (p[4] != ' ') return false;
    int hh = (p[0] - '0') * 10 + (p[1] - '0');
    int mm = (p[2] - '0') * 10 + (p[3] - '0');
    *offset = sign * (hh * 60 + mm) * 60;
    return true;
}
} // namespace

void DateValue::Parse(const char* text, Error* e)
{
    seconds = 0;
    dateOnly = 0;
    if (!text) return;

    if (!strcmp(text, "now"))
    {
        seconds = time(nullptr);
        return;
    }

    auto invalid = [&]
    {
        seconds = 0;
        dateOnly = 0;
        e->AddId(MsgSupp::InvalidDate) << text;
    };

    const char* p = text;
    int64_t n1, n2, n3;
    if (!ReadNumber(p, '/', n1)) return invalid();
    if (!*p)
    {
        seconds = n1;
        return;
    }
    if (!ReadNumber(p, '/', n2) || !ReadNumber(p, 0, n3)) return invalid();
    if (*p == ' ' || *p == ':') ++p;

    int64_t year, month, day;
    if (n3 < 32)
        year = n1, month = n2, day = n3;
    else
        month = n1, day = n2, year = n3;
    if (year > 1900) year -= 1900;

    int64_t hour = 0, min = 0, sec = 0;
    if (!*p)
        dateOnly = 1;
    else if (!ReadNumber(p, ':', hour) || !ReadNumber(p, ':', min) || !ReadNumber(p, 0, sec))
        return invalid();

    bool zoned = false;
    int zone = 0;
    if (*p)
    {
        if (!ReadZone(p, &zone)) return invalid();
        zoned = true;
    }

    for (int64_t v : {year, month, day, hour, min, sec})
        if (!FitsInt(v)) return invalid();

    tm t{};
    t.tm_year = int(year);
    t.tm_mon = int(month) - 1;
    t.tm_mday = int(day);
    t.tm_hour = int(hour);
    t.tm_min = int(min);
    t.tm_sec = int(sec);
    t.tm_isdst = -1;
    time_t local = mktime(&t);
    if (local == time_t(-1)) return invalid();

    seconds = local;
    // The wall-clock time in that zone: undo the local offset, apply the
    // zone's. A zone of 0000 means UTC, not local time.
    if (zoned) seconds = local + LocalOffset() - zone;
}

bool DateValue::ToLocal(int64_t value, tm& out)
{
    if (value < 0) return false;
    time_t t = time_t(value);
    return localtime_r(&t, &out) != nullptr;
}

void DateValue::Format(StrBuf& buf) const
{
    tm t;
    if (!ToLocal(seconds, t))
    {
        buf.Set("1970/01/01");
        return;
    }
    char text[64];
    snprintf(text, sizeof text, "%04lld/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900LL, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    buf.Set(text);
}

int DateValue::LocalOffset(int* isDst) const
{
    time_t t = time_t(seconds);
    tm local;
    if (!localtime_r(&t, &local)) return 0;
    if (isDst) *isDst = local.tm_isdst;
    return int(local.tm_gmtoff);
}
