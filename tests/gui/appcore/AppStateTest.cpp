// The application state's rules for the client root and the submit
// options, and the text services the command layer uses.
#include <gtest/gtest.h>

#include "CQxAppState.h"
#include "QxAppServices.h"

TEST(AppState, ClientRootIsNormalised)
{
    // A false result does not mean that the root was left alone: "x" is refused and still stored,
    // and "" and "/" both end as "/". Enclosing quotes and trailing slashes are removed first.
    struct Row
    {
        std::wstring given, reported, root;
        bool ok;
    } rows[] = {
        {L"/home/bob/ws", L"", L"/home/bob/ws", true},
        {L"\"/home/bob/ws/\"", L"", L"/home/bob/ws", true},
        {L"/home/bob/ws//", L"", L"/home/bob/ws", true},
        {L"", L"", L"/", false},
        {L"/", L"", L"/", false},
        {L"x", L"", L"x", false},
        {L"/a/first\n/b/second", L"/b/second", L"/b/second", true},
        {L"/a/first\r\n/b/second", L"", L"/a/first", true},
    };
    for (const Row& row : rows)
    {
        CQxAppState app;
        std::wstring reported = row.reported;
        int asked = 0;
        app.SetServerRootQuery(
            [&]
            {
                ++asked;
                return reported;
            });
        EXPECT_EQ(app.SetClientRoot(row.given), row.ok) << row.given.size();
        EXPECT_EQ(app.GetClientRoot(), row.root);
        // Only a value of several lines needs the server's answer. A reported root then wins; when
        // the report is empty, the first line is taken without its carriage return.
        EXPECT_EQ(asked, row.given.find(L'\n') != std::wstring::npos ? 1 : 0);
    }
}

TEST(AppState, SubmitOptions)
{
    // The values are bits: submit 1, revert 2, both for leave, and 4 for "+reopen", so
    // "revertunchanged+reopen" gives 2 + 4 = 6.
    struct Row
    {
        const wchar_t* value;
        int options;
        bool found;
    } rows[] = {
        {L"submitunchanged", 1, true},
        {L"leaveunchanged", 3, true},
        {L"revertunchanged", 2, true},
        {L"revertunchanged+reopen", 6, true},
        {L"submitunchanged+reopen", 5, true},
        {L"reopen", 0, false},
        {L"", 0, false},
    };
    // One state serves all rows, so the 0 after "submitunchanged+reopen" shows that a failed parse
    // clears the earlier 5.
    CQxAppState app;
    for (const Row& row : rows)
    {
        EXPECT_EQ(app.ParseSubmitOptions(row.value), row.found) << row.value;
        EXPECT_EQ(app.m_SubmitOptions.load(), row.options) << row.value;
    }
}

TEST(AppServices, TextHelpers)
{
    EXPECT_EQ(FormatServerText(L"a\tb\nc\r\nd\n"), L"ab\r\nc\r\nd");
    EXPECT_EQ(FormatServerText(L""), L"");
    EXPECT_EQ(FindNoCase(L"Hello World", L"WORLD"), 6);
    // The search starts at index 5, past the "o" at 4, and so finds the one at 7.
    EXPECT_EQ(FindNoCase(L"Hello World", L"o", 5), 7);
    EXPECT_EQ(FindNoCase(L"Hello", L"x"), -1);
    EXPECT_EQ(FindNoCase(L"Hello", L"H", 9), -1);
    EXPECT_EQ(GetFileExtension(L"/a.b/file.txt"), L"txt");
    EXPECT_EQ(GetFileExtension(L"/a.b/file"), L"");
    EXPECT_EQ(GetFileExtension(L"file."), L"");
    EXPECT_EQ(LeftChars(L"abc\u00e9def", 4), L"abc\u00e9");
    EXPECT_EQ(LeftChars(L"ab", 5), L"ab");
    EXPECT_EQ(LeftChars(L"ab", -1), L"");

    std::wstring form =
        L"Client:\tws1\n\nRoot:\t /home/ws \n\nDescription:\n\tline one\n\tline two\n\n"
        L"View:\n\t//depot/... //ws1/...\n";
    EXPECT_EQ(GetSpecFieldValue(L"Client", form), L"ws1");
    EXPECT_EQ(GetSpecFieldValue(L"Root", form), L"/home/ws");
    // Only the outer white space goes; the tab that begins the second line stays in the value.
    EXPECT_EQ(GetSpecFieldValue(L"Description", form), L"line one\n\tline two");
    EXPECT_EQ(GetSpecFieldValue(L"Owner", form), L"");
}

TEST(AppServices, ServerCaseFollowsTheServer)
{
    CQxAppState app;
    SetAppState(&app);
    EXPECT_NE(CompareServerCase(L"ABC", L"abc"), 0);
    app.m_ServerState.m_NoCase = true;
    EXPECT_EQ(CompareServerCase(L"ABC", L"abc"), 0);
    // By character code "abc" would come after "ABD"; the order too has to ignore case once
    // m_NoCase is set.
    EXPECT_LT(CompareServerCase(L"abc", L"ABD"), 0);
    SetAppState(nullptr);
}
