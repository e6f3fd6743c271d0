/*
 * Tests when ProgressReport lets a report through and which change bits it carries. FakeClock puts
 * a settable tick in place of the real one, and Recorder stores what each DoReport was given. The
 * clock has to be constructed before the recorder, so that the timer starts on fake time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MsecTimer.h"
#include "ProgressReport.h"

namespace
{
uint32_t fakeTick = 0;
uint32_t FakeTick()
{
    return fakeTick;
}

struct FakeClock
{
    explicit FakeClock(uint32_t start)
    {
        fakeTick = start;
        saved = MsecTimer::SetTickSource(FakeTick);
    }
    ~FakeClock() { MsecTimer::SetTickSource(saved); }
    MsecTimer::TickSource saved;
};

struct Recorder : ProgressReport
{
    struct Seen
    {
        int forced, changes;
        int64_t position;
    };
    std::vector<Seen> seen;

    void DoReport(int forced) override
    {
        seen.push_back({forced, changes, position});
        // Bits pile up until a report clears them; without this each report would repeat the old
        // ones.
        changes = 0;
    }
};
} // namespace

TEST(ProgressReport, UnforcedReportsAreRateLimited)
{
    FakeClock clock(1000);
    Recorder r;
    for (int i = 0; i < 5; ++i)
    {
        fakeTick += 20;
        r.Increment(1, 0);
    }
    EXPECT_TRUE(r.seen.empty());

    r.Increment(1, 1); // forced: always through
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].position, 6);
    EXPECT_EQ(r.seen[0].changes, ProgressReport::kFirstReport | ProgressReport::kPositionChanged);

    fakeTick = 1500; // 500 ms after the start: through, and the timer restarts
    // The forced report at 1100 did not restart the timer, or 1500 would be only 400 ms on and
    // held back. Counted from 1500, 1999 is 499 ms and held back, while 2000 is 500 ms and passes.
    r.Position(10, 0);
    fakeTick = 1999;
    r.Position(11, 0);
    fakeTick = 2000;
    r.Position(12, 0);
    ASSERT_EQ(r.seen.size(), 3u);
    EXPECT_EQ(r.seen[1].position, 10);
    EXPECT_EQ(r.seen[2].position, 12);
}

TEST(ProgressReport, ChangeBits)
{
    FakeClock clock(0);
    Recorder r;
    r.Description(StrPtr("Syncing"));
    r.Units(2);
    r.Total(1 << 20);
    r.Position(0, 1); // no move: no position bit, still reported
    r.Increment(0, 1);
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.seen[0].changes, 16 | 1 | 2 | 4);
    EXPECT_EQ(r.seen[1].changes, 0);
    r.Position(5000000000LL, 1);
    EXPECT_EQ(r.seen.back().changes, ProgressReport::kPositionChanged);
    EXPECT_EQ(r.seen.back().position, 5000000000LL);
}
