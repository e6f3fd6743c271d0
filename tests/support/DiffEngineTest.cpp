#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "DiffAnalysis.h"
#include "DiffSequence.h"
#include "DiffTestFile.h"
#include "Tunables.h"

namespace
{
struct Span
{
    int startA, endA, startB, endB;
    bool operator==(const Span&) const = default;
};

class DiffEngine : public ::testing::Test
{
protected:
    std::string File(const std::string& name, const std::string& bytes)
    {
        std::string path = dir / name;
        WriteBytes(path, bytes);
        return path;
    }

    // The token lengths of a text under a reader mode.
    std::vector<int> Tokens(const std::string& text, int mode)
    {
        DiffTestFile f(File("t", text));
        DiffOptions opts;
        opts.mode = mode;
        Error e;
        DiffSequence s(&f, opts, &e);
        EXPECT_FALSE(e.Test()) << ErrorText(e);
        std::vector<int> lengths;
        for (int i = 0; i < s.Count(); ++i)
            lengths.push_back(int(s.Length(i)));
        return lengths;
    }

    std::vector<Span> Runs(const std::string& a, const std::string& b, int mode = 0)
    {
        DiffTestFile fa(File("a", a)), fb(File("b", b));
        DiffOptions opts;
        opts.mode = mode;
        Error e;
        FileDiff diff;
        diff.Compare(&fa, &fb, opts, &e);
        EXPECT_FALSE(e.Test()) << ErrorText(e);
        std::vector<Span> runs;
        for (DiffRun* r = diff.Analysis()->FirstRun(); r; r = r->next)
            runs.push_back({r->startA, r->endA, r->startB, r->endB});
        return runs;
    }

    ScratchDir dir;
};

uint32_t SlowHash(const std::string& s)
{
    uint32_t h = 0;
    for (unsigned char c : s)
        h = h * 293 + c;
    return h;
}
} // namespace

TEST(DiffHash, FourBytesAtOnceEqualTheByteLoop)
{
    EXPECT_EQ(DiffSequence::HashBytes(0, "ab", 2), 97u * 293 + 98);
    std::string s;
    for (int i = 0; i < 300; ++i)
    {
        s += char(i * 37 + 11);
        EXPECT_EQ(DiffSequence::HashBytes(0, s.data(), int64_t(s.size())), SlowHash(s)) << i;
    }
    // Chained over a cut, as across buffer refills.
    EXPECT_EQ(DiffSequence::HashBytes(DiffSequence::HashBytes(0, s.data(), 7), s.data() + 7, 100),
              SlowHash(s.substr(0, 107)));
}

TEST_F(DiffEngine, EmptyFilesGiveTheSentinelRunsOnly)
{
    EXPECT_EQ(Runs("", ""), (std::vector<Span>{{0, 0, 0, 0}}));
    EXPECT_EQ(Runs("", "a\nb\nc\n"), (std::vector<Span>{{0, 0, 0, 0}, {0, 0, 3, 3}}));
    EXPECT_EQ(Runs("a\nb\n", "a\nb\n"), (std::vector<Span>{{0, 2, 0, 2}}));
}

