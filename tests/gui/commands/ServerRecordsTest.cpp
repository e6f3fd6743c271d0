// The server object records and the word splitter of their line parsers.
#include "DepotFixture.h"

#include "CQxBranch.h"
#include "CQxChange.h"
#include "CQxClient.h"
#include "CQxFix.h"
#include "CQxJob.h"
#include "CQxLabel.h"
#include "CQxObject.h"
#include "CQxUser.h"
#include "CWordTokenizer.h"
#include "StrBufDict.h"

namespace
{
// Feeds server text and tagged records to the record classes and checks the fields they fill,
// including input they must refuse. A line is accepted or refused as a whole, while a tagged
// record with missing or bad values is still accepted with those fields empty. Change and job
// records also read the program's state: the server level and a description setting alter their
// text, and the current user and workspace decide whether a change is the own one. Tests therefore
// set the state just before the step that depends on it.
class ServerRecords : public BobAtWsFixture
{
};

// The order of these codes is the order of the job's values, whatever the order in the line: the
// date stands second in a job line but fourth in m_Values.
const std::vector<int> kJobCodes = {CQxJob::kCodeName, CQxJob::kCodeStatus, CQxJob::kCodeUser,
                                    CQxJob::kCodeDate, CQxJob::kCodeDescription};
} // namespace

TEST(WordTokenizer, Tokens)
{
    CWordTokenizer words;
    words.SetText(L"  \"a quoted\"glued word\t<mail@x y> end");
    // With the first flag a quoted run may contain blanks. The quotes stay in the token, and text
    // glued to the closing quote belongs to it up to the next blank.
    EXPECT_EQ(words.GetNextToken(true), L"\"a quoted\"glued");
    EXPECT_EQ(words.GetNextToken(true), L"word");
    // The second flag does the same for angle brackets, so the blank in the address does not split
    // it.
    EXPECT_EQ(words.GetNextToken(false, true), L"<mail@x y>");
    // The rest starts with the blank that ended the last token, and taking it uses up the text.
    EXPECT_EQ(words.GetRest(), L" end");
    EXPECT_EQ(words.GetNextToken(), L"");

    words.SetText(L"\"unquoted \"start");
    // Without the flag a quote is an ordinary character, so the token ends at the blank inside the
    // quotes.
    EXPECT_EQ(words.GetNextToken(), L"\"unquoted");

    // A word that is too long is split, not cut off: the first token has kMaxToken characters and
    // the second has the remainder. The check holds only while kMaxToken is at least 1500 and
    // below 3000, as otherwise two tokens would not do.
    words.SetText(std::wstring(3000, L'x') + L" next");
    EXPECT_EQ(words.GetNextToken().size(), CWordTokenizer::kMaxToken);
    EXPECT_EQ(words.GetNextToken().size(), 3000 - CWordTokenizer::kMaxToken);
    EXPECT_EQ(words.GetNextToken(), L"next");
    words.Clear();
    EXPECT_FALSE(words.HasText());
    EXPECT_EQ(words.GetNextToken(), L"");
}

