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
