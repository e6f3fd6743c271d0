/*
 * Builds a folder of real files and checks which ones the cleanup of temporary copies removes. A
 * file goes only if it was recorded, has a revision-copy name, lies in the given folder and is no
 * symbolic link. Each DeleteAll also empties the record, so the paths are added again before the
 * second call.
 */
#include "CQxTempCopies.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(CQxTempCopies, DeletesOnlyRecordedRevisionCopiesInTheFolder)
{
    char pattern[] = "/tmp/quorl-copies-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern, folder = home / "temp", outside = home / "work";
    fs::create_directories(folder);
    fs::create_directories(outside);
    auto make = [](const fs::path& p) { std::ofstream(p) << "x"; };
    make(folder / "a.c-Rev-1.c");
    make(folder / "b.c-Rev-2.c");  // another instance's copy
    make(folder / "notes.txt");    // recorded, but no revision copy
    make(outside / "c.c-Rev-3.c"); // recorded, but outside the folder
    // The link has a fitting name and place, so only its being a link keeps it.
    fs::create_symlink(outside / "c.c-Rev-3.c", folder / "link-Rev-4.c");
    fs::permissions(folder / "a.c-Rev-1.c", fs::perms::owner_read); // read-only copies go too

    CQxTempCopies copies;
    // The last path begins with the folder's name but leads out through "..", so comparing
    // prefixes alone would accept it.
    for (const fs::path& p : {folder / "a.c-Rev-1.c", folder / "notes.txt", outside / "c.c-Rev-3.c",
                              folder / "link-Rev-4.c", folder / ".." / "work" / "c.c-Rev-3.c"})
        copies.Add(p.wstring());
    EXPECT_EQ(copies.DeleteAll(L""), 0); // no folder: nothing, and forgotten
    EXPECT_TRUE(copies.Paths().empty());
    for (const fs::path& p : {folder / "a.c-Rev-1.c", folder / "notes.txt", outside / "c.c-Rev-3.c",
                              folder / "link-Rev-4.c", folder / ".." / "work" / "c.c-Rev-3.c"})
        copies.Add(p.wstring());
    EXPECT_EQ(copies.DeleteAll(folder.wstring()), 1);
    EXPECT_FALSE(fs::exists(folder / "a.c-Rev-1.c"));
    EXPECT_TRUE(fs::exists(folder / "b.c-Rev-2.c"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_TRUE(fs::exists(outside / "c.c-Rev-3.c"));
    EXPECT_TRUE(fs::is_symlink(folder / "link-Rev-4.c"));
    fs::remove_all(home);
}