TEST_F(ServerRecords, BranchLabelAndClientLines)
{
    CQxBranch branch;
    // The blank before the closing quote belongs to the line format and is dropped from the
    // description.
    EXPECT_TRUE(branch.SetFromLine(L"Branch rel-1 2024/01/02 'Release branch. '"));
    EXPECT_EQ(branch.m_Name, L"rel-1");
    EXPECT_EQ(branch.m_UpdateDate, L"2024/01/02");
    EXPECT_EQ(branch.m_Description, L"Release branch.");
    EXPECT_TRUE(branch.m_Filled);
    CQxBranch undated;
    // The third word must be a date; otherwise the line is refused and the record stays unfilled.
    EXPECT_FALSE(undated.SetFromLine(L"Branch rel-1 yesterday 'x '"));
    EXPECT_FALSE(undated.m_Filled);

    CQxLabel label;
    // The apostrophe in "it's" must not end the description; only the last quote does.
    EXPECT_TRUE(label.SetFromLine(L"Label v1.0 2023/11/14 'First release, it's out. '"));
    EXPECT_EQ(label.m_Name, L"v1.0");
    EXPECT_EQ(label.m_Description, L"First release, it's out.");

    // A root may contain blanks, so it runs up to the quote that opens the description, or to the
    // end of the line. Two blanks in a row come out as one. The doubled quote in "Bob''s" is kept
    // as it stands. The last two lines are refused, one for "at" in place of "root" and one for
    // "soon" in place of a date.
    struct Row
    {
        std::wstring line;
        bool accepted;
        std::wstring root, description;
    } rows[] = {
        {L"Client ws 2024/01/02 root /home/bob/my work/ws 'Bob''s workspace. '", true,
         L"/home/bob/my work/ws", L"Bob''s workspace."},
        {L"Client ws 2024/01/02 root /home/bob/two  blanks", true, L"/home/bob/two blanks", L""},
        {L"Client ws 2024/01/02 at /home/bob 'x '", false, L"", L""},
        {L"Client ws soon root /home/bob 'x '", false, L"", L""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Utf8FromWide(row.line));
        CQxClient client;
        EXPECT_EQ(client.SetFromLine(row.line), row.accepted);
        EXPECT_EQ(client.m_Filled, row.accepted);
        // A refused line must leave the fields empty, not half filled.
        EXPECT_EQ(client.m_Root, row.root);
        EXPECT_EQ(client.m_Description, row.description);
    }
}

TEST_F(ServerRecords, TaggedRecordsAndValues)
{
    // The date is written in local time, so the zone is fixed to make 1700000000 come out as
    // 2023/11/14 22:13:20 on any machine. tzset makes the C library take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    StrBufDict record;
    record.Put("client", "ws");
    record.Put("Owner", "bob");
    record.Put("Host", "box");
    record.Put("Update", "1700000000");
    record.Put("Root", "/home/bob/ws");
    record.Put("Description", "Mine.\n\n");
    CQxClient client;
    EXPECT_TRUE(client.SetFromTagged(&record));
    EXPECT_EQ(client.m_UpdateDate, L"2023/11/14 22:13:20");
    EXPECT_EQ(client.m_Description, L"Mine.");
    EXPECT_EQ(client.m_Root, L"/home/bob/ws");
    // Puts the process back on its default zone for the tests that follow.
    unsetenv("TZ");
    tzset();

    StrBufDict bad;
    bad.Put("label", "v1");
    // An unreadable date does not refuse the record; only the date stays empty, like the owner
    // that was not sent.
    bad.Put("Update", "not a date");
    CQxLabel label;
    EXPECT_TRUE(label.SetFromTagged(&bad));
    EXPECT_EQ(label.m_Name, L"v1");
    EXPECT_EQ(label.m_UpdateDate, L"");
    EXPECT_EQ(label.m_Owner, L"");

    StrBufDict jobRecord;
    jobRecord.Put("Job", "job1");
    jobRecord.Put("Status", "open");
    CQxJob job;
    // Each field name keeps its place even without a value: "User" is missing from the record and
    // the last name is empty, so both give empty texts. Code 102 is the status and stands at index
    // 1; no date code is in the list, hence -1.
    EXPECT_TRUE(
        job.SetFromTagged(&jobRecord, {L"Job", L"Status", L"User", L""}, {101, 102, 103, 105}));
    EXPECT_EQ(job.m_Values, (std::vector<std::wstring>{L"job1", L"open", L"", L""}));
    EXPECT_EQ(job.m_StatusIndex, 1);
    EXPECT_EQ(job.m_DateIndex, -1);
    EXPECT_TRUE(job.m_FilledFromServer);
    CQxJob shortCodes;
    // Names and codes belong together by position, so two names with one code are refused.
    EXPECT_FALSE(shortCodes.SetFromTagged(&jobRecord, {L"Job", L"Status"}, {101}));

    CQxObject object;
    object.AddField(L"a");
    EXPECT_TRUE(object.m_Filled && object.m_FilledFromServer);
}

