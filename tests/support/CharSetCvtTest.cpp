#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CharSetCvtUTF16.h"
#include "CharSetTestUtil.h"
#include "CharSetTrace.h"
#include "CharSetValid.h"
#include "CharStep.h"
#include "FoldCaseUTF8.h"
#include "StrBuf.h"

namespace
{
// ConvertNew as a string; "<null>" for a null result.
std::string New(CharSetCvt& c, const std::string& in)
{
    int n = -1;
    char* out = c.ConvertNew(in.data(), int(in.size()), &n);
    if (!out) return "<null>";
    std::string s(out, size_t(n));
    EXPECT_EQ(out[n], 0);
    EXPECT_EQ(out[n + 1], 0);
    delete[] out;
    return s;
}

std::string InPlace(CharSetCvt& c, const std::string& in, bool retry = false)
{
    int n = -1;
    char* out = retry ? c.ConvertInPlaceRetry(in.data(), int(in.size()), &n)
                      : c.ConvertInPlace(in.data(), int(in.size()), &n);
    if (!out) return "<null>";
    EXPECT_EQ(out[n], 0);
    EXPECT_EQ(out[n + 1], 0);
    return std::string(out, size_t(n));
}

// Every code point that UTF-8 can carry, surrogates aside, as one text.
std::string AllCharacters(unsigned step = 1)
{
    std::string s;
    for (unsigned cp = 0; cp < 0x110000; cp += step)
        if (cp < 0xD800 || cp > 0xDFFF) s += Utf8Of(cp);
    return s;
}
} // namespace

// Only well-formed UTF-8 is read: overlong forms, surrogates, code
// points above U+10FFFF and bad trailing bytes are conversion errors in
// every converter from UTF-8, so "C0 AE C0 AE" never becomes "..".
TEST(CharSetCvt, EveryConverterFromUtf8RefusesIllFormedInput)
{
    const char* bad[] = {
        "\xC0\xAE",         // overlong '.'
        "\xE0\x80\xAE",     // overlong '.', three bytes
        "\xF0\x80\x80\xAE", // overlong '.', four bytes
        "\xC1\xBF",         // overlong
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xC3\x2E",         // trailing byte is '.'
        "\xE4\xB8\x2F",     // trailing byte is '/'
        "\x80",             // stray continuation
        "\xF8\x88\x80\x80\x80",
        "\xFF",
    };
    for (int id = 2; id < CharSetApi::Count(); ++id)
    {
        if (id == CharSetApi::Utf8Unchecked || id == CharSetApi::Utf8UncheckedBom)
            continue; // copies bytes unchecked
        auto c = NewCvt(1, id);
        if (id == CharSetApi::Utf8Bom) c = NewCvt(id, 1); // the checked reading direction
        ASSERT_TRUE(c) << id;
        for (const char* b : bad)
        {
            std::string in = std::string("a") + b + "b";
            CvtResult r = RunCvt(*c, in);
            EXPECT_EQ(r.error, 1) << CharSetApi::NameOf(id) << " " << b;
            EXPECT_EQ(r.consumed, 1u) << CharSetApi::NameOf(id);
        }
    }
    // The validator-free "utf8" writing direction and "utf8unchecked"
    // pass bytes through unchecked.
    EXPECT_EQ(RunCvt(*NewCvt(1, 25), "\xED\xA0\x80").out, "\xED\xA0\x80");
    CvtResult r = RunCvt(*NewCvt(18, 1), "x\xED\xA0\x80");
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.out, "x");
}

