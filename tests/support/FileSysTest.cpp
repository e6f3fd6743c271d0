/*
 * Checks the rules that file types share: how a type's bits select class and line end, how
 * permissions become mode bits, the path length limit, whole-file reading, copying and comparing,
 * directory containment and temporary names. The type tests mostly call static functions and need
 * no files. The fixture tests work on files in a scratch directory, partly through objects that
 * return data in short pieces, so that loops which expect full reads would fail. The last test
 * draws temporary names in the main thread, a second thread and a forked child.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "Error.h"
#include "FileSys.h"
#include "MsgOs.h"
#include "PlainTestFile.h"
#include "Tunables.h"

namespace
{
struct TypeRow
{
    FileSysType type;
    FileSysClass cls;
    LineType line;
};

TEST(FileSysType, KindPicksClassAndLineEnd)
{
    // For the buffer types the top hex digit picks the line end: 0x0001 is raw, 0x2001 CR and
    // 0x3001 CRLF. The append types give CRLF with 0x0011 and 0x1011 alike.
    const TypeRow rows[] = {
        // No line-end bits means the host's own form, LF.
        {0x0001, FSC_BUFFER, LineTypeRaw},    {0x1001, FSC_BUFFER, LineTypeRaw},
        {0x2001, FSC_BUFFER, LineTypeCr},     {0x3001, FSC_BUFFER, LineTypeCrLf},
        {0x4001, FSC_BUFFER, LineTypeLfCrLf}, {0x5001, FSC_BUFFER, LineTypeCrLf},
        {0xF00C, FSC_UNICODE, LineTypeCrLf},  {0x100E, FSC_UTF16, LineTypeRaw},
        {0x0011, FSC_APPEND, LineTypeCrLf},   {0x1011, FSC_APPEND, LineTypeCrLf},
        {0x0002, FSC_BINARY, LineTypeRaw},    {0x0102, FSC_BINARY, LineTypeRaw},
        {0x0802, FSC_COMPRESS, LineTypeRaw},  {0x0402, FSC_COMPRESS, LineTypeRaw},
        {0x0C02, FSC_COMPRESS, LineTypeRaw},  {0x0006, FSC_SYMLINK, LineTypeRaw},
        {0x0007, FSC_RESOURCE, LineTypeRaw},  {0x000B, FSC_EMPTY, LineTypeRaw},
        {0x0201, FSC_APPLE, LineTypeRaw},     {0x0202, FSC_APPLE, LineTypeRaw},
    };
    // The 0x0006 row expects the symlink class, so the host must be able to create links.
    ASSERT_TRUE(FileSys::CanCreateSymlinks());
    for (const TypeRow& r : rows)
    {
        EXPECT_EQ(FileSys::ClassForType(r.type), r.cls) << std::hex << r.type;
        EXPECT_EQ(FileSys::LineTypeFor(r.type), r.line) << std::hex << r.type;
    }
    // Numbers without a class make the factory return null, which callers have to check for. 0x203
    // is among them although 0x201 and 0x202 are valid, so the shared bit alone is not enough.
    for (FileSysType t : {3u, 4u, 5u, 8u, 9u, 10u, 13u, 15u, 16u, 0x203u})
    {
        EXPECT_EQ(FileSys::ClassForType(t), FSC_NONE) << t;
        EXPECT_EQ(FileSys::NewForType(t), nullptr) << t;
    }
}

TEST(FileSysType, Predicates)
{
    for (FileSysType t : {0x1u, 0xCu, 0xEu, 0x11u, 0x201u, 0x1001u})
        EXPECT_TRUE(FileSys::IsTextType(t)) << t;
    for (FileSysType t : {0x2u, 0x6u, 0xBu, 0x202u})
        EXPECT_FALSE(FileSys::IsTextType(t)) << t;
    EXPECT_TRUE(FileSys::IsUnicodeType(0xC));
    EXPECT_TRUE(FileSys::IsUnicodeType(0x100E));
    // Append is a text type, as the first loop shows, but not a Unicode one.
    EXPECT_FALSE(FileSys::IsUnicodeType(0x11));

    EXPECT_EQ(FileSys::IsWritePerm(StrPtr("rw")), FPM_RW);
    EXPECT_EQ(FileSys::IsWritePerm(StrPtr("r")), FPM_RO);
    // Only the exact word "rw" grants writing; a longer word that begins with it falls back to
    // read-only.
    EXPECT_EQ(FileSys::IsWritePerm(StrPtr("rwx")), FPM_RO);

    // The executable kind adds execute bits for FPM_RO, FPM_RW and FPM_ROO, such as 0400 to 0500.
    // FPM_RWO stays at 0600 even then; 0700 comes from FPM_RWXO. No creation mask is taken off at
    // this stage.
    const struct
    {
        int perm, plain, exec;
    } perms[] = {
        {FPM_RO, 0444, 0555},  {FPM_RW, 0666, 0777},  {FPM_ROO, 0400, 0500},
        {FPM_RXO, 0500, 0500}, {FPM_RWO, 0600, 0600}, {FPM_RWXO, 0700, 0700},
    };
    for (const auto& p : perms)
    {
        EXPECT_EQ(FileSys::PermBits(p.perm, FST_TEXT), p.plain) << p.perm;
        EXPECT_EQ(FileSys::PermBits(p.perm, FST_TEXT | FST_M_EXEC), p.exec) << p.perm;
    }
}

TEST(FileSysType, LongNameKeepsNameAndReportsLength)
{
    PlainTestFile f;
    Error e;
    // The limit itself is still allowed: 4096 characters pass, and one more is refused.
    std::string ok(FileSys::kMaxPath, 'a');
    f.SetPath(StrPtr(ok.c_str()), &e);
    EXPECT_FALSE(e.Test());
    std::string tooLong(FileSys::kMaxPath + 1, 'b');
    f.SetPath(StrPtr(tooLong.c_str()), &e);
    ASSERT_TRUE(e.Test());
    EXPECT_TRUE(e.FirstIdIs(MsgOs::NameTooLong));
    StrBuf text;
    e.Format(text);
    EXPECT_NE(std::string(text.Text())
                  .find("is length 4097 which exceeds the internal length limit of 4096."),
              std::string::npos);
    // The long name is stored whole in spite of the error, so a caller that ignores the error
    // holds the full path and not a cut one.
    EXPECT_EQ(f.Path()->Length(), FileSys::kMaxPath + 1);
}

// The whole-file operations of the base, through a plain descriptor
// class that hands out short reads.
class FileSysBase : public ::testing::Test
{
protected:
    void TearDown() override { Tunables::UnsetAll(); }

    // A non-zero shortReads makes the object hand out its data in small pieces. The pointer
    // belongs to the files list.
    PlainTestFile* Named(const std::string& name, int shortReads = 0)
    {
        files.emplace_back(new PlainTestFile);
        files.back()->SetPath(StrPtr(name.c_str()));
        files.back()->shortReads = shortReads;
        return files.back().get();
    }

    // Destroyed after files, since members go in reverse order of declaration.
    ScratchDir dir;
    std::vector<std::unique_ptr<PlainTestFile>> files;
};

TEST_F(FileSysBase, ContentsDiffer)
{
    std::string big(10000, 'x');
    std::string bigOther = big;
    // With the default buffer of 4096 bytes, offset 9000 falls in the third fill (8192 to 12287),
    // so a comparison that stopped after the first would miss it.
    bigOther[9000] = 'y';
    // Unequal lengths are tried in both orders, because the shorter file is a prefix of the longer
    // and only the end tells them apart.
    const struct
    {
        std::string a, b;
        int differ;
    } rows[] = {
        {"same", "same", 0}, {"", "", 0},   {"abc", "abd", 1},  {"abc", "abcd", 1},
        {"abcd", "abc", 1},  {big, big, 0}, {big, bigOther, 1}, {big, big + "z", 1},
    };
    int i = 0;
    for (const auto& r : rows)
    {
        WriteBytes(dir / "a", r.a);
        WriteBytes(dir / "b", r.b);
        // One side reads in odd short pieces: only the bytes count.
        FileSys* a = Named(dir / "a", 7);
        FileSys* b = Named(dir / "b");
        Error e;
        EXPECT_EQ(a->ContentsDiffer(b, &e), r.differ) << "row " << i;
        EXPECT_FALSE(e.Test()) << "row " << i;
        ++i;
    }
}

TEST_F(FileSysBase, UnreadableFileCountsAsDifferent)
{
    WriteBytes(dir / "here", "content");
    mkdir((dir / "adir").c_str(), 0755);
    // Any failure to read answers 1, even when both files are missing, so a caller that looks only
    // at the result never takes unread files for equal.
    const struct
    {
        std::string a, b;
    } rows[] = {
        {dir / "missing", dir / "here"},
        {dir / "here", dir / "missing"},
        {dir / "missing", dir / "missing2"},
        {dir / "here", dir / "adir"}, // opens, then fails to read
    };
    for (const auto& r : rows)
    {
        Error e;
        EXPECT_EQ(Named(r.a)->ContentsDiffer(Named(r.b), &e), 1) << r.a << " " << r.b;
        EXPECT_TRUE(e.Test()) << r.a << " " << r.b;
        // Without an Error to fill, the answer is the same.
        EXPECT_EQ(Named(r.a)->ContentsDiffer(Named(r.b), nullptr), 1);
    }
}

TEST_F(FileSysBase, CopyWholeFilesAndLines)
{
    std::string text = "first\nsecond\n\nlast";
    // Three full buffers and 17 bytes more, so the copy has to loop and finish with a partial
    // block. There is no LF in it, which makes it part of the line that starts with "last".
    std::string big(3 * FileSys::BufferSize() + 17, 'q');
    text += big;
    WriteBytes(dir / "src", text);

    FileSys* src = Named(dir / "src", 100);
    FileSys* dst = Named(dir / "dst");
    Error e;
    src->CopyTo(dst, FPM_RO, &e);
    ASSERT_FALSE(e.Test());
    EXPECT_EQ(ReadBytes(dir / "dst"), text);
    struct stat st;
    ASSERT_EQ(stat((dir / "dst").c_str(), &st), 0);
    // The target ends up read-only although it has just been written.
    EXPECT_EQ(st.st_mode & 0777, 0444 & ~FileIO::CreateMask());

    StrBuf whole;
    src->ReadWhole(&whole, &e);
    ASSERT_FALSE(e.Test());
    EXPECT_EQ(std::string(whole.Text(), size_t(whole.Length())), text);
    // The buffer is terminated just past its length, so it can also be used as a C string.
    EXPECT_EQ(whole.Text()[whole.Length()], '\0');

    // Lines: the LF is dropped; the last piece has none; a line longer
    // than the buffer is cut.
    src->Open(FOM_READ, &e);
    StrBuf line;
    // ReadLine gives 1 for a line that had its LF, -1 for a piece without one and 0 at the end. In
    // the last row 4 characters of "last" and BufferSize() - 4 of the filler make exactly one
    // buffer.
    const struct
    {
        int result;
        std::string text;
    } lines[] = {{1, "first"},
                 {1, "second"},
                 {1, ""},
                 {-1, "last" + big.substr(0, size_t(FileSys::BufferSize() - 4))}};
    for (const auto& l : lines)
    {
        EXPECT_EQ(src->ReadLine(&line, &e), l.result);
        EXPECT_EQ(std::string(line.Text(), size_t(line.Length())), l.text);
    }
    // Reads off the remaining pieces of the long line; the line left at the end must be empty.
    while (src->ReadLine(&line, &e) != 0)
    {
    }
    EXPECT_EQ(line.Length(), 0);
    src->Close(&e);

    FileSys* out = Named(dir / "out");
    out->SetPerm(FPM_RW);
    out->WriteWhole(StrPtr("abc"), &e);
    ASSERT_FALSE(e.Test());
    StrBuf hex;
    out->ContentDigest(hex, &e);
    // The well-known MD5 test value for "abc", in upper-case hex.
    EXPECT_STREQ(hex.Text(), "900150983CD24FB0D6963F7D28E17F72");

    // A copy from a file that is not there reports and leaves the target
    // alone.
    WriteBytes(dir / "keep", "old");
    // The old content can survive only if the source is opened before the target is emptied.
    Named(dir / "nothing")->CopyTo(Named(dir / "keep"), FPM_RW, &e);
    EXPECT_TRUE(e.Test());
    EXPECT_EQ(ReadBytes(dir / "keep"), "old");
}

TEST_F(FileSysBase, IsUnderAnyDir)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string here = cwd;
    // Directories are separated by semicolons, empty parts are skipped and a final slash makes no
    // difference. A match must end at a slash, so /a/bc is not under /a/b. ".." is resolved first,
    // which turns /a/b/../../etc/passwd into /etc/passwd, while "..x" is an ordinary name.
    // Relative names and entries count from the working directory.
    const struct
    {
        std::string name, dirs;
        int under;
    } rows[] = {
        {"/a/b/c", "", 1},
        {"/a/../../etc", "", 1}, // an empty list allows everything
        {"/a/b/c", "/a/b", 1},
        {"/a/b", "/a/b", 1},
        {"/a/bc", "/a/b", 0},
        {"/a/b/c", "/x;;/a/", 1},
        {"/a/b/../../etc/passwd", "/a/b", 0},
        {"/a/b/..", "/a", 0},
        {"/a/b/..x", "/a", 1},
        {"/A/b", "/a", 0}, // local names keep their case
        {"rel/file", here, 1},
        {"rel/file", ".", 1},
        {here + "/sub/f", "./sub", 1},
        {here + "/other/f", "./sub", 0},
        {here + "/.hid/f", ".hid", 1},
        {"/a/b", "/x;/y", 0},
    };
    for (const auto& r : rows)
    {
        FileSys* f = Named(r.name);
        EXPECT_EQ(f->IsUnderAnyDir(StrPtr(r.dirs.c_str())), r.under) << r.name << " in " << r.dirs;
    }
}
} // namespace

// Temporary names carry the thread's id and move on by a random step
// kept per thread: a second thread and a forked child (which inherits
// the parent's kept state) each draw names of their own id, and the
// child's next name is not the parent's.
TEST_F(FileSysBase, TemporaryNamesKeepToTheirThreadAndProcess)
{
    StrPtr at(dir.Path().c_str());
    // Closes the descriptor but leaves the file, so a drawn name stays taken for later draws. A
    // failure gives an empty string, which ownId rejects.
    auto draw = [&]
    {
        StrBuf name;
        int fd = FileSys::MakeTempFile(at, 1, name);
        if (fd >= 0) close(fd);
        return std::string(fd >= 0 ? name.Text() : "");
    };
    // Must run in the thread that drew the name, because gettid answers for its caller. The
    // closing "t" keeps id 12 from matching a name made for 123.
    auto ownId = [](const std::string& name)
    { return name.find("/t" + std::to_string(gettid()) + "t") != std::string::npos; };
    std::string first = draw();
    ASSERT_TRUE(ownId(first)) << first;

    std::string other;
    bool otherOwn = false;
    std::thread t(
        [&]
        {
            other = draw();
            otherOwn = ownId(other);
        });
    // Only after the join may the strings filled by the thread be read.
    t.join();
    EXPECT_TRUE(otherOwn) << other;

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    // A failed check in the child would not reach the parent's test run, so the child sends its
    // verdict through the pipe. _exit keeps it from running the fixture's destructors on the
    // directory the parent still uses.
    if (child == 0)
    {
        std::string mine = draw();
        std::string report = (ownId(mine) ? "own " : "foreign ") + mine;
        _exit(write(out[1], report.data(), report.size()) == ssize_t(report.size()) ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    // With the parent's write end closed, the read below ends if the child dies without writing,
    // where it would otherwise wait for ever.
    close(out[1]);
    // Drawn after the fork, so parent and child both continue from the same kept state; the two
    // names must still differ.
    std::string parentNext = draw();
    char buf[512];
    ssize_t n = read(out[0], buf, sizeof buf);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_GT(n, 0);
    std::string report(buf, size_t(n));
    // The slash shows that a full path follows the verdict and not an empty name.
    EXPECT_EQ(report.rfind("own /", 0), 0u) << report;
    EXPECT_NE(report.substr(report.find(' ') + 1), parentNext);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