TEST_F(DiffEngine, ReadersCutTokens)
{
    struct Row
    {
        int mode;
        std::string text;
        std::vector<int> lengths;
    } rows[] = {
        {DiffOptions::Lines, "a\nbc\nd", {2, 3, 1}},
        {DiffOptions::Lines, "a\r\nb\rc\n", {3, 4}},
        {DiffOptions::Words, "ab  c\n", {3, 1, 2}},
        {DiffOptions::Words, "a\tb\vc\fd\re", {2, 2, 2, 2, 1}},
        {DiffOptions::IgnoreLineEnds, "a\r\nb\rc\nd", {3, 2, 2, 1}},
        {DiffOptions::IgnoreBlanks, "a b\r\r\n", {4, 2}},
        {DiffOptions::CharClasses, "foo, bar\r\n\n", {3, 1, 1, 3, 2, 1}},
        {DiffOptions::CharClasses, "\r\rx\xc3\xa9y!=\t \n", {2, 4, 2, 2, 1}},
        {DiffOptions::CharClasses, "", {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Tokens(r.text, r.mode), r.lengths) << r.mode << " " << r.text;
}

// Two one-line files: whether a reader mode takes them for equal.
TEST_F(DiffEngine, WhiteSpaceAndLineEndModes)
{
    struct Row
    {
        int mode;
        const char* a;
        const char* b;
        bool equal;
    } rows[] = {
        {DiffOptions::Lines, "abc", "abc\n", false},
        {DiffOptions::Lines, "abc\r\n", "abc\n", false},
        {DiffOptions::IgnoreLineEnds, "abc", "abc\n", true},
        {DiffOptions::IgnoreLineEnds, "abc\r\n", "abc\n", true},
        {DiffOptions::IgnoreLineEnds, "abc\r", "abc\n", true},
        {DiffOptions::IgnoreLineEnds, "abc\r\n", "abc\r", true},
        {DiffOptions::IgnoreLineEnds, "abc\n", "abd\n", false},
        {DiffOptions::IgnoreLineEnds, "a b\n", "a  b\n", false},
        {DiffOptions::IgnoreBlankAmount, "a  b\n", "a b  \n", true},
        {DiffOptions::IgnoreBlankAmount, "a\t b\r\n", "a b", true},
        {DiffOptions::IgnoreBlankAmount, "ab\n", "a b\n", false},
        {DiffOptions::IgnoreBlankAmount, "ab\n", "a b  \n", false},
        {DiffOptions::IgnoreBlankAmount, "a b\n", "a c\n", false},
        {DiffOptions::IgnoreBlanks, "ab\n", "a  b\n", true},
        {DiffOptions::IgnoreBlanks, "ab\n", "a b  \r\n", true},
        {DiffOptions::IgnoreBlanks, " \tab", "ab\n", true},
        {DiffOptions::IgnoreBlanks, "ab\n", "ac\n", false},
        {DiffOptions::Words, "a b\n", "a  b\n", false},
    };
    for (const Row& r : rows)
    {
        std::vector<Span> runs = Runs(r.a, r.b, r.mode);
        bool equal = runs.size() == 1 && runs[0].endA == 1 && runs[0].endB == 1;
        EXPECT_EQ(equal, r.equal) << r.mode << " [" << r.a << "] [" << r.b << "]";
    }
}

TEST_F(DiffEngine, EqualHashesOfDifferentLinesAreAChange)
{
    // These two lines share their hash.
    ASSERT_EQ(SlowHash("k180060\n"), SlowHash("k47304409\n"));
    EXPECT_EQ(Runs("a\nk180060\nb\n", "a\nk47304409\nb\n"),
              (std::vector<Span>{{0, 1, 0, 1}, {2, 3, 2, 3}}));
}

TEST(DiffCap, FollowsTheLimits)
{
    EXPECT_EQ(DiffAnalysis::CapFor(100000, 100000, 0), 100);
    EXPECT_EQ(DiffAnalysis::CapFor(1000, 1000, 0), 1000);
    EXPECT_EQ(DiffAnalysis::CapFor(20000, 20000, 0), 5000);
    EXPECT_EQ(DiffAnalysis::CapFor(20000, 20000, 1), 500);
    EXPECT_EQ(DiffAnalysis::CapFor(10, 10, 0), 42);
    EXPECT_EQ(DiffAnalysis::CapFor(0, 0, 0), 42);
}

TEST_F(DiffEngine, ReadFailureWhileLoadingIsReported)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + "\n";
    DiffTestFile fa(File("a", text)), fb(File("b", text));
    fb.failAt = 9000; // in the middle of the second file
    DiffOptions opts;
    Error e;
    FileDiff diff;
    diff.Compare(&fa, &fb, opts, &e);
    EXPECT_TRUE(e.IsError());
    EXPECT_NE(ErrorText(e).find("read: " + dir / "b"), std::string::npos) << ErrorText(e);
}

namespace
{
// Lines of a text: mostly distinct, with blank lines and a few common
// ones repeated as in real sources, so that equal lines compete.
std::string RandomLine(std::mt19937& rng)
{
    static const char* common[] = {"", "}", "{", "return 0;", "break;"};
    if (rng() % 4 == 0) return common[rng() % 5];
    return "line " + std::to_string(rng() % 100000);
}

// A copy of lines under a random edit script: blocks deleted, inserted,
// replaced and moved.
std::vector<std::string> Edit(std::vector<std::string> lines, std::mt19937& rng, int edits)
{
    for (int i = 0; i < edits; ++i)
    {
        size_t at = lines.empty() ? 0 : rng() % (lines.size() + 1);
        size_t len = 1 + rng() % 8;
        size_t end = std::min(lines.size(), at + len);
        switch (rng() % 4)
        {
        case 0:
            lines.erase(lines.begin() + long(at), lines.begin() + long(end));
            break;
        case 1:
            for (size_t k = 0; k < len; ++k)
                lines.insert(lines.begin() + long(at), RandomLine(rng));
            break;
        case 2:
            for (size_t k = at; k < end; ++k)
                lines[k] = RandomLine(rng);
            break;
        default:
        {
            std::vector<std::string> block(lines.begin() + long(at), lines.begin() + long(end));
            lines.erase(lines.begin() + long(at), lines.begin() + long(end));
            size_t to = lines.empty() ? 0 : rng() % (lines.size() + 1);
            lines.insert(lines.begin() + long(to), block.begin(), block.end());
        }
        }
    }
    return lines;
}

std::string Join(const std::vector<std::string>& lines, bool lastLf)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    if (!lastLf && !text.empty()) text.pop_back();
    return text;
}
} // namespace

