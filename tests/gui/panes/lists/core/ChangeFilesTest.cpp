// The submitted pane's reading of a short describe and the sync
// arguments it makes from it.
#include "QxChangeFiles.h"

#include <gtest/gtest.h>

using namespace QxChangeFiles;

namespace
{
// The description holds a path with a revision, which must not be taken for an affected file.
// Every case starts with it, and the one without a heading expects no files at all.
const std::wstring kHeader = L"Change 12 by alice@ws on 2026/01/02 10:00:00\r\n\r\n"
                             L"\tA path //not/a/file#3 in the description.\r\n\r\n";
}

TEST(ChangeFiles, ParsesTheAffectedFilesAndTheirRevisions)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        bool ok;
        std::vector<std::pair<std::wstring, int>> files;
    } cases[] = {
        {"two files, CR LF",
         kHeader + L"Affected files ...\r\n\r\n... //projects/tool/tool.py#2 edit\r\n"
                   L"... //depot/new file.c#1 add\r\n",
         true,
         {{L"//projects/tool/tool.py", 2}, {L"//depot/new file.c", 1}}},
        {"line feeds only",
         kHeader + L"Affected files ...\n\n... //a/b#15 edit\n",
         true,
         {{L"//a/b", 15}}},
        {"no files heading", kHeader, true, {}},
        {"a path without its revision",
         kHeader + L"Affected files ...\r\n\r\n... //a/b#4 edit\r\n... //a/c edit\r\n",
         false,
         {{L"//a/b", 4}}},
    };
    // The files are compared even when Parse fails: in the last case //a/b#4 is kept although the
    // next line has no revision.
    for (const Case& c : cases)
    {
        std::vector<File> files;
        EXPECT_EQ(Parse(c.text, files), c.ok) << c.name;
        std::vector<std::pair<std::wstring, int>> got;
        for (const File& f : files)
            got.emplace_back(f.path, f.revision);
        EXPECT_EQ(got, c.files) << c.name;
    }
}

TEST(ChangeFiles, RollsAnAddedFileToNoneAndALaterOneToTheRevisionBefore)
{
    // An edited file goes to the revision before, 5 to #4. Revision 1 has none before it, and 0 is
    // treated the same, so both give #none.
    EXPECT_EQ(RollbackArgs({{L"//a/added", 1}, {L"//a/edited", 5}, {L"//a/odd", 0}}),
              (std::vector<std::wstring>{L"//a/added#none", L"//a/edited#4", L"//a/odd#none"}));
}

TEST(ChangeFiles, SyncArgumentsByScopeAndLevel)
{
    // Scope 0 gives @42 at both levels. Scope 1 names only the change itself: as a range from 42
    // to 42 at level 16, and in the shorter @= form from 17.
    struct Case
    {
        int scope;
        int level;
        std::wstring arg;
    } cases[] = {{0, 16, L"@42"}, {0, 25, L"@42"}, {1, 16, L"@42,42"}, {1, 17, L"@=42"}};
    for (const Case& c : cases)
        EXPECT_EQ(SyncArg(c.scope, 42, c.level), c.arg) << c.scope << " at " << c.level;
}