TEST_F(ServerRecords, ChangeLinesAndTheirPaneText)
{
    CQxChange own;
    // A bare line feed in the description becomes a carriage return and line feed, and the blank
    // before the closing quote stays, unlike in branch and label lines.
    ASSERT_TRUE(own.SetFromLine(
        L"Change 12 on 2024/01/02 10:11:12 by bob@ws *pending* 'Fix the\nparser. '"));
    EXPECT_EQ(own.m_ChangeNumber, 12);
    EXPECT_EQ(own.m_Date, L"2024/01/02 10:11:12");
    EXPECT_TRUE(own.m_Pending);
    EXPECT_TRUE(own.m_Mine);
    EXPECT_EQ(own.m_Description, L"Fix the\r\nparser. ");
    // The own change is shown without user and workspace; the other change below shows them.
    EXPECT_EQ(own.GetFormattedChange(false, false), L"Change 12");
    EXPECT_EQ(own.GetFormattedChange(true, false), L"Change 12 - Fix the\r\nparser. ");

    CQxChange other;
    ASSERT_TRUE(other.SetFromLine(
        L"Change 7 on 2024/01/02 by ann@elsewhere 'A description that is longer than "
        L"thirty-one characters'"));
    EXPECT_EQ(other.m_Date, L"2024/01/02");
    EXPECT_FALSE(other.m_Pending);
    EXPECT_FALSE(other.m_Mine);
    // The first argument adds the description and the second puts the user before the change
    // number.
    EXPECT_EQ(other.GetFormattedChange(false, false), L"Change 7 - ann@elsewhere");
    EXPECT_EQ(other.GetFormattedChange(false, true), L"ann@elsewhere - Change 7");
    // The description is cut after 31 characters, here within "than", and three dots are added.
    // The own description above is shorter and stays whole.
    EXPECT_EQ(other.GetFormattedChange(true, false),
              L"Change 7 - ann@elsewhere - A description that is longer th...");
    EXPECT_EQ(other.GetFormattedChange(true, true),
              L"ann@elsewhere - Change 7 - A description that is longer th...");

    // A wider pane on a newer server: line ends flattened.
    app.m_ServerState.m_ServerLevel = 40;
    app.m_Settings.SetUseLongChglistDesc(40);
    // The line end becomes a single blank, so the text fits on one line. The record itself is
    // unchanged; the settings are read when the text is made.
    EXPECT_EQ(own.GetFormattedChange(true, false), L"Change 12 - Fix the parser. ");
}

TEST_F(ServerRecords, JobLines)
{
    CQxJob job;
    // The line gives name, date, user and status in this order, and each lands in the place its
    // code has in kJobCodes. The stars around the status are removed.
    ASSERT_TRUE(
        job.SetFromLine(L"job7 on 2024/01/02 by ann *suspended* 'Make it faster.'", kJobCodes));
    EXPECT_EQ(job.m_Values, (std::vector<std::wstring>{L"job7", L"suspended", L"ann", L"2024/01/02",
                                                       L"Make it faster."}));
    EXPECT_EQ(job.GetFieldByCode(CQxJob::kCodeUser), L"ann");
    // The job has five values, so -1 and 5 lie just outside the valid indexes 0 to 4 and give the
    // placeholder.
    EXPECT_EQ(job.GetFieldText(-1), L"???");
    EXPECT_EQ(job.GetFieldText(5), L"???");
    job.SetStatus(CQxJob::kClosed);
    EXPECT_EQ(job.GetFieldText(job.m_StatusIndex), L"closed");

    CQxJob badDate;
    EXPECT_FALSE(badDate.SetFromLine(L"job7 on yesterday by ann", kJobCodes));

    // Without a date field the word after the name is checked for "by";
    // an unusual status keeps its stars on an old server.
    app.m_ServerState.m_ServerLevel = 3;
    CQxJob noDate;
    // The values follow the code list given here, so the user comes before the status.
    ASSERT_TRUE(noDate.SetFromLine(L"job8 by cy *review* 'Look.'", {101, 103, 102, 105}));
    EXPECT_EQ(noDate.m_Values, (std::vector<std::wstring>{L"job8", L"cy", L"*review*", L"Look."}));
    app.m_ServerState.m_ServerLevel = 40;
    CQxJob newer;
    ASSERT_TRUE(newer.SetFromLine(L"job8 by cy *review* 'Look.'", {101, 103, 102, 105}));
    EXPECT_EQ(newer.GetFieldByCode(CQxJob::kCodeStatus), L"review");

    CQxJob converted;
    converted.Copy(job);
    // Values move by field name from the old layout to the new one. "Job" and "Status" are found
    // and keep their codes, "Extra" is new and gets an empty value with code 0, and the fields
    // without a place in the new layout are dropped. The status index moves from 1 to 2.
    converted.ConvertToNewSpec(kJobCodes, {L"Job", L"Extra", L"Status"},
                               {L"Job", L"Status", L"User", L"Date", L"Description"});
    EXPECT_EQ(converted.m_Values, (std::vector<std::wstring>{L"job7", L"", L"closed"}));
    EXPECT_EQ(converted.m_Codes, (std::vector<int>{101, 0, 102}));
    EXPECT_EQ(converted.m_StatusIndex, 2);
    EXPECT_FALSE(converted.m_FilledFromValues);
}

