// The file state record: filled from tagged fstat records and opened
// lines, its setters' side effects and its pane texts.
#include "DepotFixture.h"

#include "CQxFileStats.h"
#include "StrBufDict.h"

namespace
{
// Checks how a file state record takes its fields from tagged fstat variables and from the text
// lines of opened files, how its setters adjust related fields, and which texts and icon flags
// come out of it. The first two tests are tables: each row is fed to a fresh record, its
// acceptance is compared, and an optional check then reads the fields. The setter and pane tests
// instead walk one record through successive states, so the order of their statements matters. The
// expected values rest on the current user being bob in client ws.
class FileStats : public BobAtWsFixture
{
};

using Vars = std::vector<std::pair<const char*, const char*>>;

// Puts the pairs into a dictionary that lives only for this call and passes on whether the record
// accepted them. Callers read the record after the dictionary is gone.
bool FromVars(CQxFileStats& stats, const Vars& vars)
{
    StrBufDict record;
    for (const auto& [name, value] : vars)
        record.Put(name, value);
    return stats.SetFromFstat(&record);
}
} // namespace

TEST_F(FileStats, TaggedRecords)
{
    struct Row
    {
        const char* what;
        Vars vars;
        bool accepted;
        // Null where there is nothing to look at after a refusal. The loop tests it first, because
        // calling an empty std::function throws.
        std::function<void(const CQxFileStats&)> check;
    } rows[] = {
        {"no depot file", {{"clientFile", "/ws/a"}}, false, nullptr},
        {"add without revisions has have revision 1",
         {{"depotFile", "//depot/new.c"},
          {"clientFile", "/ws/new.c"},
          {"action", "add"},
          {"type", "text"},
          {"change", "default"},
          {"actionOwner", "bob"}},
         true,
         [](const CQxFileStats& s)
         {
             // The input has neither haveRev nor headRev. The open add alone gives have revision
             // 1, while the head revision stays 0.
             EXPECT_EQ(s.m_HaveRev, 1);
             EXPECT_EQ(s.m_HeadRev, 0);
             EXPECT_EQ(s.m_MyOpenAction, CQxFileStats::kActionAdd);
             // The word "default" in place of a change number becomes 0.
             EXPECT_EQ(s.m_OpenChangeNum, 0);
             // Without headType the head type reads "unknown"; the "type" variable fills only
             // m_Type.
             EXPECT_EQ(s.m_HeadType, L"unknown");
             EXPECT_EQ(s.m_Type, L"text");
             EXPECT_EQ(s.m_ClientPath, L"/ws/new.c");
             EXPECT_FALSE(s.m_OtherUserInMyClient);
             EXPECT_EQ(s.m_OtherUsers, L"");
         }},
        {"branch without revisions too",
         {{"depotFile", "//depot/b"}, {"action", "branch"}},
         true,
         [](const CQxFileStats& s) { EXPECT_EQ(s.m_HaveRev, 1); }},
        {"two other openers, delete then edit",
         {{"depotFile", "//depot/a.txt"},
          {"headRev", "3"},
          {"haveRev", "2"},
          {"otherOpen0", "ann@w1"},
          {"otherAction0", "delete"},
          {"otherOpen1", "cy@w2"},
          {"otherAction1", "edit"},
          {"otherOpen", "2"},
          {"otherLock", ""}},
         true,
         [](const CQxFileStats& s)
         {
             // A delete outlasts the edit of the later opener, although between other actions the
             // last one wins, as the next row shows with edit followed by integrate.
             EXPECT_EQ(s.m_OtherOpenAction, CQxFileStats::kActionDelete);
             // The openers are joined with a slash in the order of their index.
             EXPECT_EQ(s.m_OtherUsers, L"ann@w1/cy@w2");
             EXPECT_EQ(s.m_OtherOpens, 2);
             // otherLock comes with an empty value, so it is the variable's presence that sets the
             // lock. The same holds for ourLock and unresolved further down.
             EXPECT_TRUE(s.m_OtherLock);
             EXPECT_FALSE(s.m_MyLock);
             EXPECT_EQ(s.m_HaveRev, 2);
             EXPECT_EQ(s.m_ClientPath, L"");
         }},
        {"the last other opener's action counts",
         {{"depotFile", "//depot/a.txt"},
          {"otherOpen0", "ann@w1"},
          {"otherAction0", "edit"},
          {"otherOpen1", "cy@w2"},
          {"otherAction1", "integrate"}},
         true,
         [](const CQxFileStats& s)
         { EXPECT_EQ(s.m_OtherOpenAction, CQxFileStats::kActionIntegrate); }},
        {"every number, lock, resolve and digest",
         {{"depotFile", "//depot/x.bin"},
          {"headRev", "7"},
          {"haveRev", "7"},
          {"change", "1234"},
          {"headChange", "99"},
          {"headTime", "1700000000"},
          {"headAction", "edit"},
          {"headType", "binary+l"},
          {"action", "edit"},
          {"ourLock", ""},
          {"unresolved", ""},
          {"digest", "ABCD"},
          {"fileSize", "4096"}},
         true,
         [](const CQxFileStats& s)
         {
             EXPECT_EQ(s.m_OpenChangeNum, 1234);
             EXPECT_EQ(s.m_HeadChange, 99);
             EXPECT_EQ(s.m_HeadTime, 1700000000);
             EXPECT_EQ(s.m_HeadAction, CQxFileStats::kActionEdit);
             EXPECT_TRUE(s.m_MyLock);
             EXPECT_TRUE(s.m_Unresolved);
             EXPECT_EQ(s.m_Digest, L"ABCD");
             EXPECT_EQ(s.m_FileSize, 4096);
             // Needs both facts of this row: an open action of one's own and the +l modifier on
             // the type.
             EXPECT_TRUE(s.IsOpenedExclusiveByMe());
         }},
        {"an action word that names none changes nothing",
         {{"depotFile", "//depot/y"}, {"action", "Edit"}, {"headAction", "move/add"}},
         true,
         [](const CQxFileStats& s)
         {
             // Action words are matched with their case, so "Edit" is not "edit", and "move/add"
             // matches none either. Both fields keep their initial 0.
             EXPECT_EQ(s.m_MyOpenAction, 0);
             EXPECT_EQ(s.m_HeadAction, 0);
         }},
        {"opened here by another user",
         {{"depotFile", "//depot/z"}, {"action", "edit"}, {"actionOwner", "carol"}},
         true,
         [](const CQxFileStats& s)
         {
             // The owner carol is not the current user, yet the file is open in this client. She
             // is then listed as an other user, with the client name added to hers: "carol@ws".
             EXPECT_TRUE(s.m_OtherUserInMyClient);
             EXPECT_EQ(s.m_OtherUsers, L"carol@ws");
             EXPECT_EQ(s.m_ActionOwner, L"carol");
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        CQxFileStats stats;
        EXPECT_EQ(FromVars(stats, row.vars), row.accepted);
        if (row.check) row.check(stats);
    }
}

// An accepted line reads path#revision - action, then "default change" or "change N", the type in
// parentheses, and optionally "by user@client" and "*locked*". The refused rows are an empty line,
// one without the #revision and one without the dash.
TEST_F(FileStats, OpenedLines)
{
    struct Row
    {
        std::wstring line;
        bool accepted;
        std::function<void(const CQxFileStats&)> check;
    } rows[] = {
        {L"", false, nullptr},
        {L"//depot/a.txt - edit default change (text)", false, nullptr},
        {L"//depot/a.txt#3 edit default change (text)", false, nullptr},
        {L"//depot/a.txt#3 - edit change 1234 (text) by ann@other *locked*", true,
         [](const CQxFileStats& s)
         {
             EXPECT_EQ(s.m_DepotPath, L"//depot/a.txt");
             // The line names ann@other, so its action and lock go to the fields for others,
             // counted as one opener, and the own open action stays 0.
             EXPECT_EQ(s.m_OtherOpens, 1);
             EXPECT_EQ(s.m_OtherOpenAction, CQxFileStats::kActionEdit);
             EXPECT_TRUE(s.m_OtherLock);
             EXPECT_FALSE(s.m_OtherUserInMyClient);
             EXPECT_EQ(s.m_OpenChangeNum, 1234);
             EXPECT_EQ(s.m_HaveRev, 3);
             EXPECT_EQ(s.m_OtherUsers, L"ann@other");
             EXPECT_EQ(s.m_MyOpenAction, 0);
             EXPECT_EQ(s.m_Type, L"text");
             // An opened line carries a single type, and it fills the head type as well as the
             // type.
             EXPECT_EQ(s.m_HeadType, L"text");
         }},
        {L"//depot/b.c#1 - add default change (text+x) by carol@ws", true,
         [](const CQxFileStats& s)
         {
             // Same client but another user: still filed under the others' fields, with this flag
             // set in addition.
             EXPECT_TRUE(s.m_OtherUserInMyClient);
             EXPECT_EQ(s.m_OtherOpenAction, CQxFileStats::kActionAdd);
             EXPECT_FALSE(s.m_OtherLock);
         }},
        {L"//depot/c#2 - delete change 7 (binary) by bob@ws *locked*", true,
         [](const CQxFileStats& s)
         {
             // bob@ws is the current user in the current client, so action and lock become his own
             // and no other opener is recorded.
             EXPECT_EQ(s.m_OtherOpens, 0);
             EXPECT_EQ(s.m_OtherUsers, L"");
             EXPECT_EQ(s.m_MyOpenAction, CQxFileStats::kActionDelete);
             EXPECT_TRUE(s.m_MyLock);
             EXPECT_EQ(s.m_OpenChangeNum, 7);
         }},
        {L"//depot/d#4 - frobnicate default change (ktext)", true,
         [](const CQxFileStats& s)
         {
             // Without a "by" part the line counts as the user's own. An unfamiliar action word
             // gives kActionUnknown here, whereas a tagged record leaves the action at 0.
             EXPECT_EQ(s.m_MyOpenAction, CQxFileStats::kActionUnknown);
             EXPECT_EQ(s.m_HaveRev, 4);
             EXPECT_FALSE(s.m_MyLock);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Utf8FromWide(row.line));
        CQxFileStats stats;
        EXPECT_EQ(stats.SetFromOpened(row.line), row.accepted);
        if (row.check) row.check(stats);
    }
}

TEST_F(FileStats, SettersKeepTheRecordConsistent)
{
    CQxFileStats s;
    s.m_HeadRev = 3;
    // Having revision 5 with a known head of 3 raises the head to 5, so the head does not lag
    // behind the have revision. A head of 0 is left alone, as the next step shows.
    s.SetHaveRev(5);
    EXPECT_EQ(s.m_HeadRev, 5);
    s.m_HeadRev = 0;
    s.SetHaveRev(5);
    EXPECT_EQ(s.m_HeadRev, 0);

    // The count is derived from the slash-separated list: two names give 2.
    s.SetOtherUsers(L"a@w1/b@w2");
    EXPECT_EQ(s.m_OtherOpens, 2);
    s.m_OtherOpenAction = CQxFileStats::kActionEdit;
    s.m_OtherLock = 1;
    // With no other opener left, their action and lock must go too, or the record would show a
    // lock that nobody holds.
    s.SetOtherOpenCount(0);
    EXPECT_EQ(s.m_OtherOpenAction, 0);
    EXPECT_EQ(s.m_OtherLock, 0);

    s.m_MyOpenAction = CQxFileStats::kActionEdit;
    s.m_MyLock = s.m_Unresolved = 1;
    // Clearing the own action also clears the own lock and the unresolved mark, which have no
    // meaning for a file that is not open.
    s.SetOpenAction(0, false);
    EXPECT_EQ(s.m_MyLock + s.m_Unresolved, 0);

    CQxFileStats local;
    local.m_ActionOwner = L"kept";
    // Copy leaves the target's own action owner in place.
    local.Copy(s);
    EXPECT_EQ(local.m_ActionOwner, L"kept");
    EXPECT_TRUE(local.CreateLocal(L"/ws/dir/f.c", L"//depot/dir/f.c"));
    EXPECT_TRUE(local.m_NotInDepot);
    // The directory parts keep their trailing slash, so directory plus file name gives back the
    // full path.
    EXPECT_EQ(local.GetClientDir(), L"/ws/dir/");
    EXPECT_EQ(local.GetClientFilename(), L"f.c");
    EXPECT_EQ(local.GetDepotDir(), L"//depot/dir/");
    EXPECT_EQ(local.GetDepotFilename(), L"f.c");

    CQxFileStats types;
    types.m_MyOpenAction = CQxFileStats::kActionEdit;
    types.SetHeadType(L"binary+l");
    EXPECT_TRUE(types.IsOpenedExclusiveByMe());
    EXPECT_FALSE(types.IsOpenedExclusiveByOther());
    // The leading l of "ltext" is not the +l modifier, so the file is not exclusive, but it still
    // counts as text.
    types.SetHeadType(L"ltext");
    EXPECT_FALSE(types.IsOpenedExclusiveByMe());
    EXPECT_TRUE(types.IsTextFile());
    // While the head type is "unknown", the answer comes from m_Type instead: binary is not text,
    // utf16 is.
    types.SetHeadType(L"unknown");
    types.SetType(L"binary");
    EXPECT_FALSE(types.IsTextFile());
    types.SetType(L"utf16");
    EXPECT_TRUE(types.IsTextFile());
}

TEST_F(FileStats, PaneTexts)
{
    // The head time is formatted in local time. A fixed zone makes the expected strings hold on
    // any machine, and tzset makes the C library read the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    CQxFileStats s;
    EXPECT_EQ(s.GetFormattedHeadTime(), L"");
    // The head revision decides whether a time is shown at all: with 0 the text is empty, with 1
    // even a time of 0 is formatted, as the epoch.
    s.m_HeadRev = 1;
    EXPECT_EQ(s.GetFormattedHeadTime(), L"1970/01/01 00:00:00");
    s.m_HeadTime = -1700000000;
    EXPECT_EQ(s.GetFormattedHeadTime(), L"2023/11/14 22:13:20");
    // The getter changes the record: a negative time is turned positive, stored back and then
    // formatted.
    EXPECT_EQ(s.m_HeadTime, 1700000000);
    unsetenv("TZ");
    tzset();

    s.m_DepotPath = L"//depot/dir/f.c";
    s.m_ClientPath = L"/ws/dir/local.c";
    s.m_HaveRev = 2;
    s.m_HeadRev = 3;
    s.m_HeadType = L"text";
    EXPECT_EQ(s.GetFormattedFilename(true), L"f.c #2/3 <text>");
    EXPECT_EQ(s.GetFormattedFilename(false), L"f.c #2/3");
    // With this setting at 2 the name is taken from the client path, local.c, instead of the depot
    // path, f.c.
    app.m_Settings.SetShowEntireDepot(2);
    EXPECT_EQ(s.GetFormattedFilename(false), L"local.c #2/3");
    app.m_Settings.SetShowEntireDepot(0);
    s.m_HeadAction = CQxFileStats::kActionDelete;
    // For a deleted head the type appears although the argument is false, as long as a revision is
    // held. With have revision 0 the argument decides again and the note shortens to "(deleted)".
    EXPECT_EQ(s.GetFormattedFilename(false), L"f.c #2/3 <text> (deleted at head)");
    s.m_HaveRev = 0;
    EXPECT_EQ(s.GetFormattedFilename(false), L"f.c #0/3 (deleted)");
    EXPECT_EQ(s.GetFormattedFilename(true), L"f.c #0/3 <text> (deleted)");

    s.m_HaveRev = 2;
    s.m_OtherOpens = 1;
    s.m_OtherOpenAction = CQxFileStats::kActionEdit;
    // The first argument adds the type, the second the action. The user has no open action here,
    // so the other opener's edit is shown.
    EXPECT_EQ(s.GetFormattedChangeFile(true, true), L"//depot/dir/f.c#2 <text> <edit>");
    EXPECT_EQ(s.GetFormattedChangeFile(false, true), L"//depot/dir/f.c#2 <edit>");
    EXPECT_EQ(s.GetFormattedChangeFile(false, false), L"//depot/dir/f.c#2");
    // Once set, m_Type takes the place of the head type, which supplied <text> above.
    s.m_Type = L"ktext";
    EXPECT_EQ(s.GetFormattedChangeFile(true, false), L"//depot/dir/f.c#2 <ktext>");
}

// The icon flags of a record come out as those of the same facts given
// directly: an unresolved text file opened for edit and out of date.
TEST_F(FileStats, FileFactsGiveTheRecordsIconFlags)
{
    CQxFileStats stats;
    // Head 5 over have 2 makes the file out of date, and the empty "unresolved" counts by its
    // presence.
    ASSERT_TRUE(FromVars(stats, {{"depotFile", "//depot/a.c"},
                                 {"clientFile", "/ws/a.c"},
                                 {"headType", "text"},
                                 {"headRev", "5"},
                                 {"haveRev", "2"},
                                 {"action", "edit"},
                                 {"unresolved", ""}}));
    EXPECT_EQ(GetFileStateFlags(stats.GetFileFacts(), kFileFormPending), 0x2 | 0x8 | 0x1000);
    CQxFileFacts facts = stats.GetFileFacts();
    EXPECT_EQ(facts.clientPath, L"/ws/a.c");
    EXPECT_TRUE(facts.isTextFile);
}