// The shortcuts of the search (ranges that cannot agree, ranges that
// cannot meet within the cap) must not move a single run: the output of
// every form equals that of the full search, also where the cap cuts
// the search short (a small limit gives the least cap, 42).
TEST_F(DiffEngine, ShortcutsGiveTheSameOutputAsTheFullSearch)
{
    std::mt19937 rng(18);
    const char* forms[] = {"u", "", "c2", "u0", "n", "s"};
    for (int round = 0; round < 240; ++round)
    {
        int size = round % 3 == 0 ? int(rng() % 20) : int(rng() % 1500);
        std::vector<std::string> base;
        for (int i = 0; i < size; ++i)
            base.push_back(RandomLine(rng));
        int edits = round % 5 == 0 ? size : int(rng() % 60);
        std::vector<std::string> other =
            round % 17 == 0 ? Edit({}, rng, 1 + size / 4) : Edit(base, rng, edits);
        std::string a = File("ra", Join(base, rng() % 2)), b = File("rb", Join(other, rng() % 2));
        if (round % 2) Tunables::Set(T_DIFF_SLIMIT2, 1000);
        const char* form = forms[round % 6];
        DiffResult full = RunDiff(a, b, form, false, true);
        DiffResult quick = RunDiff(a, b, form);
        Tunables::UnsetAll();
        ASSERT_EQ(quick.error, full.error) << round;
        ASSERT_EQ(quick.out, full.out) << "round " << round << " form " << form;
    }
}

