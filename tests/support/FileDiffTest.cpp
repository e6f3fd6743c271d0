/*
 * Tests FileDiff end to end: two files are written to a scratch folder and compared, and the
 * printed diff is checked against exact text or with the system's diff and patch tools. The Diff
 * helper covers the usual path, while tests that need short reads, forced failures or their own
 * stream drive DiffTestFile and FileDiff by hand, in the order Compare, UseStream, Write,
 * FinishOutput. Write reads the compared files again, so they must stay alive until the output is
 * done. The random tests use fixed seeds, so a failing round comes back on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "DiffTestFile.h"
#include "ReadBuffer.h"
#include "StrBuf.h"
#include "Tunables.h"

namespace
{
// GoogleTest builds a new fixture for each test, so tests do not see each other's files in the
// scratch folder. Within one test, the names a and b are reused by successive calls of Diff.
class FileDiffTest : public ::testing::Test
{
protected:
    // Overwrites a and b with the given bytes and runs the diff with the option letters. With
    // toFile set the output goes through a real file instead of a stream, which changes how line
    // ends are written.
    DiffResult Diff(const std::string& a, const std::string& b, const char* letters,
                    bool toFile = false)
    {
        WriteBytes(dir / "a", a);
        WriteBytes(dir / "b", b);
        return RunDiff(dir / "a", dir / "b", letters, toFile);
    }

    // What a shell command prints on standard output.
    static std::string Capture(const std::string& command)
    {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        if (!p) return "<popen failed>";
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        // The exit status is not looked at, because diff exits with 1 when the files differ, which
        // is the normal case here.
        pclose(p);
        return out;
    }

    ScratchDir dir;
};

// Both ends are included, and from greater than to gives an empty string.
std::string Lines(int from, int to, const char* stem = "line")
{
    std::string s;
    for (int i = from; i <= to; ++i)
        s += stem + std::to_string(i) + "\n";
    return s;
}

// A random file and a random edit of it: runs of lines deleted, inserted
// or replaced. With unique set, every line occurs once in each file and
// new lines never occur in the old one, so the shortest diff is unique.
struct EditCase
{
    std::string a, b;
};

// Builds the old file first, then walks it once and decides line by line what the new file gets.
// One roll of ten decides: 0 inserts before the line, 1 and 2 delete it, 3 replaces it, and the
// rest keep it.
EditCase RandomEdit(std::mt19937& rng, bool unique, bool maybeNoFinalLf)
{
    int n = int(rng() % 60);
    std::vector<std::string> a, b;
    int fresh = 0;
    auto line = [&](bool isNew)
    {
        // Old lines are numbered by their position and new ones by a counter of their own, so
        // "old5" and "new5" cannot collide. Without unique there are just four different lines,
        // which gives the diff many equal matches to choose from.
        if (unique)
            return (isNew ? "new" : "old") + std::to_string(isNew ? fresh++ : int(a.size())) + "\n";
        return "w" + std::to_string(rng() % 4) + "\n";
    };
    for (int i = 0; i < n; ++i)
        a.push_back(line(false));
    // Runs one step past the last line so that insertions at the end of the file can happen too;
    // the break below then stops before a[i] is read.
    for (size_t i = 0; i <= a.size(); ++i)
    {
        int roll = int(rng() % 10);
        // k counts down from 0 to 3 through zero, so one to four lines go in. The old line is
        // still kept afterwards, since a roll of 0 matches none of the tests below.
        if (roll == 0)
            for (int k = int(rng() % 4); k >= 0; --k)
                b.push_back(line(true));
        if (i == a.size()) break;
        if (roll == 1 || roll == 2) continue; // deleted
        if (roll == 3)
            b.push_back(line(true)); // replaced
        else
            b.push_back(a[i]);
    }
    EditCase c;
    for (auto& l : a)
        c.a += l;
    for (auto& l : b)
        c.b += l;
    if (maybeNoFinalLf)
    {
        // Each line ends in a line feed, so removing the last character leaves the final line
        // without its line end. Either file loses it about one time in three, independently of the
        // other.
        if (!c.a.empty() && rng() % 3 == 0) c.a.pop_back();
        if (!c.b.empty() && rng() % 3 == 0) c.b.pop_back();
    }
    return c;
}
} // namespace

// A context of -1 means that no number was given. Later letters override earlier ones: "cu" ends
// as type 2, and in "hl" the l replaces the mode set by h but keeps type 4. Digits add up across
// other characters, so "x?u1-2" gives 12, and a number too large for an int stops at 2147483647.
TEST(DiffOptions, LettersTable)
{
    struct Row
    {
        const char* letters;
        int type, mode, context;
    } rows[] = {
        {nullptr, 0, 0, -1},  {"", 0, 0, -1},
        {"u3", 2, 0, 3},      {"u", 2, 0, -1},
        {"u0", 2, 0, 0},      {"3u", 2, 0, 3},
        {"C", 1, 0, -1},      {"c12", 1, 0, 12},
        {"n", 3, 0, -1},      {"s", 5, 0, -1},
        {"h", 4, 1, -1},      {"H", 4, 1, -1},
        {"v", 4, 5, -1},      {"wl", 0, 2, -1},
        {"lb", 0, 3, -1},     {"uw", 2, 4, -1},
        {"hl", 4, 2, -1},     {"cu", 2, 0, -1},
        {"x?u1-2", 2, 0, 12}, {"99999999999999", 0, 0, 2147483647},
    };
    for (const Row& r : rows)
    {
        DiffOptions o;
        o.Parse(r.letters);
        EXPECT_EQ(o.type, r.type) << (r.letters ? r.letters : "null");
        EXPECT_EQ(o.mode, r.mode) << (r.letters ? r.letters : "null");
        EXPECT_EQ(o.context, r.context) << (r.letters ? r.letters : "null");
    }
    DiffOptions o;
    // The cast picks the StrPtr overload, since a bare nullptr would fit the const char* one as
    // well.
    o.Parse(static_cast<const StrPtr*>(nullptr));
    EXPECT_EQ(o.context, -1);
    StrBuf cut("u7c");
    // The view covers "u7" of "u7c". Reading on to the terminator would reach the c and turn type
    // 2 into type 1.
    StrPtr view(cut.Text(), 2); // a view ends at its length
    o.Parse(&view);
    EXPECT_EQ(o.type, 2);
    EXPECT_EQ(o.context, 7);
}

TEST_F(FileDiffTest, FormsOfSmallChanges)
{
    std::string ten = Lines(1, 10);
    std::string cut = Lines(1, 1) + Lines(5, 10);
    EXPECT_EQ(Diff(ten, cut, "").out, "2,4d1\n< line2\n< line3\n< line4\n");
    EXPECT_EQ(Diff(ten, Lines(1, 1) + "x\ny\n" + Lines(2, 10), "").out, "1a2,3\n> x\n> y\n");
    EXPECT_EQ(Diff(ten, Lines(1, 4) + "five\n" + Lines(6, 10), "").out,
              "5c5\n< line5\n---\n> five\n");
    EXPECT_EQ(Diff(ten, Lines(1, 4) + "five\n" + Lines(6, 10), "u0").out,
              "@@ -5,1 +5,1 @@\n-line5\n+five\n");
    EXPECT_EQ(Diff(ten, cut, "n").out, "d2 3\n");
    EXPECT_EQ(Diff(ten, Lines(1, 4) + "five\n" + Lines(6, 10), "n").out, "d5 1\na5 1\nfive\n");
    EXPECT_EQ(Diff(ten, Lines(1, 4) + "five\n" + Lines(6, 10), "c1").out,
              "***************\n*** 4,6 ****\n  line4\n! line5\n  line6\n"
              "--- 4,6 ----\n  line4\n! five\n  line6\n");
    EXPECT_EQ(Diff(ten, Lines(1, 2) + Lines(4, 9) + "more\n" + Lines(10, 10), "s").out,
              "add 1 chunks 1 lines\ndeleted 1 chunks 1 lines\nchanged 0 chunks 0 / 0 lines\n");
    EXPECT_EQ(Diff("the quick fox\n", "the slow fox\n", "h").out,
              "the <font color=red>quick </font><font color=blue>slow </font>fox\n");
    EXPECT_EQ(Diff("a+b;\n", "a-b;\n", "v").out,
              "a<font color=red>+</font><font color=blue>-</font>b;\n");
}

TEST_F(FileDiffTest, IdenticalFilesWriteNothingButTheSummary)
{
    for (const char* letters : {"", "c", "u", "n"})
        EXPECT_EQ(Diff(Lines(1, 5), Lines(1, 5), letters).out, "") << letters;
    EXPECT_EQ(Diff(Lines(1, 5), Lines(1, 5), "s").out,
              "add 0 chunks 0 lines\ndeleted 0 chunks 0 lines\nchanged 0 chunks 0 / 0 lines\n");
    EXPECT_EQ(Diff("", "", "u").out, "");
}

TEST_F(FileDiffTest, HunksJoinWhileTheGapIsAtMostTwiceTheContext)
{
    // Changes at lines 3 and 10, six unchanged lines between them.
    std::string a = Lines(1, 15);
    std::string b = Lines(1, 2) + "x\n" + Lines(4, 9) + "y\n" + Lines(11, 15);
    // Counts hunk headers. The search text includes the minus sign so that the closing @@ of the
    // same header is not counted as well.
    auto hunks = [](const std::string& out)
    {
        int n = 0;
        for (size_t p = 0; (p = out.find("@@ -", p)) != std::string::npos; ++p)
            ++n;
        return n;
    };
    EXPECT_EQ(hunks(Diff(a, b, "u3").out), 1);
    EXPECT_EQ(hunks(Diff(a, b, "u2").out), 2);
    EXPECT_EQ(Diff(a, b, "u2").out.substr(0, 20), "@@ -1,5 +1,5 @@\n lin");
}

TEST_F(FileDiffTest, MissingFinalLineEndIsMarkedInUnifiedOnly)
{
    std::string a = "one\ntwo\nthree", b = "one\ntwo\nTHREE";
    // The marker follows the old and the new last line separately, since both files lack the final
    // line end.
    EXPECT_EQ(Diff(a, b, "u").out,
              "@@ -1,3 +1,3 @@\n one\n two\n-three\n\\ No newline at end of file\n"
              "+THREE\n\\ No newline at end of file\n");
    EXPECT_EQ(Diff(a, b, "").out, "3c3\n< three---\n> THREE");
}

TEST_F(FileDiffTest, StreamsGetLfAndFilesKeepTheBytes)
{
    std::string a = "a\r\nb\r\nc\r\n", b = "a\r\nB\r\nc\r\n";
    EXPECT_EQ(Diff(a, b, "").out, "2c2\n< b\n---\n> B\n");
    EXPECT_EQ(Diff(a, b, "", true).out, "2c2\r\n< b\r\n---\r\n> B\r\n");

    // Over many blocks, with CR LF cut by block ends; a lone CR stays.
    std::string big, want = "1,3000c1\n";
    for (int i = 0; i < 3000; ++i)
    {
        big += std::string(i % 7, 'x') + "\r\r\n";
        // Of the two carriage returns before the line feed, the one next to it is dropped and the
        // other is kept as content.
        want += "< " + std::string(i % 7, 'x') + "\r\n";
    }
    EXPECT_EQ(Diff(big, "other\n", "").out, want + "---\n> other\n");
}

// Past one read block, with a CR LF cut by the block's end, and with
// the file giving its bytes in short reads that make up each block.
TEST_F(FileDiffTest, FilesPastOneBlockReadInShortReadsKeepTheirBytes)
{
    std::string big, want;
    int lines = 0;
    auto add = [&](const std::string& line, const std::string& shown)
    {
        big += line;
        want += "< " + shown;
        ++lines;
    };
    // Lines here are at most 6 + 3 = 9 bytes. The loop therefore ends between 12 and 4 bytes short
    // of the block size, which leaves room for a filler of 1 to 9 characters. A tighter bound
    // could make the filler's size wrap around.
    while (big.size() + 11 <= size_t(ReadBuffer::kBlock) - 2)
        add(std::string(lines % 7, 'x') + "\r\r\n", std::string(lines % 7, 'x') + "\r\n");
    // Filler and line feed bring the size to kBlock - 2. The next line then puts its second
    // carriage return in the last byte of the block and its line feed in the first byte of the
    // next one.
    std::string fill(size_t(ReadBuffer::kBlock) - 3 - big.size(), 'y');
    add(fill + "\n", fill + "\n");
    add("\r\r\n", "\r\n"); // its CR LF straddles the block's end
    while (big.size() < 3 * size_t(ReadBuffer::kBlock))
        add(std::to_string(lines) + "\r\n", std::to_string(lines) + "\n");
    ASSERT_EQ(big.substr(size_t(ReadBuffer::kBlock) - 1, 2), "\r\n");
    WriteBytes(dir / "a", big);
    WriteBytes(dir / "b", "other\n");
    for (int shortReads : {0, 4093})
    {
        DiffTestFile fa(dir / "a"), fb(dir / "b");
        fa.shortReads = shortReads;
        DiffOptions opts;
        opts.Parse("");
        Error e;
        FileDiff diff;
        diff.Compare(&fa, &fb, opts, &e);
        ASSERT_FALSE(e.Test()) << ErrorText(e);
        char* mem = nullptr;
        size_t size = 0;
        FILE* mf = open_memstream(&mem, &size);
        diff.UseStream(mf);
        diff.Write(opts);
        diff.FinishOutput(&e);
        // The memory stream's pointer and size are dependable after the close, so the text is read
        // after it, and the buffer must then be freed by the caller.
        fclose(mf);
        std::string out(mem, size);
        free(mem);
        EXPECT_EQ(out, "1," + std::to_string(lines) + "c1\n" + want + "---\n> other\n")
            << shortReads;
    }
}

TEST_F(FileDiffTest, OutputFileThatCannotBeMadeIsReported)
{
    WriteBytes(dir / "a", "x\n");
    DiffTestFile fa(dir / "a"), fb(dir / "a");
    DiffOptions opts;
    Error e;
    FileDiff diff;
    // The file is compared with itself because the contents do not matter here: the failure comes
    // from creating the output in a folder that does not exist.
    diff.Compare(&fa, &fb, opts, &e);
    std::string name = dir / "no/such/dir/out";
    diff.CreateOutputFile(StrBuf(name.c_str()), &e);
    EXPECT_EQ(ErrorText(e), "write: " + name + ": No such file or directory");
}

// GNU patch applied to our unified and context output gives back the
// second file, over random edits, repeated lines and missing line ends.
TEST_F(FileDiffTest, PatchReproducesTheSecondFile)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 120; ++round)
    {
        bool unified = round % 2 == 0;
        // Missing final line ends are tried with unified output alone, since the context form has
        // no marker from which patch could restore them.
        EditCase c = RandomEdit(rng, round % 3 == 0, unified);
        if (c.a.empty()) c.a = "seed\n";
        // Unified output is tried without context too.
        std::string letters =
            std::string(unified ? "u" : "c") + std::to_string(unified ? rng() % 5 : 1 + rng() % 4);
        DiffResult r = Diff(c.a, c.b, letters.c_str());
        ASSERT_EQ(r.error, "");
        // No output is acceptable only if the edit happened to change nothing.
        if (r.out.empty())
        {
            EXPECT_EQ(c.a, c.b);
            continue;
        }
        // The diff holds hunks without file names, so the two header lines that patch recognises
        // the format by are put in front.
        WriteBytes(dir / "p", (unified ? "--- a\n+++ b\n" : "*** a\n--- b\n") + r.out);
        std::string cmd = "patch -s -f -o " + dir / "out" + " " + dir / "a" + " " + dir / "p" +
                          " >/dev/null 2>&1";
        // Removes the result of the round before, so that a patch run that writes nothing cannot
        // pass with an old file.
        unlink((dir / "out").c_str());
        EXPECT_EQ(system(cmd.c_str()), 0) << letters << "\n" << r.out;
        EXPECT_EQ(ReadBytes(dir / "out"), c.b) << letters << "\n" << r.out;
    }
}

// Without context an empty range is named by the line before it, as
// GNU diff names it.
TEST_F(FileDiffTest, ZeroContextNamesEmptyRangesByTheLineBefore)
{
    const struct
    {
        const char* a;
        const char* b;
        const char* header;
    } rows[] = {
        {"1\n", "1\nx\ny\n", "@@ -1,0 +2,2 @@\n"},
        {"1\n2\n", "x\n1\n2\n", "@@ -0,0 +1 @@\n"},
        {"1\n2\n3\n", "1\n3\n", "@@ -2 +1,0 @@\n"},
    };
    for (const auto& r : rows)
    {
        DiffResult d = Diff(r.a, r.b, "u0");
        std::string header = d.out.substr(0, d.out.find('\n') + 1);
        WriteBytes(dir / "a", r.a);
        WriteBytes(dir / "b", r.b);
        std::string gnu =
            "diff -U0 " + dir / "a" + " " + dir / "b" + " | sed -n 3p > " + dir / "gnu";
        ASSERT_EQ(system(gnu.c_str()), 0);
        EXPECT_EQ(ReadBytes(dir / "gnu"), r.header) << "the oracle";
        // GNU leaves out a count of 1; the numbers are what patch reads.
        for (size_t at; (at = header.find(",1 ")) != std::string::npos;)
            header.erase(at, 2);
        EXPECT_EQ(header, r.header) << d.out;
    }
}

TEST_F(FileDiffTest, MidpointSplitsPastTheCapStillPatch)
{
    // The smallest limit makes the cap 42 here, far below the distance.
    Tunables::Set(T_DIFF_SLIMIT2, 10000);
    std::mt19937 rng(3);
    std::string a, b;
    for (int i = 0; i < 2000; ++i)
    {
        a += "w" + std::to_string(rng() % 5) + "\n";
        b += "w" + std::to_string(rng() % 5) + "\n";
    }
    DiffResult r = Diff(a, b, "u3");
    // The tunable is shared by the whole process, so it is put back right after the diff and
    // before the checks, or later tests would run with the small limit.
    Tunables::Unset(StrPtr("diff.slimit2"));
    WriteBytes(dir / "p", "--- a\n+++ b\n" + r.out);
    std::string cmd =
        "patch -s -f -o " + dir / "out" + " " + dir / "a" + " " + dir / "p" + " >/dev/null 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(ReadBytes(dir / "out"), b);
}

// Where the shortest diff is unique, normal and RCS output are GNU
// diff's, byte for byte.
TEST_F(FileDiffTest, NormalAndRcsEqualGnuDiff)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round)
    {
        // Final line ends are kept here, because the forms compared do not mark a missing one the
        // way GNU diff does.
        EditCase c = RandomEdit(rng, true, false);
        WriteBytes(dir / "a", c.a);
        WriteBytes(dir / "b", c.b);
        std::string files = " " + dir / "a" + " " + dir / "b";
        EXPECT_EQ(RunDiff(dir / "a", dir / "b", "").out, Capture("diff" + files)) << c.a << c.b;
        EXPECT_EQ(RunDiff(dir / "a", dir / "b", "n").out, Capture("diff -n" + files)) << c.a << c.b;
    }
}

TEST_F(FileDiffTest, ReadFailuresAreReported)
{
    std::string text = Lines(1, 3000);
    WriteBytes(dir / "a", text);
    WriteBytes(dir / "b", "first\n" + Lines(2, 3000));
    DiffOptions opts;
    opts.Parse("u");

    // Reading again for the output fails: the diff is cut short, and
    // FinishOutput says so.
    {
        DiffTestFile fa(dir / "a"), fb(dir / "b");
        Error e;
        FileDiff diff;
        diff.Compare(&fa, &fb, opts, &e);
        ASSERT_FALSE(e.Test()) << ErrorText(e);
        // Set after Compare has succeeded, so the failure hits the second reading, the one Write
        // does to print the lines.
        fa.failAt = 0;
        diff.UseStream(fopen("/dev/null", "w"));
        diff.Write(opts);
        diff.FinishOutput(&e);
        EXPECT_EQ(ErrorText(e), "read: " + dir / "a" + ": Input/output error");
    }

    // The deleted-file report of an unreadable file writes nothing and
    // keeps the failure.
    {
        DiffTestFile fa(dir / "a");
        Error e;
        fa.Open(0, &e);
        fa.failAt = 5000;
        char* mem = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&mem, &size);
        FileDiff diff;
        diff.UseStream(out);
        diff.WriteDeletedUnified(&fa, &e);
        fclose(out);
        // The header carries the line count, so the file has to be counted through before the
        // report can begin. A failure on the way therefore leaves the stream empty.
        EXPECT_EQ(size, 0u);
        free(mem);
        EXPECT_EQ(ErrorText(e), "read: " + dir / "a" + ": Input/output error");
    }
}

TEST_F(FileDiffTest, DeletedFileReportKeepsLongLinesWhole)
{
    // The middle line of 10000 characters must come out as one line with a single minus sign. The
    // last line has no line end in the file but gets one in the report and still counts, hence
    // 1,3.
    std::string longLine(10000, 'x');
    WriteBytes(dir / "a", "one\n" + longLine + "\nlast");
    DiffTestFile fa(dir / "a");
    Error e;
    fa.Open(0, &e);
    char* mem = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&mem, &size);
    FileDiff diff;
    diff.UseStream(out);
    diff.WriteDeletedUnified(&fa, &e);
    fclose(out);
    EXPECT_EQ(std::string(mem, size), "@@ -1,3 +1,0 @@\n-one\n-" + longLine + "\n-last\n");
    free(mem);
    EXPECT_FALSE(e.Test());
}
