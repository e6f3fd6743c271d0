// Opening a folder beneath a workspace root, by openat2 and by the walk
// over components: links and files in the way are refused, a folder
// outside every root is refused, missing folders are made on request.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "WorkspaceGuard.h"

namespace
{
namespace fs = std::filesystem;

struct WalkMode
{
    explicit WalkMode(int on) { WorkspaceGuard::ForceComponentWalk(on); }
    ~WalkMode() { WorkspaceGuard::ForceComponentWalk(0); }
};
} // namespace

TEST(WorkspaceGuardTest, OpenFolderNeverThroughALink)
{
    char pattern[] = "/tmp/qxguardXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string base = pattern, ws = base + "/ws", outside = base + "/outside";
    fs::create_directories(ws + "/a/b");
    fs::create_directories(outside + "/x");
    fs::create_directory_symlink(outside, ws + "/link");
    std::ofstream(ws + "/file") << "f";
    struct Row
    {
        std::string folder;
        int create;
        bool opens;
        int err; // when it does not
    } rows[] = {
        {ws, 0, true, 0},
        {ws + "/a/b", 0, true, 0},
        {ws + "/link", 0, false, ELOOP},
        {ws + "/link/x", 0, false, ELOOP},
        {ws + "/file/x", 0, false, ENOTDIR},
        {ws + "/new/deeper", 0, false, ENOENT},
        {ws + "/new/deeper", 1, true, 0},
        {outside + "/x", 1, false, EXDEV},
    };
    for (int walk : {0, 1})
    {
        WalkMode mode(walk);
        fs::remove_all(ws + "/new");
        for (const Row& r : rows)
        {
            SCOPED_TRACE(r.folder + (walk ? " (walk)" : " (openat2)"));
            errno = 0;
            int fd = WorkspaceGuard::OpenFolder(StrPtr(r.folder.c_str()), StrPtr(ws.c_str()),
                                                StrPtr("/"), r.create);
            EXPECT_EQ(fd >= 0, r.opens);
            if (fd >= 0)
            {
                struct stat a, b;
                fstat(fd, &a);
                stat(r.folder.c_str(), &b);
                EXPECT_EQ(a.st_ino, b.st_ino);
                close(fd);
            }
            // The kernel's walk says ELOOP for a link in the way; the
            // walk by hand may find it as ENOTDIR.
            else if (r.err == ELOOP)
                EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR || errno == EXDEV) << errno;
            else
                EXPECT_EQ(errno, r.err);
        }
    }
    fs::remove_all(base);
}

// Both real forms from one walk agree with two walks of their own: a
// link in the last place kept and followed, links on the way, chains,
// dangling links, and loops (refused by both).
TEST(WorkspaceGuardTest, BothFormsInOneWalkAgreeWithTwo)
{
    char pattern[] = "/tmp/qxguardXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string base = pattern, ws = base + "/ws";
    fs::create_directories(ws + "/a/b");
    std::ofstream(ws + "/a/b/file") << "f";
    fs::create_symlink("file", ws + "/a/b/near");
    fs::create_symlink("../a/b/file", ws + "/a/up");
    fs::create_symlink(base, ws + "/out");
    fs::create_directory_symlink(ws + "/a", ws + "/dir");
    fs::create_symlink("near", ws + "/a/b/chain");
    fs::create_symlink("gone", ws + "/a/b/dangling");
    fs::create_symlink("loop2", ws + "/loop1");
    fs::create_symlink("loop1", ws + "/loop2");
    for (const char* rel :
         {"a/b/file", "a/b/near", "a/up", "out", "dir/b/file", "dir/b/near", "a/b/chain",
          "a/b/dangling", "a/b/missing/deeper", "loop1", "loop1/x", "dir/../a/b"})
    {
        SCOPED_TRACE(rel);
        StrBuf itself, followed, one, two;
        int ok1 = WorkspaceGuard::Resolve(StrPtr(rel), StrPtr(ws.c_str()), 0, one);
        int ok2 = WorkspaceGuard::Resolve(StrPtr(rel), StrPtr(ws.c_str()), 1, two);
        int both = WorkspaceGuard::ResolveBoth(StrPtr(rel), StrPtr(ws.c_str()), itself, followed);
        EXPECT_EQ(both, ok1 && ok2);
        if (!both) continue;
        EXPECT_STREQ(itself.Text(), one.Text());
        EXPECT_STREQ(followed.Text(), two.Text());
    }
    fs::remove_all(base);
}

// Paths already in normal form come back as they are; every other form
// is taken apart (the two ways must agree).
TEST(WorkspaceGuardTest, NormalizeTakesEveryFormApart)
{
    struct Row
    {
        const char* path;
        const char* normal;
    } rows[] = {
        {"/a/b", "/a/b"},
        {"/a/.b/..c/b.", "/a/.b/..c/b."},
        {"/a//b", "/a/b"},
        {"/a/./b", "/a/b"},
        {"/a/../b", "/b"},
        {"/a/b/", "/a/b"},
        {"/a/b/.", "/a/b"},
        {"/a/b/..", "/a"},
        {"/..", "/"},
        {"/", "/"},
        {"//", "/"},
        {"rel/x", "/base/rel/x"},
        {"./x/../y", "/base/y"},
        {"", "/base"},
    };
    for (const Row& r : rows)
    {
        StrBuf out;
        WorkspaceGuard::Normalize(StrPtr(r.path), StrPtr("/base"), out);
        EXPECT_STREQ(out.Text(), r.normal) << r.path;
    }
}