TEST(CharSetCvt, Utf16AndUtf32AgreeWithIconv)
{
    struct Row
    {
        int id;
        const char* iconvName;
    } rows[] = {{13, "UTF-16LE"}, {14, "UTF-16BE"}, {3, "UTF-16LE"},
                {20, "UTF-32LE"}, {21, "UTF-32BE"}, {19, "UTF-32LE"}};
    std::string all = AllCharacters();
    // The decoders refuse the noncharacters U+FDD0-U+FDEF.
    std::string text;
    for (unsigned cp = 0; cp < 0x110000; ++cp)
        if ((cp < 0xD800 || cp > 0xDFFF) && (cp < 0xFDD0 || cp > 0xFDEF)) text += Utf8Of(cp);
    for (const Row& r : rows)
    {
        Iconv ic("UTF-8", r.iconvName);
        std::string expect;
        ASSERT_TRUE(ic(text, expect));
        auto enc = NewCvt(1, r.id);
        auto dec = NewCvt(r.id, 1);
        std::string wide = New(*enc, text);
        EXPECT_EQ(wide, expect) << r.iconvName;
        EXPECT_EQ(New(*dec, wide), text) << r.iconvName;
        // The full range including U+FDD0-U+FDEF is written.
        EXPECT_NE(New(*enc, all), "<null>");
    }
}

TEST(CharSetCvt, ByteOrderMarks)
{
    // Writing: the mark once after ResetState, in the configured order.
    auto be = NewCvt(1, CharSetApi::Utf16BeBom);
    be->ResetState();
    EXPECT_EQ(New(*be, "A" + Utf8Of(0x10000)), std::string("\xFE\xFF\x00\x41\xD8\x00\xDC\x00", 8));
    auto le32 = NewCvt(1, CharSetApi::Utf32LeBom);
    le32->ResetState();
    EXPECT_EQ(New(*le32, "A"), std::string("\xFF\xFE\x00\x00\x41\x00\x00\x00", 8));
    // A mark already in the source is not doubled.
    auto le = NewCvt(1, CharSetApi::Utf16);
    le->ResetState();
    EXPECT_EQ(New(*le, "\xEF\xBB\xBF"
                       "A"),
              std::string("\xFF\xFE\x41\x00", 4));
    // Without ResetState no mark.
    auto fresh = NewCvt(1, CharSetApi::Utf16LeBom);
    EXPECT_EQ(New(*fresh, "A"), std::string("\x41\x00", 2));

    // Reading: a mark in the data wins over the configured order.
    auto rle = NewCvt(CharSetApi::Utf16Le, 1);
    rle->ResetState();
    EXPECT_EQ(New(*rle, std::string("\xFE\xFF\x00\x41\x00\x42", 6)), "AB");
    rle->ResetState();
    EXPECT_EQ(New(*rle, std::string("\xFF\xFE\x41\x00", 4)), "A");
    auto r32 = NewCvt(CharSetApi::Utf32Le, 1);
    r32->ResetState();
    EXPECT_EQ(New(*r32, std::string("\x00\x00\xFE\xFF\x00\x00\x00\x41", 8)), "A");

    // UTF-8 with mark: written once, dropped on reading.
    auto w8 = NewCvt(1, CharSetApi::Utf8Bom);
    w8->ResetState();
    EXPECT_EQ(InPlace(*w8, "ab"), "\xEF\xBB\xBF"
                                  "ab");
    EXPECT_EQ(InPlace(*w8, "cd"), "cd");
    auto r8 = NewCvt(CharSetApi::Utf8Bom, 1);
    r8->ResetState();
    EXPECT_EQ(InPlace(*r8, "\xEF\xBB\xBF"
                           "ab"),
              "ab");
}

