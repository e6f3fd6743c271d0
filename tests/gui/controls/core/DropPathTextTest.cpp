// The text a drop of depot paths leaves in a form field, as a table.
#include "CQxDropPathText.h"

#include <gtest/gtest.h>

namespace
{
// One drop: the field's kind and text, the paths dropped on it, and the text and return value
// expected.
struct Row
{
    const char* name;
    int kind;
    // Matters for client fields: //depot/main/x.c maps to //ws/depot/main/x.c when true and to
    // //ws/main/x.c when false.
    bool useDepot;
    std::wstring before;
    std::vector<std::wstring> paths;
    std::wstring after;
    // False goes with an after equal to before, so a refused drop must both report no change and
    // leave the text alone.
    bool changed;
};

TEST(DropPathText, Table)
{
    using T = CQxDropPathText;
    // Client lines pair the quoted depot path with the same path under the workspace name, here
    // ws. The first drop is set off by an empty line; a later one drops the trailing blanks and
    // starts directly below the last entry. Label and user fields take the path alone, quoted only
    // if it contains a blank. A plain field keeps just the first path, so //depot/1 and //depot/2
    // leave //depot/1.
    const Row rows[] = {
        {"client field, depot name left out",
         T::kClient,
         false,
         L"View:",
         {L"//depot/main/x.c"},
         L"View:\r\n\r\n\"//depot/main/x.c\" \"//ws/main/x.c\"\r\n",
         true},
        {"client field, depot name kept",
         T::kClient,
         true,
         L"View:",
         {L"//depot/main/x.c"},
         L"View:\r\n\r\n\"//depot/main/x.c\" \"//ws/depot/main/x.c\"\r\n",
         true},
        {"two paths on an empty client field",
         T::kClient,
         true,
         L"",
         {L"//depot/a/...", L"//depot/b c/..."},
         L"\r\n\r\n\"//depot/a/...\" \"//ws/depot/a/...\"\r\n\"//depot/b c/...\" \"//ws/depot/b "
         L"c/...\"\r\n",
         true},
        {"a later drop only starts a new line",
         T::kClient,
         true,
         L"View:\r\n\r\n\"//a/x\" \"//ws/a/x\"\r\n  ",
         {L"//depot/y"},
         L"View:\r\n\r\n\"//a/x\" \"//ws/a/x\"\r\n\"//depot/y\" \"//ws/depot/y\"\r\n",
         true},
        {"an empty folder becomes its tree",
         T::kClient,
         false,
         L"",
         {L"//depot/new <contains no files or folders>"},
         L"\r\n\r\n\"//depot/new/...\" \"//ws/new/...\"\r\n",
         true},
        {"a depot alone keeps its name",
         T::kClient,
         false,
         L"",
         {L"//depot"},
         L"\r\n\r\n\"//depot\" \"//ws/depot\"\r\n",
         true},
        {"label field quotes only paths with a blank",
         T::kLabel,
         false,
         L"Revisions:\r\n",
         {L"//depot/a.c", L"//depot/my file.c"},
         L"Revisions:\r\n\r\n//depot/a.c\r\n\"//depot/my file.c\"\r\n",
         true},
        {"user field the same",
         T::kUser,
         false,
         L"Reviews:",
         {L"//depot/x y/..."},
         L"Reviews:\r\n\r\n\"//depot/x y/...\"\r\n",
         true},
        {"plain field replaced by the first path",
         T::kPlain,
         false,
         L"old text",
         {L"//depot/1", L"//depot/2"},
         L"//depot/1",
         true},
        {"changelist field takes nothing",
         T::kChange,
         false,
         L"text",
         {L"//depot/1"},
         L"text",
         false},
        {"branch field takes nothing", T::kBranch, false, L"text", {L"//depot/1"}, L"text", false},
        {"job field takes nothing", T::kJob, false, L"text", {L"//depot/1"}, L"text", false},
        {"unknown kind takes nothing", 5, false, L"text", {L"//depot/1"}, L"text", false},
        {"no paths change nothing", T::kPlain, false, L"text", {}, L"text", false},
    };
    for (const Row& row : rows)
    {
        // Adds the row's name to a failure message, since all rows share the same two checks.
        SCOPED_TRACE(row.name);
        // Apply edits its argument in place, so each row works on a copy of its starting text.
        std::wstring text = row.before;
        EXPECT_EQ(T::Apply(text, row.kind, row.paths, L"ws", row.useDepot), row.changed);
        EXPECT_EQ(text, row.after);
    }
}
} // namespace
