// DateValue: a point in time in whole seconds since 1970 (UTC), parsed
// from the dates the server prints and users type, and shown in local
// time.
#pragma once

#include <cstdint>
#include <ctime>

class Error;
class StrBuf;

class DateValue
{
public:
    DateValue() = default;
    explicit DateValue(int64_t seconds) : seconds(seconds) {}

    // Accepts "now"; seconds since 1970 as digits alone;
    // yyyy/mm/dd or mm/dd/yyyy, optionally followed by hh:mm:ss and then
    // by a zone "-hhmm " or "hhmm " (east without a sign; a blank must
    // follow, then anything, such as the zone's name). Without a zone the
    // date is local time. Failure: "Invalid date '%date%'." with the whole
    // text, and the value 0.
    void Parse(const char* text, Error* e);

    void Set(int64_t value)
    {
        seconds = value;
        dateOnly = 0;
    }
    int64_t Value() const { return seconds; }
    // 1 when the parsed text held a date without a time of day.
    int IsDateOnly() const { return dateOnly; }

    // Local time as "yyyy/mm/dd hh:mm:ss"; "1970/01/01" for times before
    // 1970 and those without a local date. Replaces the buffer's text.
    void Format(StrBuf& buf) const;

    // The local zone's offset from UTC at this time in seconds, east
    // positive, daylight saving included; 0 when the time has no local
    // date. *isDst gets the daylight flag when given.
    int LocalOffset(int* isDst = nullptr) const;

    // Broken-down local time for Format: false for times before 1970
    // (stored times are never earlier) and those the host cannot convert.
    static bool ToLocal(int64_t seconds, tm& out);

private:
    int64_t seconds = 0;
    int dateOnly = 0;
};