// The whole-text forms retry with a larger buffer from the same start
// state: the mark written by a first, too small attempt is written
// again, and the line count is not doubled.
TEST(CharSetCvt, RetriesStartFromTheSameState)
{
    std::string text(1000, 'x');
    text[500] = '\n';
    for (int id : {CharSetApi::Utf16LeBom, CharSetApi::Utf32BeBom})
    {
        auto c = NewCvt(1, id);
        c->ResetState();
        std::string out = New(*c, text);
        ASSERT_EQ(out.size(), (text.size() + 1) * CharSetApi::UnitSize(id));
        EXPECT_EQ(out.substr(0, 2),
                  id == CharSetApi::Utf16LeBom ? "\xFF\xFE" : std::string("\x00\x00", 2));
        EXPECT_EQ(c->Line(), 2);
    }
    auto c = NewCvt(1, CharSetApi::Utf16LeBom);
    c->ResetState();
    std::string out = InPlace(*c, text);
    EXPECT_EQ(out.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(out.size(), 2002u);
}

TEST(CharSetCvt, Utf16DecodingErrors)
{
    auto dec = NewCvt(CharSetApi::Utf16Le, 1);
    struct Row
    {
        std::string in;
        int error;
        size_t consumed;
        std::string out;
    } rows[] = {
        {std::string("A\0B", 3), 2, 2, "A"},        // odd length
        {std::string("A\0\x00\xD8", 4), 2, 2, "A"}, // high surrogate at the end
        {std::string("A\0\x00\xD8"
                     "B\0",
                     6),
         1, 2, "A"},                                // high surrogate, no low
        {std::string("A\0\x00\xDC", 4), 1, 2, "A"}, // lone low surrogate
        {std::string("A\0\xD0\xFD", 4), 1, 2, "A"}, // U+FDD0
        {std::string("\x3D\xD8\x00\xDE", 4), 0, 4, "\xF0\x9F\x98\x80"},
    };
    for (const Row& r : rows)
    {
        CvtResult got = RunCvt(*dec, r.in);
        EXPECT_EQ(got.error, r.error);
        EXPECT_EQ(got.consumed, r.consumed);
        EXPECT_EQ(got.out, r.out);
    }
    // ConvertNew gives up on the odd byte after the second attempt.
    EXPECT_EQ(New(*dec, std::string("A\0B", 3)), "<null>");
    EXPECT_EQ(InPlace(*dec, std::string("A\0B", 3)), "<null>");

    // UTF-32 beyond U+10FFFF has no UTF-8 form.
    auto d32 = NewCvt(CharSetApi::Utf32Le, 1);
    CvtResult got = RunCvt(*d32, std::string("A\0\0\0\0\0\x11\0", 8));
    EXPECT_EQ(got.error, 1);
    EXPECT_EQ(got.consumed, 4u);
    // A full target is a partial stop, not a loss.
    got = RunCvt(*d32, std::string("\x00\x4E\0\0", 4), 2);
    EXPECT_EQ(got.error, 2);
    EXPECT_EQ(got.consumed, 0u);
}

TEST(CharSetCvt, SingleBytePages)
{
    struct Row
    {
        int id;
        std::string bytes;
        int error;
        std::string utf8;
    } rows[] = {
        {CharSetApi::WinAnsi, "\x81", 1, ""},
        {CharSetApi::WinAnsi, "\x80", 0, "\xE2\x82\xAC"},
        {CharSetApi::Iso8859_15, "\x80", 1, ""},
        {CharSetApi::Iso8859_15, "\xA4", 0, "\xE2\x82\xAC"},
        {CharSetApi::Iso8859_7, "\xD1", 0, "\xCE\xA1"},
        {CharSetApi::Iso8859_1, "\xE9\xA0", 0, "\xC3\xA9\xC2\xA0"},
        {CharSetApi::MacOsRoman, "\xDB\xC6\xF0", 0, "\xE2\x82\xAC\xE2\x88\x86\xEF\xA3\xBF"},
    };
    for (const Row& r : rows)
    {
        CvtResult got = RunCvt(*NewCvt(r.id, 1), r.bytes);
        EXPECT_EQ(got.error, r.error) << CharSetApi::NameOf(r.id);
        EXPECT_EQ(got.out, r.utf8) << CharSetApi::NameOf(r.id);
    }
    // The mark is dropped only at the start of a text.
    auto enc = NewCvt(1, CharSetApi::WinAnsi);
    enc->ResetState();
    EXPECT_EQ(InPlace(*enc, "\xEF\xBB\xBF"
                            "a\xE2\x82\xAC"),
              "a\x80");
    EXPECT_EQ(RunCvt(*enc, "a\xEF\xBB\xBF").error, 1);
    auto latin = NewCvt(1, CharSetApi::Iso8859_1);
    latin->ResetState();
    EXPECT_EQ(InPlace(*latin, "\xEF\xBB\xBF\xC3\xA9"), "\xE9");
    EXPECT_EQ(RunCvt(*latin, "\xC3").error, 2);
}

TEST(CharSetCvt, WholeTextConversions)
{
    auto latin = NewCvt(1, CharSetApi::Iso8859_1);
    std::string cjk = "a" + Utf8Of(0x4E00) + "b";
    EXPECT_EQ(InPlace(*latin, cjk, true), "a?b");
    EXPECT_EQ(InPlace(*latin, cjk), "<null>");
    EXPECT_EQ(New(*latin, cjk), "<null>");
    EXPECT_EQ(InPlace(*latin, ""), "");
    EXPECT_EQ(New(*latin, ""), "");
    // A cut sequence at the end: the input is short, not the buffer.
    EXPECT_EQ(InPlace(*latin, "abc\xC3"), "<null>");
    EXPECT_EQ(InPlace(*latin, "abc\xC3", true), "<null>");
    // Retry steps over whole characters of the source charset.
    auto sjis = NewCvt(CharSetApi::ShiftJis, 1);
    EXPECT_EQ(InPlace(*sjis,
                      "a\x85\x40"
                      "b",
                      true),
              "a?b");
    auto cp936 = NewCvt(1, CharSetApi::Cp936);
    EXPECT_EQ(InPlace(*cp936, "a" + Utf8Of(0x0E01) + Utf8Of(0x10000) + "b", true), "a??b");
    auto utf16 = NewCvt(CharSetApi::Utf16Le, 1);
    EXPECT_EQ(InPlace(*utf16,
                      std::string("A\0\x00\xDC"
                                  "B\0",
                                  6),
                      true),
              "A?B");
    // Growth: a text that expands many times over.
    auto wide = NewCvt(1, CharSetApi::Utf32Le);
    std::string longText(5000, 'z');
    EXPECT_EQ(InPlace(*wide, longText).size(), 20000u);
    EXPECT_EQ(New(*wide, longText).size(), 20000u);
    // The in-place buffer is reused.
    const char* first = wide->ConvertInPlace("ab", 2, nullptr);
    EXPECT_EQ(wide->ConvertInPlace("cd", 2, nullptr), first);
}

TEST(CharSetCvt, LineCounting)
{
    for (int id : {CharSetApi::Iso8859_1, CharSetApi::WinAnsi, CharSetApi::Utf16Le,
                   CharSetApi::Cp936, CharSetApi::ShiftJis, CharSetApi::EucJp, CharSetApi::Utf32})
    {
        auto enc = NewCvt(1, id);
        RunCvt(*enc, "ab\ncd\nefg");
        EXPECT_EQ(enc->Line(), 3) << CharSetApi::NameOf(id);
        EXPECT_EQ(enc->CharCount(), 3) << CharSetApi::NameOf(id);
        auto dec = NewCvt(id, 1);
        std::string bytes = RunCvt(*NewCvt(1, id), "x\ny\nz").out;
        RunCvt(*dec, bytes);
        EXPECT_EQ(dec->Line(), 3) << CharSetApi::NameOf(id);
        EXPECT_EQ(dec->CharCount(), 1) << CharSetApi::NameOf(id);
    }
    auto u8 = NewCvt(CharSetApi::Utf8Bom, 1);
    RunCvt(*u8, "a\nb\n");
    EXPECT_EQ(u8->Line(), 3);
}

TEST(CharSetValid, Utf8Validator)
{
    struct Row
    {
        std::string bytes;
        int result;
        int position;
    } rows[] = {
        {"abc", 1, 3},
        {"\xC3\xA9", 1, 2},
        {"\xE0\x80\x80", 0, 0},
        {"\xE0\xA0\x80", 1, 3},
        {"\xED\x9F\xBF", 1, 3},
        {"\xED\xA0\x80", 0, 0},
        {"\xF0\x8F\xBF\xBF", 0, 0},
        {"\xF0\x90\x80\x80", 1, 4},
        {"\xF4\x8F\xBF\xBF", 1, 4},
        {"\xF4\x90\x80\x80", 0, 0},
        {"ab\xC0\xAE", 0, 2},
        {"a\xF5\x80\x80\x80", 0, 1},
        {"a\x80", 0, 1},
        {"ab\xE4\xB8", 3, 2},
        {"\xC3\x41", 0, 0},
    };
    for (const Row& r : rows)
    {
        CharSetUTF8Valid v;
        const char* pos = nullptr;
        EXPECT_EQ(v.Check(r.bytes.data(), int(r.bytes.size()), &pos), r.result) << r.bytes;
        EXPECT_EQ(pos - r.bytes.data(), r.position) << r.bytes;
    }
    // A sequence may go on in the next call; Reset forgets it.
    CharSetUTF8Valid v;
    EXPECT_EQ(v.Check("\xC3", 1, nullptr), 3);
    EXPECT_EQ(v.Check("\xA9", 1, nullptr), 1);
    EXPECT_EQ(v.Check("\xE0", 1, nullptr), 3);
    EXPECT_EQ(v.Check("\x80\x80", 2, nullptr), 0);
    v.Reset();
    EXPECT_EQ(v.Check("\xE4", 1, nullptr), 3);
    v.Reset();
    EXPECT_EQ(v.Check("\x80", 1, nullptr), 0);
}

TEST(FoldCaseUTF8, FoldsSimpleCases)
{
    struct Row
    {
        std::string in;
        int result;
        std::string out;
    } rows[] = {
        {Utf8Of(0xC0) + "Bc", 0, Utf8Of(0xE0) + "bc"},
        {Utf8Of(0x0391) + Utf8Of(0x0401), 0, Utf8Of(0x03B1) + Utf8Of(0x0451)},
        {Utf8Of(0x212A), 0, "k"},              // KELVIN SIGN
        {Utf8Of(0x1E9E), 0, Utf8Of(0xDF)},     // capital sharp s, status S
        {Utf8Of(0x10400), 0, Utf8Of(0x10428)}, // Deseret
        {Utf8Of(0x2C2F), 0, Utf8Of(0x2C2F)},   // added after 5.2: unchanged
        {Utf8Of(0xFF21), 0, Utf8Of(0xFF41)},
        {"ab\xC3", 1, ""},
        {"\xC0\xAE", 1, ""},
    };
    for (const Row& r : rows)
    {
        StrBuf out;
        EXPECT_EQ(FoldCaseUTF8(StrPtr(r.in.data(), int(r.in.size())), out), r.result) << r.in;
        if (!r.result)
        {
            EXPECT_EQ(std::string(out.Text(), size_t(out.Length())), r.out) << r.in;
        }
    }
}

namespace
{
std::vector<std::string> traced;
void Capture(const char* line)
{
    traced.emplace_back(line);
}
} // namespace

TEST(CharSetCvt, TraceLines)
{
    traced.clear();
    CharSetTrace::SetSink(Capture);
    NewCvt(1, 25)->TraceMapping(0x12345, 0x41);
    NewCvt(1, 25)->TraceUnmapped(0x41, 0x42, 0xFFFE);
    NewCvt(28, 1)->TraceMapping(0x8140, 0x4E02);
    NewCvt(1, 4)->TraceUnmapped(0x4E00, 0x88EA, 0x4E00);
    NewCvt(5, 1)->TraceMapping(0x2121, 0x4E02);
    NewCvt(5, 1)->TraceUnmapped(0xB1, 0xFF71, 0xA1A1);
    NewCvt(1, 5)->TraceMapping(0x3000, 0xA1A1);
    CharSetTrace::SetSink(nullptr);
    std::vector<std::string> expect = {
        "2345 -> 0041\n",         "0041 -> 0042 -> unknown\n",
        "8140 -> U+4e02\n",       "U+4e00 -> 88ea -> U+4e00\n",
        "8fa1a1 -> U+4e02\n",     "  8eb1",
        " -> U+ff71 ->   a1a1\n", "U+3000 ->   a1a1\n",
    };
    EXPECT_EQ(traced, expect);
}
