// The pending tree's rules over its item texts and its drag path list,
// without a display.
#include "CPendingItemText.h"
#include "CQxDropPathBuffer.h"

#include <gtest/gtest.h>

namespace
{
// The rules take their words as an argument, so these tests need no loaded language texts. The
// second and third words differ only by the closing blank.
const CPendingItemText::Words kWords{L"Default change", L"Change", L"Change ", L"New changelist"};
}

// Zero stands for the default changelist and -1 for a text without a usable number. The flag
// decides how "bob@ws -  Default" reads: 0 with it, -1 without. 99999999999 does not fit a 32-bit
// int and has to give -1, since a wrapped value could name some other changelist.
TEST(PendingItemText, ChangeNumberReadsTheTextsTheTreeMakes)
{
    struct Row
    {
        const wchar_t* text;
        bool byUser;
        int number;
    } rows[] = {
        {L"Default change", false, 0},
        {L"Default change bob@ws 12", false, 0}, // the default text decides, whatever follows
        {L"bob@ws -  Default", true, 0},
        {L"bob@ws -  Default", false, -1},
        {L"Change 12 - Work in progress.", false, 12},
        {L"Change 7 - bob@elsewhere - Notes 3", false, 7},
        {L"bob@elsewhere - Change 7", true, 7},
        {L"Something without digits", false, -1},
        {L"Change - no number", false, -1},
        {L"Change 99999999999", false, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CPendingItemText::ChangeNumber(r.text, r.byUser, kWords), r.number) << r.text;
}

// The number is compared whole: "Change 12 deleted." does not confirm 1, nor does "Change 1
// deleted." confirm 12. Leading blanks are allowed, and a ten-digit number must not push "deleted"
// out of the place where it is looked for. Number 0 is not confirmed even by a line that names it.
TEST(PendingItemText, ADeletionIsConfirmedForItsOwnNumberWhateverItsWidth)
{
    struct Row
    {
        const wchar_t* line;
        int number;
        bool deleted;
    } rows[] = {
        {L"Change 5 deleted.", 5, true},
        {L"Change 1234567890 deleted.", 1234567890, true}, // "deleted" past position 17
        {L"  Change 12 deleted.", 12, true},
        {L"Change 12 deleted.", 1, false}, // another changelist's confirmation
        {L"Change 1 deleted.", 12, false},
        {L"Change 12 has 1 open file(s) associated with it and can't be deleted.", 12, false},
        {L"", 12, false},
        {L"Change 0 deleted.", 0, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CPendingItemText::IsChangeDeletedReply(r.line, r.number), r.deleted)
            << r.line << " / " << r.number;
}

// A file's text matches when the whole path is followed by its revision mark. "//a/b" without a
// "#" fails, and in "//a/x#y/b#1" the first "#" belongs to the path, so cutting at the first one
// would lose the file.
TEST(PendingItemText, FilesAndChangelistsAreFoundByWholeNames)
{
    struct Row
    {
        const wchar_t* text;
        const wchar_t* path;
        bool match;
    } files[] = {
        {L"//a/b#3", L"//a/b", true},         {L"//a/b#3 <text> <edit>", L"//a/b", true},
        {L"//a/bc#3", L"//a/b", false},       {L"//a/b", L"//a/b", false},
        {L"//a/x#y/b#1", L"//a/x#y/b", true},
    };
    for (const Row& r : files)
        EXPECT_EQ(CPendingItemText::IsFileOf(r.text, r.path), r.match) << r.text;
    EXPECT_EQ(CPendingItemText::DepotPath(L"//a/b#3 <text> <edit>  "), L"//a/b");
    // A text without a depot path, such as a job's, gives an empty path.
    EXPECT_EQ(CPendingItemText::DepotPath(L"job000001"), L"");

    // A number at the end of the search text must end there too.
    struct Change
    {
        const wchar_t* text;
        const wchar_t* search;
        bool match;
    } changes[] = {
        {L"Change 12 - Work", L"Change 12", true},
        {L"Change 12", L"Change 12", true},
        {L"Change 12 - Work", L"Change 1", false},
        {L"Change 1 - Work", L"Change 1", true},
        {L"Default change bob@ws", L"Default change bob@ws", true},
        {L"Change 12 - bob@ws - Desc", L"Change 12 - bob@ws", true},
        {L"Change 12 - Work", L"", false},
    };
    for (const Change& c : changes)
        EXPECT_EQ(CPendingItemText::ChangeTextMatches(c.text, c.search), c.match)
            << c.text << " / " << c.search;
}

// The calls share one list, and a later changelist lands ahead of the earlier ones, so 15 comes
// before 12. The default changelist brings "New changelist" with it, while the text ending in
// bob@ws adds nothing. Braces do not survive: the opening one in "Fix {parser}" leaves a blank,
// hence the two blanks in the result.
TEST(PendingItemText, ChangeChoicesComeInReverseTreeOrder)
{
    std::vector<std::wstring> list;
    for (const wchar_t* text :
         {L"Default change", L"Change 12 - Fix {parser}", L"Change 15", L"Change 20 - bob@ws"})
        CPendingItemText::ChangeChoices(text, kWords, list);
    EXPECT_EQ(list, (std::vector<std::wstring>{L"15", L"12 - Fix  parser", L"New changelist",
                                               L"Default change"}));
}

TEST(PendingItemText, StoredExpansionRoundTrips)
{
    // Only the number is kept, so an edited description does not lose the stored entry.
    EXPECT_EQ(CPendingItemText::ExpansionEntry(L"Change 12 - Work in progress.", kWords), L"12");
    EXPECT_EQ(CPendingItemText::ExpansionEntry(L"  Default change", kWords), L"Default change");
    // The first field is not a piece, which is why "1" and "0" alone give none. The pieces after
    // it come back with a blank in front.
    EXPECT_EQ(CPendingItemText::ExpansionPieces(L"1,12,Default change"),
              (std::vector<std::wstring>{L" 12", L" Default change"}));
    EXPECT_TRUE(CPendingItemText::ExpansionPieces(L"1").empty());
    EXPECT_TRUE(CPendingItemText::ExpansionPieces(L"0").empty());
    // With the flag set the blank after the number stays; without it the text ends at the last
    // digit. The default changelist's text is kept whole, user part included.
    EXPECT_EQ(CPendingItemText::FirstVisibleChange(L"Change 12 {x} - y", true, kWords),
              L"Change 12 ");
    EXPECT_EQ(CPendingItemText::FirstVisibleChange(L"Change 7 - bob@ws - y", false, kWords),
              L"Change 7");
    EXPECT_EQ(CPendingItemText::FirstVisibleChange(L"Default change bob@ws", false, kWords),
              L"Default change bob@ws");
}

TEST(DropPathBuffer, GrowsUntilALongPathFitsAndBuildsOncePerDrag)
{
    CQxDropPathBuffer buffer;
    const std::vector<std::wstring> paths = {std::wstring(10000, L'p'), L"/ws/a.txt"};
    size_t next = 0;
    auto source = [&](std::wstring& path)
    {
        if (next >= paths.size()) return false;
        path = paths[next++];
        return true;
    };
    // Each path counts with its own NUL: 10000 + 1 and 9 + 1 make 10011. The closing NUL is not in
    // the count but needs room, so the capacity must be greater than 10011.
    EXPECT_EQ(buffer.Build(1, source), 10001u + 10u);
    EXPECT_GT(buffer.GetCapacity(), 10011u);
    std::vector<wchar_t> copy(buffer.GetCount());
    // The copy has room for the counted part only, so the second path ends at its own NUL, at
    // index 10010.
    buffer.CopyTo(copy.data());
    EXPECT_EQ(std::wstring(copy.data(), 10000), paths[0]);
    EXPECT_EQ(copy[10000], L'\0');
    EXPECT_EQ(std::wstring(copy.data() + 10001), L"/ws/a.txt");
    EXPECT_EQ(buffer.GetData()[buffer.GetCount()], L'\0'); // the closing NUL
    // The same drag again: nothing is asked for.
    next = 0;
    // The same drag number must return the kept count; a source that is called at all fails the
    // test.
    EXPECT_EQ(buffer.Build(1,
                           [](std::wstring&) -> bool
                           {
                               ADD_FAILURE();
                               return false;
                           }),
              10011u);
    EXPECT_EQ(buffer.GetBuilds(), 1);
    // A new drag builds anew.
    EXPECT_EQ(buffer.Build(2, [](std::wstring&) { return false; }), 0u);
    // A drag without paths still counts as a build, and its 0 replaces the earlier count.
    EXPECT_EQ(buffer.GetBuilds(), 2);
}
