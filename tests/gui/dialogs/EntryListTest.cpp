// The menu editors' entry list: the first heading and the indent through
// adds, edits, moves and removals, the full list, and the rows shown.
#include "CQxEntryList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Entry = CQxEntryList::Entry;
using Rows = std::vector<std::wstring>;

// Renders the list as the editors show it: headings carry the " >>" suffix, and items after the
// first heading start with four spaces.
Rows Shown(const CQxEntryList& list)
{
    Rows out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.RowText(i, L" >>"));
    return out;
}

// Five entries in eight slots, leaving room for an add. The first heading is at index 1, and only
// "b" has an extra, so a test can follow it.
CQxEntryList Sample()
{
    CQxEntryList list(8);
    list.Load({{L"a", false, L""},
               {L"H1", true, L""},
               {L"b", false, L"x"},
               {L"H2", true, L""},
               {L"c", false, L""}});
    return list;
}
} // namespace

TEST(EntryList, TheFirstHeadingFollowsEveryOperation)
{
    struct Row
    {
        const char* name;
        std::function<void(CQxEntryList&)> act;
        Rows rows;
        // The index of the first heading, which decides where the indent begins, and the number of
        // headings in the list.
        int first, subMenus;
    } rows[] = {
        {"as loaded", [](CQxEntryList&) {}, {L"a", L"H1 >>", L"    b", L"H2 >>", L"    c"}, 1, 2},
        {"the first heading moved below an item un-indents it",
         [](CQxEntryList& l) { EXPECT_TRUE(l.MoveDown(1)); },
         {L"a", L"b", L"H1 >>", L"H2 >>", L"    c"},
         2,
         2},
        {"an item moved above the first heading",
         [](CQxEntryList& l) { EXPECT_TRUE(l.MoveUp(2)); },
         {L"a", L"b", L"H1 >>", L"H2 >>", L"    c"},
         2,
         2},
        {"no move past the ends",
         [](CQxEntryList& l)
         {
             // The five entries have the indexes 0 to 4. A refused move returns false and must
             // leave rows and counts as they were.
             EXPECT_FALSE(l.MoveUp(0));
             EXPECT_FALSE(l.MoveDown(4));
         },
         {L"a", L"H1 >>", L"    b", L"H2 >>", L"    c"},
         1,
         2},
        {"deleting the first heading hands the place on",
         [](CQxEntryList& l) { EXPECT_EQ(l.Remove(1), 1); },
         {L"a", L"b", L"H2 >>", L"    c"},
         2,
         1},
        {"deleting the last entry keeps the new last current",
         [](CQxEntryList& l) { EXPECT_EQ(l.Remove(4), 3); },
         {L"a", L"H1 >>", L"    b", L"H2 >>"},
         1,
         2},
        {"an item made a heading above the first",
         [](CQxEntryList& l) {
             // H0 takes over as first heading at index 0, and H1 remains a heading without an
             // indent.
             l.Replace(0, {L"H0", true, L""});
         },
         {L"H0 >>", L"H1 >>", L"    b", L"H2 >>", L"    c"},
         0,
         3},
        {"a heading made an item",
         [](CQxEntryList& l) {
             // With H1 gone, H2 at index 3 is the first heading, so "b" loses its indent while "c"
             // keeps it.
             l.Replace(1, {L"d", false, L""});
         },
         {L"a", L"d", L"b", L"H2 >>", L"    c"},
         3,
         1},
        {"an add goes last",
         [](CQxEntryList& l) {
             // Add returns the new entry's index, which is the old count. The entry is indented
             // because a heading stands above it.
             EXPECT_EQ(l.Add({L"e", false, L""}), 5);
         },
         {L"a", L"H1 >>", L"    b", L"H2 >>", L"    c", L"    e"},
         1,
         2},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // A fresh sample for each case, so no operation sees the result of an earlier one.
        CQxEntryList list = Sample();
        r.act(list);
        EXPECT_EQ(Shown(list), r.rows);
        EXPECT_EQ(list.FirstSubMenu(), r.first);
        EXPECT_EQ(list.SubMenus(), r.subMenus);
    }
}

TEST(EntryList, ExtrasMoveWithTheirEntriesAndTheListFillsUp)
{
    CQxEntryList list = Sample();
    // "b" trades places with H1 and arrives at index 1, where its extra must be found too.
    ASSERT_TRUE(list.MoveUp(2));
    EXPECT_EQ(list.At(1).extra, L"x");
    // Deleting the only heading leaves no indent.
    CQxEntryList one(4);
    one.Load({{L"H", true, L""}, {L"a", false, L""}});
    // Remove returns the index to make current. The item that was at 1 has slid into 0, so that is
    // 0.
    EXPECT_EQ(one.Remove(0), 0);
    EXPECT_EQ(Shown(one), Rows{L"a"});
    // Without a heading the list answers with its sentinel rather than an entry's index.
    EXPECT_EQ(one.FirstSubMenu(), one.Sentinel());
    // Full at the slot count; a removal makes room again.
    EXPECT_EQ(one.Add({L"b", false, L""}), 1);
    EXPECT_EQ(one.Add({L"c", false, L""}), 2);
    EXPECT_EQ(one.Add({L"d", false, L""}), 3);
    EXPECT_TRUE(one.Full());
    // A full list refuses the add with -1, which cannot be mistaken for an index.
    EXPECT_EQ(one.Add({L"e", false, L""}), -1);
    one.Remove(3);
    EXPECT_FALSE(one.Full());
    // The last entry of an emptied list leaves none current.
    CQxEntryList single(4);
    single.Load({{L"a", false, L""}});
    EXPECT_EQ(single.Remove(0), -1);
    EXPECT_EQ(single.Count(), 0);
}
