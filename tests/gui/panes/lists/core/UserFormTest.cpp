// The users pane's window-free rules: the user form's fields, the review
// additions from dropped depot specs, and the date columns' sort keys.
#include "QxListDates.h"
#include "QxUserForm.h"

#include <gtest/gtest.h>

using namespace QxUserForm;

namespace
{
const std::wstring kForm = L"# A user form.\n"
                           L"User:\talice\n\n"
                           L"Email:\talice@example.com\n\n"
                           L"FullName:\tAlice Example\n\n"
                           L"JobView:\tstatus=open\n";
} // namespace

TEST(UserForm, FieldValuesComeFromTheirOwnLines)
{
    EXPECT_EQ(FieldValue(kForm, L"Email"), L"alice@example.com");
    EXPECT_EQ(FieldValue(kForm, L"JobView"), L"status=open");
    EXPECT_EQ(FieldValue(L"User:\tbob\r\n\r\nEmail:\tb@x\r\n", L"User"), L"bob");
    // A field's name inside another value is not the field.
    EXPECT_EQ(FieldValue(L"FullName:\tUser:\tno\n", L"User"), L"");
    EXPECT_EQ(FieldValue(kForm, L"Reviews"), L"");
}

TEST(UserForm, ReviewAdditions)
{
    const std::wstring withReviews =
        kForm + L"\n\nReviews:\n\t//depot/src/...\n\t-//depot/doc/... # none\n";
    struct Case
    {
        const char* what;
        std::wstring form;
        std::vector<std::wstring> additions;
        std::wstring added; // what follows the form
    } cases[] = {
        {"a form without reviews gets the block",
         kForm,
         {L"//depot/a/..."},
         L"\n\nReviews:\n\t//depot/a/...\n"},
        {"an existing block gets a comment line first",
         withReviews,
         {L"//depot/b/..."},
         L"\t#\n\t//depot/b/...\n"},
        {"a spec the list holds is not added again, nor a second copy",
         withReviews,
         {L"//depot/src/...", L"//depot/c/...", L"//depot/c/..."},
         L"\t#\n\t//depot/c/...\n"},
        // Only the Reviews lines count: the same text in an exclusion line
        // or in another field adds the spec all the same.
        {"a spec found elsewhere in the form is added",
         withReviews + L"",
         {L"//depot/doc/..."},
         L"\t#\n\t//depot/doc/...\n"},
        {"a spec with a blank is quoted",
         kForm,
         {L"//depot/my dir/..."},
         L"\n\nReviews:\n\t\"//depot/my dir/...\"\n"},
        {"an empty folder becomes its path with /...",
         kForm,
         {L"//depot/empty <contains no files or folders>"},
         L"\n\nReviews:\n\t//depot/empty/...\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddReviews(c.form, c.additions), c.form + c.added) << c.what;
    // A spec in the description only is still added.
    const std::wstring described = L"User:\talice\n\nFullName:\t//depot/x/...\n";
    EXPECT_EQ(AddReviews(described, {L"//depot/x/..."}),
              described + L"\n\nReviews:\n\t//depot/x/...\n");
}

TEST(ListDates, MonthDayYearSortsByYear)
{
    struct Case
    {
        std::wstring a, b;
        bool aFirst;
    } cases[] = {
        {L"12/31/2022", L"01/01/2023", true},
        {L"06/15/2023", L"06/14/2023", false},
        {L"2022/12/31", L"2023/01/01", true},
        // A text of another shape beside a date is left whole.
        {L"12/31/2022", L"", false},
    };
    for (const Case& c : cases)
    {
        std::wstring a = c.a, b = c.b;
        QxListDates::MakeDateSortKeys(a, b);
        EXPECT_EQ(a < b, c.aFirst) << std::string(c.a.begin(), c.a.end());
    }
    std::wstring a = L"02/03/2024", b = L"x";
    QxListDates::MakeDateSortKeys(a, b);
    EXPECT_EQ(a, L"20240203");
    EXPECT_EQ(b, L"x");
}
