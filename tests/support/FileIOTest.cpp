/*
 * Runs file objects against real files in a scratch directory and checks the outcome with plain
 * system calls and freshly made objects. It covers status bits, permissions, times, links,
 * directories, locks, renames and temporary names. Tests get most of their objects from the
 * fixture's Named, usually a new one per step, so that little state carries over between steps.
 * One Error is often passed through several calls, so it has to be cleared, or a new one used,
 * before a later check can mean anything. Tunables changed by a test are reset in TearDown, and a
 * small guard makes a directory refuse renames while it is alive.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "Error.h"
#include "FileIO.h"
#include "PlainTestFile.h"
#include "StrList.h"
#include "Tunables.h"

namespace
{
class FileIOTest : public ::testing::Test
{
protected:
    // gtest runs this after a failed ASSERT or a skip too. A setting left behind, such as one
    // temporary number, would otherwise upset the tests that follow.
    void TearDown() override { Tunables::UnsetAll(); }

    // The returned pointer stays owned by the files list and is valid until that list is cleared.
    // Naming a path creates nothing on disk, so it also serves for files that should be missing.
    PlainTestFile* Named(const std::string& name, FileSysType type = FST_BINARY)
    {
        files.emplace_back(new PlainTestFile(type));
        files.back()->SetPath(StrPtr(name.c_str()));
        return files.back().get();
    }
    // Uses stat, which follows links, so a link's name gives the mode of its target. The mask
    // drops the file type and keeps the permission bits; -1 means there was nothing to stat.
    static int Mode(const std::string& name)
    {
        struct stat st;
        return stat(name.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
    static std::string Text(const Error& e)
    {
        StrBuf buf;
        e.Format(buf);
        return buf.Text();
    }

    // Declared before files and so destroyed after them: objects still in the list go while their
    // directory is there.
    ScratchDir dir;
    std::vector<std::unique_ptr<PlainTestFile>> files;
};

TEST_F(FileIOTest, StatBits)
{
    WriteBytes(dir / "empty", "");
    WriteBytes(dir / "full", "x");
    WriteBytes(dir / "ro", "x");
    chmod((dir / "ro").c_str(), 0444);
    WriteBytes(dir / "exe", "x");
    chmod((dir / "exe").c_str(), 0755);
    mkdir((dir / "sub").c_str(), 0755);
    mkfifo((dir / "fifo").c_str(), 0644);
    // A relative target is resolved from the directory that holds the link, not from the working
    // directory, so this one leads to dir/full.
    symlink("full", (dir / "link").c_str());
    symlink("nowhere", (dir / "dangling").c_str());
    // A link's target adds only FSF_EXISTS: "full" is writeable, yet the row for "link" has no
    // FSF_WRITEABLE. A dangling link has FSF_SYMLINK alone, which tells it from a missing name
    // with 0.
    const struct
    {
        const char* name;
        int bits;
    } rows[] = {
        {"missing", 0},
        {"empty", FSF_EXISTS | FSF_WRITEABLE | FSF_EMPTY},
        {"full", FSF_EXISTS | FSF_WRITEABLE},
        {"ro", FSF_EXISTS},
        {"exe", FSF_EXISTS | FSF_WRITEABLE | FSF_EXECUTABLE},
        {"sub",
         FSF_EXISTS | FSF_WRITEABLE | FSF_EXECUTABLE | FSF_DIRECTORY | FSF_SPECIAL | FSF_EMPTY},
        {"fifo", FSF_EXISTS | FSF_WRITEABLE | FSF_SPECIAL | FSF_EMPTY},
        {"link", FSF_SYMLINK | FSF_EXISTS},
        {"dangling", FSF_SYMLINK},
    };
    // The whole value is compared, so a bit too many fails just as a missing one does.
    for (const auto& r : rows)
        EXPECT_EQ(Named(dir / r.name)->Stat(), r.bits) << r.name;
    // Exists answers for the target of a link, unlike Stat, which still reports the dangling link
    // itself. A null name counts as not there.
    EXPECT_TRUE(FileSys::Exists((dir / "link").c_str()));
    EXPECT_FALSE(FileSys::Exists((dir / "dangling").c_str()));
    EXPECT_FALSE(FileSys::Exists(nullptr));
    // A new file belongs to the effective user, so this holds as long as the real and effective
    // ids are the same.
    EXPECT_EQ(Named(dir / "full")->GetOwnerId(), int(getuid()));
}

TEST_F(FileIOTest, ChmodAndTimesRoundTrip)
{
    // Taken out of each expected mode below. With a mask of 022, FPM_RW on text gives 0666 & ~022
    // = 0644, and 0755 with FST_M_EXEC.
    int mask = FileIO::CreateMask();
    WriteBytes(dir / "f", "x");
    const struct
    {
        FileSysType type;
        int perm, bits;
    } rows[] = {
        {FST_TEXT, FPM_RO, 0444},
        {FST_TEXT, FPM_RW, 0666},
        {FST_TEXT | FST_M_EXEC, FPM_RO, 0555},
        {FST_TEXT | FST_M_EXEC, FPM_RW, 0777},
        {FST_BINARY, FPM_RWO, 0600},
        {FST_BINARY, FPM_ROO, 0400},
    };
    // The rows reuse one file. Changing a mode needs ownership and not write permission, so a row
    // that left it read-only does not stop the next.
    for (const auto& r : rows)
    {
        Error e;
        Named(dir / "f", r.type)->Chmod(r.perm, &e);
        EXPECT_FALSE(e.Test());
        EXPECT_EQ(Mode(dir / "f"), r.bits & ~mask) << r.perm;
    }
    // A link object never changes permissions (of the link's target).
    chmod((dir / "f").c_str(), 0600);
    symlink("f", (dir / "l").c_str());
    // With a mask of 022, a chmod that went through the link would leave 0644 on the target where
    // 0600 is expected.
    Named(dir / "l", FST_SYMLINK)->Chmod(FPM_RW, nullptr);
    EXPECT_EQ(Mode(dir / "f"), 0600);

    Error e;
    Named(dir / "missing")->Chmod(FPM_RW, &e);
    EXPECT_NE(Text(e).find("chmod: " + (dir / "missing") + ": No such file or directory"),
              std::string::npos);

    // Only the modification time moves.
    struct stat before;
    // Calls of the utime kind take both times, so setting one can easily move the other. The
    // access time is kept here to compare it afterwards.
    stat((dir / "f").c_str(), &before);
    FileIO* f = Named(dir / "f");
    // The error of the missing file is still held here and would fail the next check.
    e.Clear();
    f->SetModTime(1000000000, &e);
    EXPECT_FALSE(e.Test());
    EXPECT_EQ(f->GetModTime(), 1000000000);
    struct stat after;
    stat((dir / "f").c_str(), &after);
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);

    // Setting the pending time and applying it are two steps on the same object; the file's time
    // is checked after the second.
    f->SetModTimePending(1200000000);
    f->ApplyModTime(&e);
    EXPECT_EQ(f->GetModTime(), 1200000000);
    // GetModTime gives -1 for a file that is not there, and SetModTime refuses that value with an
    // error.
    f->SetModTime(-1, &e);
    EXPECT_NE(Text(e).find("utime"), std::string::npos);
    EXPECT_EQ(Named(dir / "missing")->GetModTime(), -1);
}

TEST_F(FileIOTest, TruncateAndUnlink)
{
    WriteBytes(dir / "f", "abcdef");
    Error e;
    // The length is what remains: 3 keeps "abc" of "abcdef". The form without a length empties the
    // file.
    Named(dir / "f")->Truncate(3, &e);
    EXPECT_EQ(ReadBytes(dir / "f"), "abc");
    Named(dir / "f")->Truncate(&e);
    EXPECT_EQ(ReadBytes(dir / "f"), "");
    // Truncating a missing file is no error and does not create it. The one Error has passed
    // through all four calls, so the check below covers them together.
    Named(dir / "missing")->Truncate(&e);
    Named(dir / "missing")->Truncate(2, &e);
    EXPECT_FALSE(e.Test());
    EXPECT_FALSE(FileSys::Exists((dir / "missing").c_str()));

    // Deleting a link removes the link alone and leaves its target's
    // permissions as they were.
    WriteBytes(dir / "target", "t");
    chmod((dir / "target").c_str(), 0444);
    symlink("target", (dir / "link").c_str());
    Named(dir / "link")->Unlink(&e);
    EXPECT_FALSE(e.Test());
    // IsSymlink gives -1 only when the name itself is gone. Exists would not do here, as it looks
    // at the target.
    EXPECT_EQ(IsSymlink((dir / "link").c_str(), nullptr), -1);
    EXPECT_EQ(Mode(dir / "target"), 0444);
    // A mode of 0444 does not stop this: removing a name needs write permission on the directory,
    // not on the file.
    Named(dir / "target")->Unlink(&e);
    EXPECT_FALSE(FileSys::Exists((dir / "target").c_str()));
    EXPECT_FALSE(e.Test());

    mkdir((dir / "sub").c_str(), 0755);
    Named(dir / "sub")->Unlink(&e);
    EXPECT_TRUE(e.Test());
    EXPECT_TRUE(Named(dir / "sub")->Stat() & FSF_DIRECTORY);
    // Without this, the text left by the failed directory removal could satisfy the search for
    // "unlink: ".
    e.Clear();
    Named(dir / "missing")->Unlink(&e);
    EXPECT_NE(Text(e).find("unlink: "), std::string::npos);
}

TEST_F(FileIOTest, SymlinkRoutines)
{
    mkdir((dir / "d").c_str(), 0755);
    WriteBytes(dir / "f", "x");
    ASSERT_EQ(CreateSymlink("d", (dir / "ld").c_str()), 0);
    ASSERT_EQ(CreateSymlink("f", (dir / "lf").c_str()), 0);
    // The name is taken, so the call fails; an existing link is not replaced.
    EXPECT_EQ(CreateSymlink("f", (dir / "lf").c_str()), -1);
    // Starts at a value that is neither answer, so the first check shows that the call really
    // wrote it.
    int isDir = -1;
    EXPECT_EQ(IsSymlink((dir / "ld").c_str(), &isDir), 1);
    EXPECT_EQ(isDir, 1);
    EXPECT_EQ(IsSymlink((dir / "lf").c_str(), &isDir), 1);
    EXPECT_EQ(isDir, 0);
    // The result has three values: 1 for a link, 0 for something else under that name, -1 for
    // nothing there.
    EXPECT_EQ(IsSymlink((dir / "f").c_str(), &isDir), 0);
    EXPECT_EQ(IsSymlink((dir / "none").c_str(), &isDir), -1);
    StrBuf target;
    // The text comes back as it was stored, the relative "d", not a resolved path. A regular file
    // gives -1.
    EXPECT_EQ(ReadSymlink((dir / "ld").c_str(), target), 1);
    EXPECT_STREQ(target.Text(), "d");
    EXPECT_EQ(ReadSymlink((dir / "f").c_str(), target), -1);
}

TEST_F(FileIOTest, Directories)
{
    Error e;
    FileSys* f = Named(dir.Path());
    // The path is that of a file to come: the directories a, a/b and a/b/c above it are made.
    // Doing it again below is no error.
    f->MakeDir(StrPtr((dir / "a/b/c/file").c_str()), &e);
    ASSERT_FALSE(e.Test());
    EXPECT_TRUE(Named(dir / "a/b/c")->Stat() & FSF_DIRECTORY);
    f->MakeDir(StrPtr((dir / "a/b/c/file").c_str()), &e);
    EXPECT_FALSE(e.Test());

    // Something else in the way is an error, not a directory.
    WriteBytes(dir / "plain", "x");
    // The message names the component in the way, "plain", not the full path that was asked for.
    f->MakeDir(StrPtr((dir / "plain/x/file").c_str()), &e);
    EXPECT_NE(Text(e).find("mkdir: " + (dir / "plain")), std::string::npos);

    // The caller owns the returned list. Directory order is not fixed, so the names go into a set,
    // which also shows that "." and ".." are left out.
    std::unique_ptr<StrList> names(Named(dir.Path())->ListDir(nullptr));
    std::set<std::string> seen;
    for (int i = 0; i < names->Size(); ++i)
        seen.insert(names->At(i)->Text());
    EXPECT_EQ(seen, (std::set<std::string>{"a", "plain"}));
    e.Clear();
    // A directory that cannot be read gives an empty list with the error set, not a null pointer,
    // so the size can be asked for at once.
    names.reset(Named(dir / "none")->ListDir(&e));
    EXPECT_EQ(names->Size(), 0);
    EXPECT_TRUE(e.Test());

    // Empty parents go, up to the first one that holds something; a lone
    // ".DS_Store" does not hold a directory.
    WriteBytes(dir / "a/b/.DS_Store", "");
    // Traced upwards: c is empty and goes, b holds only .DS_Store and goes, a is then empty and
    // goes. The scratch directory still holds "plain" and stays.
    f->RemoveEmptyDirs(StrPtr((dir / "a/b/c/file").c_str()), nullptr);
    EXPECT_EQ(Named(dir / "a")->Stat(), 0);
    EXPECT_TRUE(Named(dir.Path())->Stat() & FSF_DIRECTORY);

    // A link to a directory is never removed as one.
    mkdir((dir / "real").c_str(), 0755);
    symlink("real", (dir / "via").c_str());
    // "real" is empty, so a removal that went through the link would succeed and be noticed.
    f->RemoveEmptyDirs(StrPtr((dir / "via/file").c_str()), nullptr);
    EXPECT_EQ(IsSymlink((dir / "via").c_str(), nullptr), 1);
    EXPECT_TRUE(Named(dir / "real")->Stat() & FSF_DIRECTORY);
}

TEST_F(FileIOTest, RemoveTreeNeverFollowsLinks)
{
    ScratchDir outside;
    WriteBytes(outside / "precious", "keep");
    Error e;
    FileSys* f = Named(dir.Path());
    f->MakeDir(StrPtr((dir / "t/x/y/file").c_str()), &e);
    WriteBytes(dir / "t/x/y/file", "1");
    WriteBytes(dir / "t/top", "2");
    // One link leads to a directory from deep in the tree and one to a file near its top. Both
    // must be removed as links, since a leftover entry would keep "t" from going.
    symlink(outside.Path().c_str(), (dir / "t/x/out").c_str());
    symlink((outside / "precious").c_str(), (dir / "t/p").c_str());
    f->RemoveTree(StrPtr((dir / "t").c_str()), &e);
    EXPECT_EQ(Named(dir / "t")->Stat(), 0);
    EXPECT_EQ(ReadBytes(outside / "precious"), "keep");
}

TEST_F(FileIOTest, ByteRangeLocks)
{
    WriteBytes(dir / "log", "");
    // Two separate opens are needed: a dup of the first descriptor would share its open file and
    // so its lock.
    int a = open((dir / "log").c_str(), O_RDWR | O_CLOEXEC);
    int b = open((dir / "log").c_str(), O_RDWR | O_CLOEXEC);
    // The lock belongs to the descriptor, so two in one process exclude
    // each other.
    EXPECT_EQ(LockFileRange(a, LOCKF_EX), 0);
    // The non-blocking form matters where a conflict is expected: a waiting request would hang,
    // because the same thread holds the other lock.
    EXPECT_EQ(LockFileRange(b, LOCKF_EX_NB), -1);
    EXPECT_EQ(LockFileRange(b, LOCKF_SH_NB), -1);
    EXPECT_EQ(LockFileRange(a, LOCKF_UN), 0);
    EXPECT_EQ(LockFileRange(b, LOCKF_SH), 0);
    EXPECT_EQ(LockFileRange(a, LOCKF_SH_NB), 0);
    // Both now hold shared locks, so neither can turn its own into an exclusive one until the
    // other lets go.
    EXPECT_EQ(LockFileRange(a, LOCKF_EX_NB), -1);
    EXPECT_EQ(LockFileRange(a, 7), -1);
    close(a);
    close(b);
}

// Makes renames into a directory fail for as long as it lives: a
// read-only directory, or for root an immutable one. Skips when
// neither can be had.
class RenameBlocker
{
public:
    explicit RenameBlocker(const std::string& d) : dir(d)
    {
        // Permission bits do not hold root back, hence the immutable attribute. Not every file
        // system supports it; the message is dropped and the failure shows in ok.
        if (geteuid() != 0)
            ok = chmod(dir.c_str(), 0555) == 0;
        else
            ok = system(("chattr +i " + dir + " 2>/dev/null").c_str()) == 0;
    }
    // Has to run before the directory is cleaned up, so tests keep the guard in an inner block.
    // For root the attribute is cleared only if it was set.
    ~RenameBlocker()
    {
        if (geteuid() != 0)
            chmod(dir.c_str(), 0755);
        else if (ok) [[maybe_unused]]
            int r = system(("chattr -i " + dir).c_str());
    }
    // To be checked before a rename is expected to fail; false means the directory still accepts
    // changes.
    bool ok = false;

private:
    std::string dir;
};

TEST_F(FileIOTest, RenameReplacesTarget)
{
    WriteBytes(dir / "new", "new content");
    WriteBytes(dir / "old", "old content");
    // A read-only target is no obstacle, because a rename replaces the directory entry and does
    // not write to the old file.
    chmod((dir / "old").c_str(), 0444);
    FileSys* from = Named(dir / "new");
    FileSys* to = Named(dir / "old");
    from->SetDeleteOnClose();
    from->SetPerm(FPM_RO);
    Error e;
    from->Rename(to, &e);
    ASSERT_FALSE(e.Test()) << Text(e);
    EXPECT_EQ(ReadBytes(dir / "old"), "new content");
    EXPECT_EQ(Named(dir / "new")->Stat(), 0);
    EXPECT_EQ(Mode(dir / "old"), 0444 & ~FileIO::CreateMask());
    // The temporary mark went with the name: destroying the source
    // object leaves the target.
    EXPECT_FALSE(from->IsDeleteOnClose());
    // Destroys the objects behind from and to, so neither pointer may be used after this.
    files.clear();
    EXPECT_EQ(ReadBytes(dir / "old"), "new content");

    // Onto itself: nothing is lost.
    WriteBytes(dir / "same", "same");
    Named(dir / "same")->Rename(Named(dir / "same"), &e);
    EXPECT_FALSE(e.Test());
    EXPECT_EQ(ReadBytes(dir / "same"), "same");
}

// The moved file keeps the mode its writer gave it unless the target's
// kind asks for other bits.
TEST_F(FileIOTest, RenamedFileHasTheModeOfTheTargetsKind)
{
    const int mask = FileIO::CreateMask();
    struct Row
    {
        FileSysType target;
        int perm;
        int mode;
    } rows[] = {
        {FST_BINARY, FPM_RO, 0444 & ~mask},
        {FST_BINARY, FPM_RW, 0666 & ~mask},
        {FST_BINARY_EXEC, FPM_RO, 0555 & ~mask},
        {FST_BINARY_EXEC, FPM_RW, 0777 & ~mask},
    };
    // The source is always plain binary; only the target's type varies. With a mask of 022 and
    // FPM_RW, it is written as 0644 and must end as 0755 for the executable kind.
    for (const Row& r : rows)
    {
        SCOPED_TRACE(std::to_string(r.target) + " " + std::to_string(r.perm));
        WriteBytes(dir / "old", "old");
        FileSys* from = Named(dir / "new");
        from->SetPerm(r.perm);
        Error e;
        from->Open(FOM_WRITE, &e);
        from->Write("new", 3, &e);
        from->Close(&e);
        from->Rename(Named(dir / "old", r.target), &e);
        ASSERT_FALSE(e.Test()) << Text(e);
        EXPECT_EQ(Mode(dir / "old"), r.mode);
    }
}

TEST_F(FileIOTest, FailingRenameKeepsBothContents)
{
    Tunables::Set(T_SYS_RENAME_WAIT, 50);
    mkdir((dir / "locked").c_str(), 0755);
    WriteBytes(dir / "locked/target", "old");
    WriteBytes(dir / "source", "new");
    {
        // The guard ends with this block, also on a skip, so the directory can be changed again
        // before the scratch directory goes.
        RenameBlocker block(dir / "locked");
        if (!block.ok) GTEST_SKIP() << "no way to make a rename fail here";
        Error e;
        auto start = std::chrono::steady_clock::now();
        Named(dir / "source")->Rename(Named(dir / "locked/target"), &e);
        auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(e.Test());
        EXPECT_NE(Text(e).find("rename: failed to rename " + (dir / "locked/target") +
                               " after 11 attempts: "),
                  std::string::npos)
            << Text(e);
        // Eleven attempts have ten pauses between them, so at 50 ms each at least 500 ms must
        // pass.
        EXPECT_GE(took, std::chrono::milliseconds(10 * 50));
        EXPECT_EQ(ReadBytes(dir / "locked/target"), "old");
        EXPECT_EQ(ReadBytes(dir / "source"), "new");
    }

    // A failure that no retry can mend is reported at once.
    Error e;
    auto start = std::chrono::steady_clock::now();
    Named(dir / "source")->Rename(Named(dir / "nodir/target"), &e);
    // Less than a single 50 ms pause shows that no retry was waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_NE(Text(e).find("after 1 attempts"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir / "source"), "new");
}

TEST_F(FileIOTest, RenameAcrossFileSystems)
{
    // Different device numbers mean different file systems, between which the system cannot
    // rename, so the content has to be copied.
    struct stat a, b;
    if (stat("/dev/shm", &b) != 0 || stat(dir.Path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    // mkdtemp writes the chosen name over the X's, so this must be an array and not a pointer to a
    // literal.
    char name[] = "/dev/shm/qxfsXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::string other = name;
    std::string big(1 << 20, 'z');
    WriteBytes(dir / "source", big);
    chmod((dir / "source").c_str(), 0640);
    WriteBytes(other + "/target", "old");
    Error e;
    FileSys* from = Named(dir / "source");
    // The result follows this permission and not the source's own 0640: the target ends as 0600.
    from->SetPerm(FPM_RWO);
    from->Rename(Named(other + "/target"), &e);
    EXPECT_FALSE(e.Test()) << Text(e);
    EXPECT_EQ(ReadBytes(other + "/target"), big);
    EXPECT_EQ(Named(dir / "source")->Stat(), 0);
    EXPECT_EQ(Mode(other + "/target"), 0600);
    // Nothing of the move is left beside the target.
    std::unique_ptr<StrList> names(Named(other)->ListDir(nullptr));
    EXPECT_EQ(names->Size(), 1);

    // A target directory that refuses the copy keeps the old target and
    // the source.
    WriteBytes(dir / "source", "new");
    {
        RenameBlocker block(other);
        // A plain condition and not a skip: a skip would return before the removal at the end of
        // the test.
        if (block.ok)
        {
            Tunables::Set(T_SYS_RENAME_WAIT, 50);
            Named(dir / "source")->Rename(Named(other + "/target"), &e);
            EXPECT_TRUE(e.Test());
            EXPECT_EQ(ReadBytes(other + "/target"), big);
            EXPECT_EQ(ReadBytes(dir / "source"), "new");
        }
    }
    // This directory lies outside the scratch directory, so the test must remove it itself, after
    // the guard has let go.
    PlainTestFile cleaner;
    cleaner.RemoveTree(StrPtr(other.c_str()), nullptr);
}

TEST_F(FileIOTest, TemporaryFilesAreCreatedExclusively)
{
    std::regex pattern("t[0-9]+t[0-9]+\\.tmp");
    std::string first;
    {
        PlainTestFile t;
        Error e;
        ASSERT_TRUE(t.NameTempBeside(StrPtr((dir / "anything").c_str()), &e));
        std::string name = t.Path()->Text();
        // The temporary lands in the directory of the given path, whose own file need not exist.
        // The slash is compared too, so a sibling directory with a longer name would not pass.
        EXPECT_EQ(name.substr(0, dir.Path().size() + 1), dir.Path() + "/");
        EXPECT_TRUE(std::regex_match(name.substr(dir.Path().size() + 1), pattern)) << name;
        EXPECT_TRUE(FileSys::Exists(name.c_str()));
        EXPECT_EQ(Mode(name), 0600);
        EXPECT_TRUE(t.IsDeleteOnClose());
        first = name;
        PlainTestFile u;
        ASSERT_TRUE(u.NameTempBeside(StrPtr((dir / "anything").c_str()), &e));
        EXPECT_NE(std::string(u.Path()->Text()), first);
    }
    // Leaving the block destroyed the object, and its delete-on-close mark took the file along.
    EXPECT_FALSE(FileSys::Exists(first.c_str()));

    // With two numbers only, a name that is taken (here by a link to a
    // file of somebody else) makes way for the other one.
    Tunables::Set(T_FILESYS_MAXTMP, 2);
    std::string tid = std::to_string(gettid());
    WriteBytes(dir / "victim", "victim");
    symlink((dir / "victim").c_str(), (dir / ("t" + tid + "t0.tmp")).c_str());
    // Each round's object removes its file at the end, so t1 is free again. Repeating makes it
    // likely that the taken t0 is tried first at least once.
    for (int i = 0; i < 6; ++i)
    {
        PlainTestFile t;
        Error e;
        ASSERT_TRUE(t.NameTempBeside(StrPtr((dir / "x").c_str()), &e));
        EXPECT_EQ(std::string(t.Path()->Text()), dir / ("t" + tid + "t1.tmp"));
    }
    EXPECT_EQ(ReadBytes(dir / "victim"), "victim");

    // With one number and that one taken, every try fails: an error, and
    // the taken name is left alone.
    Tunables::Set(T_FILESYS_MAXTMP, 1);
    {
        PlainTestFile t;
        Error e;
        EXPECT_FALSE(t.NameTempBeside(StrPtr((dir / "x").c_str()), &e));
        EXPECT_NE(Text(e).find("open for write: "), std::string::npos);
        // Had the mark been set in spite of the failure, destroying the object would remove a name
        // it never created.
        EXPECT_FALSE(t.IsDeleteOnClose());
    }
    EXPECT_EQ(IsSymlink((dir / ("t" + tid + "t0.tmp")).c_str(), nullptr), 1);
    EXPECT_EQ(ReadBytes(dir / "victim"), "victim");
}

TEST_F(FileIOTest, TemporaryDirectory)
{
    const char* vars[] = {"TMPDIR", "TEMP", "TMP"};
    // An unset variable and an empty one are different states, so had is kept beside the text to
    // restore either exactly.
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i)
    {
        const char* v = getenv(vars[i]);
        had[i] = v;
        saved[i] = v ? v : "";
        unsetenv(vars[i]);
    }
    mkdir((dir / "a").c_str(), 0755);
    mkdir((dir / "b").c_str(), 0755);
    mkdir((dir / "c").c_str(), 0755);
    // The first variable with a non-empty value wins, in the order TMPDIR, TEMP, TMP. An empty
    // TMPDIR is passed over for TEMP, and with none set the place is /tmp.
    const struct
    {
        const char *tmpdir, *temp, *tmp;
        std::string where;
    } rows[] = {
        {"a", "b", "c", dir / "a"},
        {"", "b", "c", dir / "b"},
        {nullptr, nullptr, "c", dir / "c"},
        {nullptr, nullptr, nullptr, "/tmp"},
    };
    for (const auto& r : rows)
    {
        const char* values[] = {r.tmpdir, r.temp, r.tmp};
        for (int i = 0; i < 3; ++i)
        {
            if (values[i] && *values[i])
                setenv(vars[i], (dir / values[i]).c_str(), 1);
            else if (values[i])
                setenv(vars[i], "", 1);
            else
                unsetenv(vars[i]);
        }
        PlainTestFile t;
        ASSERT_TRUE(t.NameTempInTempDir(nullptr));
        std::string name = t.Path()->Text();
        EXPECT_EQ(name.substr(0, r.where.size() + 1), r.where + "/") << name;
        EXPECT_TRUE(FileSys::Exists(name.c_str()));
    }
    for (int i = 0; i < 3; ++i)
    {
        if (had[i])
            setenv(vars[i], saved[i].c_str(), 1);
        else
            unsetenv(vars[i]);
    }
}
} // namespace