TEST_F(ServerRecords, UserAndFixLines)
{
    // The four refused lines each break one part of the format: no access date, no user name, an
    // address without angle brackets, and a full name without parentheses. Their empty columns
    // state that nothing of a refused line is kept.
    struct Row
    {
        std::wstring line;
        bool accepted;
        std::wstring email, fullName, date;
    } rows[] = {
        {L"ann <ann@example.com> (Ann Q. Example) accessed 2024/01/02", true, L"ann@example.com",
         L"Ann Q. Example", L"2024/01/02"},
        {L"bob <bob@x> (Bob) accessed 2024/01/03", true, L"bob@x", L"Bob", L"2024/01/03"},
        {L"bob <bob@x> (Bob)", false, L"", L"", L""},
        {L"<bob@x> (Bob) accessed 2024/01/03", false, L"", L"", L""},
        {L"bob bob@x (Bob) accessed 2024/01/03", false, L"", L"", L""},
        {L"bob <bob@x> Bob accessed 2024/01/03", false, L"", L"", L""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Utf8FromWide(row.line));
        CQxUser user;
        EXPECT_EQ(user.ParseLine(row.line), row.accepted);
        EXPECT_EQ(user.m_Email, row.email);
        EXPECT_EQ(user.m_FullName, row.fullName);
        EXPECT_EQ(user.m_AccessDate, row.date);
    }

    CQxFix fix;
    // The user is kept together with the workspace, and the date is checked: the same line with
    // "someday" is refused below.
    ASSERT_TRUE(fix.SetFromFixesLine(L"job7 fixed by change 12 on 2024/01/02 by bob@ws (closed)"));
    EXPECT_EQ(fix.m_JobName, L"job7");
    EXPECT_EQ(fix.m_ChangeNumber, 12);
    EXPECT_EQ(fix.m_Date, L"2024/01/02");
    EXPECT_EQ(fix.m_User, L"bob@ws");
    EXPECT_FALSE(
        CQxFix().SetFromFixesLine(L"job7 fixed by change 12 on someday by bob@ws (closed)"));
    CQxFix added, deleted;
    // The number is followed by the full stop of the sentence, which must not spoil it.
    ASSERT_TRUE(added.SetFromAddedFix(L"job7 fixed by change 13."));
    EXPECT_EQ(added.m_ChangeNumber, 13);
    // In this message the job name is the third word, not the first, so it has its own parser.
    ASSERT_TRUE(deleted.SetFromDeletedFix(L"Deleted fix job9 by change 14."));
    EXPECT_EQ(deleted.m_JobName, L"job9");
    EXPECT_EQ(deleted.m_ChangeNumber, 14);
}
