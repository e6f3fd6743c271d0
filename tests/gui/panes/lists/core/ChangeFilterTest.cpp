/*
 * Checks the text that the change filter makes and reads, by calling its functions directly with
 * no window or server. A range becomes a revision suffix that depends on the server level, a typed
 * filter is split into paths, and a stored one is turned back into text.
 */
#include "QxChangeFilter.h"

#include <gtest/gtest.h>

using QxChangeFilter::Range;

TEST(ChangeFilter, RangeSuffixes)
{
    // Every value is filled in, so a case also shows that values its kinds do not use stay out:
    // range(2, 1) gives #3,#head without rel1.
    auto range = [](int from, int to)
    {
        Range r;
        r.fromKind = from;
        r.toKind = to;
        r.fromRevision = L"3";
        r.toRevision = L"7";
        r.fromValue = L"rel1";
        r.toValue = L"2026/01/02";
        return r;
    };
    Range haveToHave = range(1, 0);
    haveToHave.fromExclusive = true;
    haveToHave.toInclusive = false;
    const struct
    {
        Range r;
        int level;
        const wchar_t* suffix;
    } cases[] = {
        {range(0, 1), 19, L""}, // first revision to head: the paths as they are
        {range(0, 0), 19, L"#1,#have"},   {haveToHave, 11, L"#>have,#<have"},
        {haveToHave, 10, L"#have,#have"}, // no exclusive forms at 10 and below
        {range(2, 2), 19, L"#3,#7"},      {range(3, 3), 19, L"@rel1,@2026/01/02"},
        {range(2, 1), 19, L"#3,#head"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QxChangeFilter::BuildRangeSuffix(c.r, c.level), c.suffix)
            << c.r.fromKind << "," << c.r.toKind << " at " << c.level;
}

// A blank splits only before the next depot path: quotes keep the one in "my dir", and the comma
// in @12,@14 does not split.
TEST(ChangeFilter, TypedFiltersSplitAtEachDepotPath)
{
    const struct
    {
        const wchar_t* typed;
        std::vector<std::wstring> entries;
    } cases[] = {
        {L"\"//depot/my dir/...\" //depot/b/...", {L"//depot/my dir/...", L"//depot/b/..."}},
        {L"//depot/a/...  ", {L"//depot/a/..."}},
        {L"//depot/a/...@12,@14 //depot/b/x.c#3", {L"//depot/a/...@12,@14", L"//depot/b/x.c#3"}},
        {L"", {}},
        {L"   ", {}},
        {L"main.c", {L"main.c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QxChangeFilter::SplitTypedFilter(c.typed), c.entries) << c.typed;
}

// Tabs between entries become blanks, and those at the end are dropped.
TEST(ChangeFilter, StoredRecentFiltersAreListedWithBlanks)
{
    EXPECT_EQ(QxChangeFilter::RecentFilterText(L"//depot/a/...\t//depot/b/...\t"),
              L"//depot/a/... //depot/b/...");
    EXPECT_EQ(QxChangeFilter::RecentFilterText(L"//depot/a/...  "), L"//depot/a/...");
}
