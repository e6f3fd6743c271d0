// The depot selection written into a label form's view.
#include "QxLabelForm.h"

#include <gtest/gtest.h>

using QxLabelForm::AddViewLines;

// Unlike the client form's marker, this one is a single at-sign, as a label's view lines have one
// side. It is written only where a view already exists; a new block starts with the specs
// themselves.
TEST(LabelForm, TheSelectionJoinsTheViewAfterItsMarker)
{
    // The head has no line end of its own, so that a case can add one line end, for a form without
    // a view, or go on with the View field.
    const std::wstring head = L"Label:\trel\n\nOwner:\talice\n\nOptions:\tunlocked";
    struct Case
    {
        const char* what;
        std::wstring form;
        std::vector<std::wstring> specs;
        std::wstring want;
    } cases[] = {
        {"a view: the marker, then the specs",
         head + L"\n\nView:\n\t//depot/a/...\n",
         {L"//depot/b.c"},
         head + L"\n\nView:\n\t//depot/a/...\n\t@\n\t//depot/b.c\n"},
        {"no view: the block",
         head + L"\n",
         {L"//depot/b.c"},
         head + L"\n\nView:\n\t//depot/b.c\n"},
        {"an empty folder and a blank",
         head + L"\n",
         {L"//depot/empty/<contains no files or folders>", L"//depot/my file.c"},
         head + L"\n\nView:\n\t//depot/empty/...\n\t\"//depot/my file.c\"\n"},
        {"a field after the view keeps its lines",
         L"Label:\trel\n\nView:\n\t//depot/a/...\n\nRevision:\t@5\n",
         {L"//depot/b.c"},
         L"Label:\trel\n\nView:\n\t//depot/a/...\n\t@\n\t//depot/b.c\n\nRevision:\t@5\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddViewLines(c.form, c.specs), c.want) << c.what;
}
