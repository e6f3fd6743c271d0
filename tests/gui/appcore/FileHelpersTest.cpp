// File-type suffixes, file-state flags, the local digest type and the
// depot tree's name order.
#include <gtest/gtest.h>

#include "QxFileHelpers.h"
#include "QxWideText.h"

// The rows name only the facts that matter; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

TEST(FileHelpers, TypeSuffixes)
{
    // Every output starts at 7 so that what a type leaves alone shows.
    struct Row
    {
        const wchar_t* text;
        // The expected numbers stand in the order of the checks below, where s is headOnly and l
        // is exclusive. base, storage, headOnly and unknownModifier get a value even without a
        // suffix: a path with no type gives -1, -1, 0 and 0. The others stay at 7 unless their
        // modifier occurs. +S10 sets keptRevs to 10, +S and +S0 set it to 1, yet lxtext sets
        // headOnly and leaves keptRevs alone.
        int base, storage, k, w, x, o, m, l, s, kept, unknown;
    } rows[] = {
        {L"//depot/a.c#3 <text+kx>", 0, 0, 1, 7, 1, 7, 7, 7, 0, 7, 0},
        {L"//depot/a.bin#1 <binary+S10>", 1, 0, 7, 7, 7, 7, 7, 7, 1, 10, 0},
        {L"//depot/a.bin#1 <binary+S0>", 1, 0, 7, 7, 7, 7, 7, 7, 1, 1, 0},
        {L"//depot/a.bin#1 <binary+S>", 1, 0, 7, 7, 7, 7, 7, 7, 1, 1, 0},
        {L"//depot/a#1 <text+q>", 0, 0, 7, 7, 7, 7, 7, 7, 0, 7, 1},
        {L"//depot/a#1 <text+CwmlFo>", 0, 3, 1, 1, 7, 1, 1, 1, 0, 7, 0},
        {L"//depot/a#1 <binary+D", 1, 2, 7, 7, 7, 7, 7, 7, 0, 7, 0}, // the end ends the list
        {L"//depot/a#1 <utf16+x>", 6, 0, 7, 7, 1, 7, 7, 7, 0, 7, 0},
        {L"//depot/a#1 <ktext>", 0, 0, 1, 7, 7, 7, 7, 7, 0, 7, 0},
        {L"//depot/a#1 <ubinary>", 1, 3, 7, 7, 7, 7, 7, 7, 0, 7, 0},
        {L"//depot/a#1 <kxtext>", 0, 0, 1, 7, 1, 7, 7, 7, 0, 7, 0},
        {L"//depot/a#1 <cxtext>", 0, 2, 7, 7, 1, 7, 7, 7, 0, 7, 0},
        {L"//depot/a#1 <lxtext>", 0, 0, 7, 7, 1, 7, 7, 7, 1, 7, 0},
        {L"//depot/a#1 <tempxobj>", 1, 0, 7, 1, 1, 7, 7, 7, 1, 7, 0},
        {L"//depot/a#1 <xunicode>", 5, 0, 7, 7, 1, 7, 7, 7, 0, 7, 0},
        {L"//depot/a#1 <text>", 0, 0, 7, 7, 7, 7, 7, 7, 0, 7, 0},
        {L"//depot/a#1 <odd>", 7, 0, 7, 7, 7, 7, 7, 7, 0, 7, 0}, // base left as it was
        {L"//depot/a#1", -1, -1, 7, 7, 7, 7, 7, 7, 0, 7, 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(Utf8FromWide(r.text));
        // Filled anew for each row, so no value carries over from the row before. Zeros would hide
        // the difference between a field set to 0 and one never written.
        CQxFileTypeParts p{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
        ParseFileTypeText(r.text, p);
        EXPECT_EQ(p.base, r.base);
        EXPECT_EQ(p.storage, r.storage);
        EXPECT_EQ(p.keywords, r.k);
        EXPECT_EQ(p.writable, r.w);
        EXPECT_EQ(p.executable, r.x);
        EXPECT_EQ(p.oldKeywords, r.o);
        EXPECT_EQ(p.modTime, r.m);
        EXPECT_EQ(p.exclusive, r.l);
        EXPECT_EQ(p.headOnly, r.s);
        EXPECT_EQ(p.keptRevs, r.kept);
        EXPECT_EQ(p.unknownModifier, r.unknown);
    }
}

// Each row gets exactly one of 0x1, 0x2 and 0x4, to which the action, lock and revision bits are
// added. My edit, delete and add give 0x8, 0x10 and 0x20, another user's 0x40, 0x80 and 0x100.
// Branch and import count as adds, and another user's integrate counts as an edit.
TEST(FileHelpers, StateFlags)
{
    struct Row
    {
        const char* what;
        CQxFileFacts file;
        // The form matters as much as the facts: have 6 over head 5 gives 0x1 | 0x800 in the depot
        // form but plain 0x2 in the pending form. Opening the file also turns 0x1 into 0x2. When
        // both locks are set, only mine shows, as 0x200 without 0x400.
        int form, flags;
    } rows[] = {
        {"out-of-date binary",
         {.headType = L"binary", .haveRev = 3, .headRev = 5},
         kFileFormDepot,
         0x4 | 0x1000},
        {"unresolved text opened for edit",
         {.headType = L"text",
          .haveRev = 2,
          .headRev = 5,
          .myAction = kFileActionEdit,
          .unresolved = true},
         kFileFormPending,
         0x2 | 0x8 | 0x1000},
        {"have above head",
         {.headType = L"text", .haveRev = 6, .headRev = 5},
         kFileFormDepot,
         0x1 | 0x800},
        {"have above head, opened",
         {.headType = L"text", .haveRev = 6, .headRev = 5, .myAction = kFileActionEdit},
         kFileFormDepot,
         0x2 | 0x8 | 0x800},
        {"have above head, pending form",
         {.headType = L"text", .haveRev = 6, .headRev = 5},
         kFileFormPending,
         0x2},
        {"not in the workspace", {.headType = L"symlink", .headRev = 5}, kFileFormDepot, 0x2},
        {"added here",
         {.headType = L"ktext", .haveRev = 1, .headRev = 0, .myAction = kFileActionAdd},
         kFileFormDepot,
         0x2 | 0x20 | 0x800},
        {"branched, deleted elsewhere, my lock",
         {.headType = L"binary+l",
          .haveRev = 1,
          .headRev = 2,
          .myAction = kFileActionBranch,
          .otherAction = kFileActionDelete,
          .myLock = true,
          .otherLock = true},
         kFileFormDepot,
         0x4 | 0x20 | 0x80 | 0x200 | 0x1000},
        {"other's exclusive edit",
         {.headType = L"text+l",
          .haveRev = 4,
          .headRev = 4,
          .otherAction = kFileActionIntegrate,
          .openedExclusiveByOther = true},
         kFileFormDepot,
         0x2 | 0x40 | 0x400 | 0x800},
        {"mine imported, other's add",
         {.headType = L"utf16",
          .myAction = kFileActionImport,
          .otherAction = kFileActionAdd,
          .openedExclusiveByMe = true},
         kFileFormPending,
         0x4 | 0x20 | 0x100 | 0x200},
        {"my delete",
         {.headType = L"text", .haveRev = 5, .headRev = 5, .myAction = kFileActionDelete},
         kFileFormDepot,
         0x2 | 0x10 | 0x800},
    };
    // The whole value is compared, so a bit too many fails the row just as a missing one does.
    for (const Row& r : rows)
        EXPECT_EQ(GetFileStateFlags(r.file, r.form), r.flags) << r.what;
}

TEST(FileHelpers, LocalDigestTypeFollowsTheHeadType)
{
    struct Row
    {
        const wchar_t* headType;
        // Decides the result for a symlink: the same head type gives 1 when the local file is text
        // and 6 when it is not.
        bool text;
        unsigned type;
    } rows[] = {
        {L"text", true, 1},     {L"text+x", true, 1},   {L"unicode", true, 12},
        {L"utf16", true, 14},   {L"symlink", true, 1},  {L"symlink", false, 6},
        {L"binary", false, 2},  {L"apple", false, 513}, {L"resource", false, 7},
        {L"unknown", false, 2},
    };
    for (const Row& r : rows)
    {
        CQxFileFacts f;
        f.headType = r.headType;
        f.isTextFile = r.text;
        EXPECT_EQ(LocalFileTypeOf(f), r.type) << Utf8FromWide(r.headType) << r.text;
    }
}

// By name, hyphens, apostrophes and case don't count: a-c against ab compares as ac against ab and
// comes out greater. By extension, the extension decides first, so z.c precedes a.h, and a name
// without one comes before a.c. Equal extensions fall back to the names, which puts B.C after a.c.
TEST(FileHelpers, FileNameOrder)
{
    // Only the sign of the comparison is checked, so its size may change freely.
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    struct Row
    {
        const wchar_t *a, *b;
        bool byExt;
        int order;
    } rows[] = {
        {L"a-b", L"ab", false, 0},        {L"don't", L"dont", false, 0},
        {L"README", L"readme", false, 0}, {L"a-c", L"ab", false, 1},
        {L"a-b", L"ab", true, -1}, // by extension the names stay whole
        {L"z.c", L"a.h", true, -1},       {L"B.C", L"a.c", true, 1},
        {L"x.TXT", L"x.txt", true, 0},    {L"noext", L"a.c", true, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(sign(CompareFileNames(r.a, r.b, r.byExt)), r.order)
            << Utf8FromWide(r.a) << " " << Utf8FromWide(r.b) << " " << r.byExt;
}
