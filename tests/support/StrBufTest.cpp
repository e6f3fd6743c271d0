/*
 * Pins down StrBuf's block growth, appends, length changes and trimming, and StrPtr's number
 * parsing, formatting and comparisons. Most tests push a table of rows through one call and stream
 * the row into the failure message. Block sizes are compared exactly, so a change to the growth
 * rule has to be matched here. Comparison results depend on the global caseMode, which the tests
 * switch through a guard that puts the previous value back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "StrBuf.h"

namespace
{
// The member initializer runs before the constructor body, so saved holds the mode from before the
// switch. The destructor restores it even when an ASSERT leaves the test early.
struct CaseModeGuard
{
    int saved = caseMode.load();
    explicit CaseModeGuard(int mode) { caseMode = mode; }
    ~CaseModeGuard() { caseMode = saved; }
};

// Reduces a result to -1, 0 or 1, since the tables state only the order and not the distance: 7
// gives 1 - 0, -7 gives 0 - 1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

TEST(StrBuf, NewStringIsEmptyTerminatedAndUnallocated)
{
    StrBuf s;
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Size(), 0);
    EXPECT_STREQ(s.Text(), "");
    s.Terminate();
    EXPECT_EQ(s.Size(), 0);
}

// Size counts the block, which needs Length plus one byte for the terminator. A zero-length first
// append already takes a block of 2, so the "b" that follows fits without growing; likewise 99
// bytes take 101, and the hundredth uses the spare byte.
TEST(StrBuf, GrowthRule)
{
    struct Row
    {
        int first, second, size;
    } rows[] = {
        {4094, 0, 4096},               // needs 4095: one spare byte below 4 KB
        {4095, 0, 4096},               // needs 4096: exactly that
        {5000, 0, 5001},               // at and above 4 KB: no spare byte
        {0, 1, 2},       {99, 1, 101}, // the spare byte of the tight block is used first
    };
    for (const Row& r : rows)
    {
        StrBuf s;
        std::string a(r.first, 'a');
        s.Append(a.c_str(), r.first);
        if (r.second) s.Append("b", 1);
        EXPECT_EQ(s.Size(), r.size) << r.first << "+" << r.second;
        EXPECT_EQ(s.Length(), r.first + r.second);
        EXPECT_EQ(s.Text()[s.Length()], 0);
    }

    // Ten bytes in a block of eleven; one more byte needs twelve.
    StrBuf s;
    s.Append("123456789", 9);
    s.Extend('0');
    ASSERT_EQ(s.Size(), 11);
    // Growing an existing block reserves more than the tight rule, which would give 13 here.
    s.Append("x", 1);
    EXPECT_EQ(s.Size(), 63);
    EXPECT_STREQ(s.Text(), "1234567890x");
}

TEST(StrBuf, AppendFromOwnBufferWhileGrowingIsSafe)
{
    StrBuf s("0123456789");
    // The source is the very block that growing replaces, so its bytes must be copied before the
    // old block goes. Six doublings of 10 bytes give 640.
    for (int i = 0; i < 6; ++i)
        s.Append(s.Text(), s.Length()); // grows every time
    EXPECT_EQ(s.Length(), 10 << 6);
    for (int i = 0; i < s.Length(); ++i)
        ASSERT_EQ(s.Text()[i], char('0' + i % 10));
    s.Append(s.Text() + 3, 4);
    EXPECT_EQ(std::string(s.End() - 4), "3456");
}

TEST(StrBuf, HugeAppendFailsWithoutTouchingTheString)
{
    StrBuf s("keep");
    // Four bytes are already in use, so the total would overflow an int. Alloc answers with null
    // and leaves length and text as they were.
    char* at = s.Alloc(0x7FFFFFFF);
    EXPECT_EQ(at, nullptr);
    EXPECT_EQ(s, StrPtr("keep"));
    s.Append("x", -1);
    EXPECT_STREQ(s.Text(), "keep");
}

TEST(StrBuf, SetAndExtendAndAlloc)
{
    StrBuf s("abc");
    s.Set(s);
    s.Set(s.Text());
    EXPECT_STREQ(s.Text(), "abc");
    s.Set(s.Text(), 2);
    EXPECT_STREQ(s.Text(), "ab");
    // Extend is followed by Terminate before the text is read as a C string; the same holds for
    // bytes written through Alloc.
    s.Extend('z');
    EXPECT_EQ(s.Length(), 3);
    s.Terminate();
    EXPECT_STREQ(s.Text(), "abz");
    // Alloc adds the two bytes to the length and returns where they start; the caller fills them
    // in.
    char* p = s.Alloc(2);
    p[0] = '1';
    p[1] = '2';
    s.Terminate();
    EXPECT_STREQ(s.Text(), "abz12");
    s.Clear();
    EXPECT_STREQ(s.Text(), "");
    s << "n=" << -42 << StrPtr("!");
    EXPECT_STREQ(s.Text(), "n=-42!");
    StrBuf moved(std::move(s));
    EXPECT_STREQ(moved.Text(), "n=-42!");
    EXPECT_EQ(s.Length(), 0);
}

// "abcdef" needs 7 bytes and gets one spare, so the block is 8. SetLength clamps to 0 through 7,
// keeping one byte for the terminator.
TEST(StrBuf, SetLengthStaysInsideTheBlock)
{
    struct Row
    {
        int n, length;
    } rows[] = {{3, 3}, {6, 6}, {7, 7}, {8, 7}, {100, 7}, {-5, 0}};
    for (const Row& r : rows)
    {
        StrBuf s("abcdef"); // a block of 8
        s.SetLength(r.n);
        EXPECT_EQ(s.Length(), r.length) << r.n;
        EXPECT_EQ(s.Text()[s.Length()], 0) << r.n;
        s.Append(std::string(50, 'x').c_str()); // grows, copying the kept bytes
        // At length 7 the last byte lies beyond the original text, so only the first six have a
        // known value.
        const int kept = r.length < 6 ? r.length : 6;
        EXPECT_EQ(std::string(s.Text(), kept), std::string("abcdef", kept)) << r.n;
    }
    // Without a block there is no room to expose, so the length stays 0.
    StrBuf empty;
    empty.SetLength(4);
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.Size(), 0);
}

TEST(StrBuf, StripBlanks)
{
    // Only spaces count as blanks; the tab rows keep their tabs.
    struct Row
    {
        const char *in, *both, *trailing;
    } rows[] = {
        {"  a b  ", "a b", "  a b"}, {"   ", "", ""}, {"\ta\t ", "\ta\t", "\ta\t"}, {"", "", ""}};
    for (const Row& r : rows)
    {
        StrBuf a(r.in), b(r.in);
        a.StripBlanks();
        b.StripTrailingBlanks();
        EXPECT_STREQ(a.Text(), r.both) << '"' << r.in << '"';
        EXPECT_STREQ(b.Text(), r.trailing) << '"' << r.in << '"';
    }
}

TEST(StrPtr, ParseAndIsInteger)
{
    EXPECT_EQ(StrPtr::ParseInt64(" -12x"), -12);
    EXPECT_EQ(StrPtr::ParseInt64("+"), 0);
    EXPECT_EQ(StrPtr::ParseInt64("\t+7"), 7);
    EXPECT_EQ(StrPtr::ParseInt64("18446744073709551617"), 1); // wraps
    // The literal is split because a hex escape would otherwise take in the 5 as another digit.
    EXPECT_EQ(StrPtr::ParseInt64("\xA0"
                                 "5"),
              0); // 0xA0 is not white space
    struct Row
    {
        const char* text;
        int integer;
    } rows[] = {{" 42", 1}, {"-7", 1}, {"", 0}, {"+", 0}, {"4 2", 0}, {"42 ", 0}, {"+0", 1}};
    for (const Row& r : rows)
        EXPECT_EQ(StrPtr(r.text).IsInteger(), r.integer) << '"' << r.text << '"';
}

TEST(StrPtr, Formatters)
{
    char buf[32];
    // The formatters take the end of the buffer and return the start of the text. The longest
    // value here, 20 characters and a terminator, fits in 32 bytes.
    char* end = buf + sizeof buf;
    EXPECT_STREQ(StrPtr::FormatInt64(0, end), "0");
    EXPECT_STREQ(StrPtr::FormatInt64(-9223372036854775807LL - 1, end), "-9223372036854775808");
    EXPECT_STREQ(StrPtr::FormatHex(0, end), "0x0");
    EXPECT_STREQ(StrPtr::FormatHex(0x41210409, end), "0x41210409");
    EXPECT_STREQ(StrPtr::FormatHex(0xDEADBEEF, end), "0xDEADBEEF");
    EXPECT_STREQ(StrPtr::FormatSize(1536, end, 1024), "1K");
    EXPECT_STREQ(StrPtr::FormatSize(999, end, 1000), "999B");
}

TEST(StrPtr, EqualitySuffixAndStartsOf)
{
    StrPtr abc("abc");
    EXPECT_EQ(abc == "abc", 1);
    EXPECT_EQ(abc == "abcd", 0);
    EXPECT_EQ(abc == "ab", 0);
    EXPECT_EQ(abc != StrPtr("abd"), 1);
    EXPECT_EQ(abc.HasSuffix("bc", 2), 1);
    EXPECT_EQ(abc.HasSuffix("Bc", 2), 0);
    EXPECT_EQ(abc.HasSuffix("xabc", 4), 0);
    EXPECT_EQ(abc.HasSuffix("c", -1), 0); // a negative count reads nothing
    StrBuf filled("abc");
    filled.FillChar('-', -1);
    filled.FillChar('-', 2);
    EXPECT_STREQ(filled.Text(), "--c");
    EXPECT_EQ(abc.StartsOf("abcdef"), 0);
    EXPECT_NE(abc.StartsOf("abd"), 0);
}

// Mode 0 compares exactly, mode 1 folds ASCII letters, and mode 2 folds first and lets exact bytes
// break a tie. So "abc" against "ABD" is 1, -1, -1, while against "ABC" it is 1, 0, 1.
TEST(StrPtr, ComparisonModes)
{
    struct Row
    {
        const char *a, *b;
        int mode0, mode1, mode2; // signs
    } rows[] = {
        {"abc", "ABD", 1, -1, -1}, {"abc", "ABC", 1, 0, 1},
        {"ABC", "abc", -1, 0, -1}, {"abc", "abc", 0, 0, 0},
        {"ab", "abc", -1, -1, -1}, {"\xC9", "\xE9", -1, -1, -1}, // accented letters never fold
        {"a_", "A", 1, 1, 1},
    };
    for (const Row& r : rows)
    {
        const int expect[] = {r.mode0, r.mode1, r.mode2};
        for (int mode = 0; mode < 3; ++mode)
        {
            CaseModeGuard g(mode);
            EXPECT_EQ(Sign(StrPtr::CaseCompare(r.a, r.b)), expect[mode])
                << r.a << " vs " << r.b << " mode " << mode;
            // CompareN agrees with CaseCompare when it sees both ends
            EXPECT_EQ(Sign(StrPtr(r.a, int(strlen(r.a)) + 1).CompareN(StrPtr(r.b))), expect[mode])
                << r.a << " vs " << r.b << " mode " << mode;
        }
    }
}

TEST(StrPtr, CharHelpersAndFixedFolding)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        CaseModeGuard g(mode);
        // In mode 2 the two character helpers disagree on purpose: 'a' and 'A' compare as 0 but
        // are not equal.
        EXPECT_EQ(StrPtr::CharEqual('a', 'A'), mode == 1);
        EXPECT_EQ(StrPtr::CharCompare('a', 'A') == 0, mode != 0);
        EXPECT_EQ(Sign(StrPtr::CompareFolded("Abc", "abD")), -1);
        EXPECT_EQ(StrPtr::CompareNoCase("HELLO", "hello"), 0);
    }
    CaseModeGuard g(2);
    // A whole-span match under folding is 0 even in the hybrid mode.
    EXPECT_EQ(StrPtr("ABC").CompareN(StrPtr("abcdef")), 0);
}

TEST(StrPtr, NaturalCompare)
{
    // Digit runs compare by value, so 10 follows 9, but a leading zero makes "05" sort before "5".
    // Blanks and letter case are ignored.
    struct Row
    {
        const char *a, *b;
        int sign;
    } rows[] = {
        {"file2", "file10", -1}, {"file10", "file2", 1}, {"a 1", "a1", 0},
        {"x1.05", "x1.5", -1},   {"ABC", "abc", 0},      {"v1.10", "v1.9", 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Sign(StrPtr::NaturalCompare(r.a, r.b)), r.sign) << r.a << " vs " << r.b;
}