// Edits that bring only new lines (deletions, insertions and
// replacements of lines found nowhere else) leave one way to pair the
// rest, taken without a search where the search would find it: the
// output must still be the full search's, with lines repeated on both
// sides, under a cap that cuts the search, and around an equal hash of
// different lines.
TEST_F(DiffEngine, EditsOfNewLinesGiveTheFullSearchsOutput)
{
    std::mt19937 rng(1818);
    const char* forms[] = {"u", "", "c2", "s"};
    int fresh = 0;
    for (int round = 0; round < 120; ++round)
    {
        int size = int(rng() % 3000);
        std::vector<std::string> a;
        for (int i = 0; i < size; ++i)
            a.push_back(RandomLine(rng));
        if (round % 7 == 0 && size) a[rng() % a.size()] = "weuzaetzn"; // shares its hash with:
        std::vector<std::string> b = a;
        for (int edits = int(rng() % 400); edits > 0 && !b.empty(); --edits)
        {
            size_t at = rng() % b.size();
            switch (rng() % 3)
            {
            case 0:
                b.erase(b.begin() + long(at));
                break;
            case 1:
                b.insert(b.begin() + long(at), "new " + std::to_string(fresh++));
                break;
            default:
                b[at] =
                    round % 7 == 0 && edits == 1 ? "ulnuhjmpv" : "new " + std::to_string(fresh++);
            }
        }
        if (round % 5 == 4) b = Edit(b, rng, 3); // a few moves too
        if (round % 2) Tunables::Set(T_DIFF_SLIMIT2, 1000 + 20000 * (round % 3));
        std::string fa = File("na", Join(a, true)), fb = File("nb", Join(b, true));
        const char* form = forms[round % 4];
        DiffResult full = RunDiff(fa, fb, form, false, true);
        DiffResult quick = RunDiff(fa, fb, form);
        Tunables::UnsetAll();
        ASSERT_EQ(quick.out, full.out) << "round " << round << " form " << form;
    }
}

// A pair of equal hashes but different text inside a run of lines: the
// block confirmation finds it as the token by token one does.
TEST_F(DiffEngine, BlockConfirmationFindsAPairThatOnlySharesItsHash)
{
    // Of the same length, and of different lengths.
    for (auto [x, y] : {std::pair{"weuzaetzn\n", "ulnuhjmpv\n"}, {"k180060\n", "k47304409\n"}})
    {
        std::string common = "a\nb\nc\n", a = common + x + common, b = common + y + common;
        for (const char* form : {"", "u", "s"})
            EXPECT_EQ(RunDiff(File("ha", a), File("hb", b), form).out,
                      RunDiff(File("ha", a), File("hb", b), form, false, true).out)
                << form;
        EXPECT_EQ(Runs(a, b), (std::vector<Span>{{0, 3, 0, 3}, {4, 7, 4, 7}})) << x;
    }
}

// No line in common: one change replaces everything, without a search.
TEST_F(DiffEngine, FilesWithoutACommonLineAreOneChange)
{
    std::string a, b;
    for (int i = 0; i < 3000; ++i)
    {
        a += "a" + std::to_string(i) + "\n";
        b += "b" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(Runs(a, b), (std::vector<Span>{{0, 0, 0, 0}, {3000, 3000, 3000, 3000}}));
    DiffResult r = RunDiff(File("x", a), File("y", b), "s");
    EXPECT_EQ(
        r.out,
        "add 0 chunks 0 lines\ndeleted 0 chunks 0 lines\nchanged 1 chunks 3000 / 3000 lines\n");
}

// A range whose distance is exactly twice the cap still meets in the
// search (its one agreeing line is found); one more and the range is
// split at its midpoint, losing that line, in both ways alike.
TEST_F(DiffEngine, TheCapBoundsTheSearchAtTwiceItsRounds)
{
    Tunables::Set(T_DIFF_SLIMIT2, 10000);
    for (int k : {42, 43})
    {
        std::string pad, a, b;
        for (int i = 0; i < 200; ++i)
            pad += "p" + std::to_string(i) + "\n";
        a = b = pad;
        for (int i = 0; i < k; ++i)
            a += "u" + std::to_string(i) + "\n";
        a += "c\n";
        b += "c\n";
        for (int i = 0; i < k; ++i)
            b += "v" + std::to_string(i) + "\n";
        a += pad;
        b += pad;
        std::string fa = File("ka", a), fb = File("kb", b);
        DiffResult quick = RunDiff(fa, fb, "s"), full = RunDiff(fa, fb, "s", false, true);
        EXPECT_EQ(quick.out, full.out) << k;
        EXPECT_EQ(quick.out.find("changed 0 chunks") != std::string::npos, k == 42) << quick.out;
    }
    Tunables::UnsetAll();
}
