/*
 * Checks the conversion between date texts and seconds since 1970, the system clock reading, and a
 * millisecond timer whose 32-bit counter wraps. Date cases come from a tab-separated file, each
 * run under its own time zone; the timer cases run on a counter set by hand. The zone and the tick
 * source both belong to the whole process, so ZoneGuard and TickGuard restore them at the end of
 * their scope, and tests that use them cannot share a process with others running in parallel
 * threads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DateValue.h"
#include "Error.h"
#include "MsecTimer.h"
#include "MsgSupp.h"
#include "PreciseTime.h"
#include "StrBuf.h"

namespace
{
// Sets TZ for one test and puts the old value back.
class ZoneGuard
{
public:
    explicit ZoneGuard(const std::string& zone)
    {
        const char* old = getenv("TZ");
        hadOld = old != nullptr;
        // Copied at once, because the pointer from getenv may become invalid when setenv changes
        // the variable. hadOld keeps an unset TZ apart from an empty one, so the destructor can
        // remove the variable again.
        if (old) saved = old;
        Set(zone.c_str());
    }
    ~ZoneGuard() { hadOld ? Set(saved.c_str()) : (unsetenv("TZ"), tzset()); }
    void Set(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    bool hadOld = false;
    std::string saved;
};

// A file that cannot be opened gives no rows, which the caller's check for more than 100 rows
// catches. Empty cells in the middle of a line are kept, but one after a final tab is dropped and
// leaves the row a cell short.
std::vector<std::vector<std::string>> ReadCases()
{
    std::ifstream in(std::string(QUORL_TEST_DATA) + "/date_cases.txt");
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t'))
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

std::string Formatted(const Error& e)
{
    StrBuf buf;
    e.Format(buf);
    return buf.Text();
}
} // namespace

// Expected values come from Python's datetime over the same tz database.
TEST(DateValue, ParseAndFormatAgainstTable)
{
    auto rows = ReadCases();
    ASSERT_GT(rows.size(), 100u);
    int parsed = 0, formatted = 0;
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r[0] + " " + r[1] + " '" + r[2] + "'");
        ZoneGuard zone(r[1]);
        // A parse row holds the kind, zone, text, expected seconds and date-only flag. A format
        // row holds the kind, zone, seconds, expected text, zone offset and daylight-saving flag.
        if (r[0] == "parse")
        {
            ASSERT_EQ(r.size(), 5u);
            DateValue d;
            Error e;
            d.Parse(r[2].c_str(), &e);
            EXPECT_FALSE(e.Test()) << Formatted(e);
            EXPECT_EQ(d.Value(), std::stoll(r[3]));
            EXPECT_EQ(d.IsDateOnly(), std::stoi(r[4]));
            ++parsed;
        }
        else
        {
            ASSERT_EQ(r[0], "format");
            ASSERT_EQ(r.size(), 6u);
            DateValue d(std::stoll(r[2]));
            // The old content shows that Format replaces the buffer and does not append to it.
            StrBuf buf("old text");
            d.Format(buf);
            EXPECT_STREQ(buf.Text(), r[3].c_str());
            int dst = -1;
            EXPECT_EQ(d.LocalOffset(&dst), std::stoi(r[4]));
            EXPECT_EQ(dst, std::stoi(r[5]));

            PreciseTime p(std::stoll(r[2]), 5000);
            p.Format(buf);
            // The nanoseconds are padded to nine digits, so 5000 prints as 000005000.
            EXPECT_EQ(std::string(buf.Text()), r[3] + " 000005000");
            ++formatted;
        }
    }
    // Both kinds of row have to occur, or half of the test could pass without running.
    EXPECT_GT(parsed, 50);
    EXPECT_GT(formatted, 30);
}

TEST(DateValue, InvalidTextsAreRefusedWithTheWholeText)
{
    ZoneGuard zone("America/Los_Angeles");
    const char* bad[] = {
        "2009/01/02 10:30:00 -0800",     // the zone needs a blank after it
        "2009/01/02 10:30:00 +0100 CET", // east is written without a sign
        "2009/01/02 10:30:00 -080 PST",
        "2009/01/02 10:30:00 -08000 PST",
        "2009/01/02x",
        "2009/01/02 10:30:00x",
        "yesterday",
        "Now",
        "99999999999999999999999", // does not fit: refused, not wrapped
        "2009/01/99999999999999999999",
        "9999999999999/01/02",
    };
    for (const char* text : bad)
    {
        SCOPED_TRACE(text);
        // The start value 42 makes it visible that a refused text resets the date to 0.
        DateValue d(42);
        Error e;
        d.Parse(text, &e);
        ASSERT_TRUE(e.Test());
        EXPECT_TRUE(e.FirstIdIs(MsgSupp::InvalidDate));
        EXPECT_EQ(e.GetSeverity(), 3);
        EXPECT_EQ(Formatted(e), std::string("Invalid date '") + text + "'.");
        EXPECT_EQ(d.Value(), 0);
        EXPECT_EQ(d.IsDateOnly(), 0);
    }
}

TEST(DateValue, SpecialForms)
{
    ZoneGuard zone("Europe/Berlin");
    Error e;
    DateValue d(42);
    d.Parse(nullptr, &e);
    EXPECT_EQ(d.Value(), 0);
    EXPECT_FALSE(e.Test());

    // A text of digits alone is taken as seconds since 1970.
    d.Parse("1234567890", &e);
    EXPECT_EQ(d.Value(), 1234567890);
    EXPECT_EQ(d.IsDateOnly(), 0);

    // The clock is read before and after, so the test still holds when a second passes during the
    // call.
    int64_t before = time(nullptr);
    d.Parse("now", &e);
    EXPECT_GE(d.Value(), before);
    EXPECT_LE(d.Value(), time(nullptr));
    EXPECT_FALSE(e.Test());

    // Times before 1970 have no local date for display.
    StrBuf buf;
    // In Berlin this moment is already 00:59:59 on 1970/01/01, yet the text carries no time of
    // day.
    DateValue(-1).Format(buf);
    EXPECT_STREQ(buf.Text(), "1970/01/01");
    PreciseTime(-1, 0).Format(buf);
    EXPECT_STREQ(buf.Text(), "1970/01/01");
}

TEST(PreciseTime, NowIsTheSystemTimeToTheMillisecond)
{
    timespec before, after;
    clock_gettime(CLOCK_REALTIME, &before);
    PreciseTime now = PreciseTime::Now();
    clock_gettime(CLOCK_REALTIME, &after);
    EXPECT_GE(now.Seconds(), before.tv_sec);
    EXPECT_LE(now.Seconds(), after.tv_sec);
    EXPECT_EQ(now.Nanos() % 1000000, 0);
    EXPECT_GE(now.Nanos(), 0);
    EXPECT_LT(now.Nanos(), 1000000000);
}

namespace
{
uint32_t fakeTicks = 0;
uint32_t FakeSource()
{
    return fakeTicks;
}

struct TickGuard
{
    // Installs the fake source and keeps the one it replaces in a single step, since SetTickSource
    // returns the previous source.
    MsecTimer::TickSource old = MsecTimer::SetTickSource(FakeSource);
    ~TickGuard() { MsecTimer::SetTickSource(old); }
};
} // namespace

// Intervals are differences modulo 2^32, so a single wrap does no harm: from 4294967000 to 500 is
// 296 + 500 = 796. An end just below the start reads as nearly a full turn, 10 to 9 giving
// 4294967295, which is why the result needs 64 bits.
TEST(MsecTimer, IntervalsAcrossTheWrap)
{
    TickGuard guard;
    struct
    {
        uint32_t start, end;
        int64_t expected;
    } cases[] = {
        {1000, 1000, 0},
        {1234, 5678, 4444},
        {999, 1001, 2},
        {4294967295u, 0, 1}, // the counter wraps to 0
        {4294967000u, 500, 796},
        {4294966999u, 4294967001u, 2}, // into the last, partial second
        {10, 9, 4294967295},           // one step short of a full wrap
        {2000000000u, 1999999999u, 4294967295},
        {0, 4294967295u, 4294967295},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.end));
        fakeTicks = c.start;
        MsecTimer t;
        t.Begin();
        fakeTicks = c.end;
        EXPECT_EQ(t.MsecSince(), c.expected);
    }
}

// The timer starts on construction, without Begin. MsecSince leaves the start alone, so the second
// reading is 296 + 300 = 596 from the beginning. Restart then makes 300 the new start, and 1300
// reads as 1000.
TEST(MsecTimer, RestartCountsFromThePreviousReading)
{
    TickGuard guard;
    fakeTicks = 4294967000u;
    MsecTimer t;
    fakeTicks = 4294967200u;
    EXPECT_EQ(t.MsecSince(), 200);
    fakeTicks = 300; // wrapped
    EXPECT_EQ(t.MsecSince(), 596);
    t.Restart();
    fakeTicks = 1300;
    EXPECT_EQ(t.MsecSince(), 1000);
    t.Restart();
    EXPECT_EQ(t.MsecSince(), 0);
}

TEST(MsecTimer, SystemSourceIsMonotonic)
{
    uint32_t a = MsecTimer::SystemTicks();
    uint32_t b = MsecTimer::Ticks();
    // The unsigned difference also catches a step backwards, which would become a huge number and
    // fail the limit.
    EXPECT_LT(uint32_t(b - a), 1000u);
    MsecTimer t;
    EXPECT_GE(t.MsecSince(), 0);
}
