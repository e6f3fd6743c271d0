// File history records: revision lines and the walk in both directions.
#include "CommandFixture.h"

#include "CHistory.h"

TEST_F(CommandFixture, RevisionLines)
{
    // Without a type or text after the user, the description is a string from the host's table.
    // Integration text is joined to the action by a semicolon after edit, but by a colon after
    // integrate. The refused lines have "chg" for "change", the two numbers swapped, a word in
    // place of the date, or nothing after the change number.
    struct Row
    {
        std::wstring line, integration;
        bool accepted;
        int rev, change;
        std::wstring action, date, user, description;
    } rows[] = {
        {L"... #3 change 12 edit on 2024/01/02 10:11:12 by bob@ws (text) 'Fix it.'", L"", true, 3,
         12, L"edit", L"2024/01/02 10:11:12", L"bob@ws", L"(text) 'Fix it.'"},
        {L"... #1 change 4 add on 2024/01/01 by ann@w1", L"", true, 1, 4, L"add", L"2024/01/01",
         L"ann@w1", host.strings[1724]},
        {L"... #2 change 9 edit on 2024/01/01 by ann@w1 (text) 'x'", L"copy from //depot/b#1", true,
         2, 9, L"edit; copy from //depot/b#1", L"2024/01/01", L"ann@w1", L"(text) 'x'"},
        {L"... #2 change 9 integrate on 2024/01/01 by ann@w1 (text) 'x'", L"merge from //depot/b#2",
         true, 2, 9, L"integrate: merge from //depot/b#2", L"2024/01/01", L"ann@w1", L"(text) 'x'"},
        {L"... #2 chg 9 edit on 2024/01/01 by ann@w1", L"", false, 0, 0, L"", L"", L"", L""},
        {L"... change 9 #2 edit on 2024/01/01 by ann@w1", L"", false, 0, 0, L"", L"", L"", L""},
        {L"... #2 change 9 edit on never", L"", false, 0, 0, L"", L"", L"", L""},
        {L"... #2 change 9   ", L"", false, 0, 0, L"", L"", L"", L""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Utf8FromWide(row.line));
        CRevision r;
        EXPECT_EQ(r.SetFromLine(L"//depot/a.txt", 2, row.line, row.integration), row.accepted);
        // A refused line is checked only for its refusal; the zeros and empty strings in those
        // rows merely fill the table and say nothing about the record's fields.
        if (!row.accepted) continue;
        EXPECT_EQ(r.m_Revision, row.rev);
        EXPECT_EQ(r.m_Change, row.change);
        EXPECT_EQ(r.m_Action, row.action);
        EXPECT_EQ(r.m_Date, row.date);
        EXPECT_EQ(r.m_User, row.user);
        EXPECT_EQ(r.m_Description, row.description);
        EXPECT_EQ(r.m_FileCounter, 2);
        EXPECT_EQ(r.m_FileName, L"//depot/a.txt");
    }
}

TEST(History, WalksOldestToNewestAndBack)
{
    CHistory history;
    // On an empty history the walk gives null even though no starting end was chosen.
    EXPECT_EQ(history.GetPrevRevision(), nullptr);
    // The filelog prints the newest first.
    for (int rev = 3; rev >= 1; --rev)
        EXPECT_TRUE(history.AddRevision(L"//depot/a.txt", 0,
                                        L"... #" + std::to_wstring(rev) + L" change " +
                                            std::to_wstring(rev * 10) +
                                            L" edit on 2024/01/02 by b@w",
                                        L""));
    // A line that cannot be read adds no record, and it must not replace the file name either,
    // which stays that of the accepted lines.
    EXPECT_FALSE(history.AddRevision(L"//depot/other", 0, L"... #9 no change word", L""));
    EXPECT_EQ(history.GetRevisionCount(), 3);
    EXPECT_EQ(history.GetFileName(), L"//depot/a.txt");

    // GetFirstRevision puts the walk at the oldest record, the one added last, and GetNextRevision
    // moves towards the newest: 1, 2, 3, then null. Both calls move a position kept in the
    // history, so their order matters and each has to be a statement of its own.
    std::vector<int> forward, backward;
    forward.push_back(history.GetFirstRevision()->m_Revision);
    forward.push_back(history.GetNextRevision()->m_Revision);
    forward.push_back(history.GetNextRevision()->m_Revision);
    EXPECT_EQ(history.GetNextRevision(), nullptr);
    // The forward walk has run off its end, and GetLastRevision starts afresh at the newest record
    // without needing a reset.
    backward.push_back(history.GetLastRevision()->m_Revision);
    backward.push_back(history.GetPrevRevision()->m_Revision);
    backward.push_back(history.GetPrevRevision()->m_Revision);
    EXPECT_EQ(history.GetPrevRevision(), nullptr);
    EXPECT_EQ(forward, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(backward, (std::vector<int>{3, 2, 1}));

    // Clearing drops the file name along with the records, and both ends then give null, so
    // callers must check the pointer before using it.
    history.Clear();
    EXPECT_EQ(history.GetRevisionCount(), 0);
    EXPECT_EQ(history.GetFileName(), L"");
    EXPECT_EQ(history.GetFirstRevision(), nullptr);
    EXPECT_EQ(history.GetLastRevision(), nullptr);
}
