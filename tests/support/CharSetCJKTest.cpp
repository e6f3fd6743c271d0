// The values the double-byte and multi-byte code pages are stated to
// have, each pinned, and their user-defined areas.
#include <gtest/gtest.h>

#include <string>

#include "CharSetTestUtil.h"
#include "CodePageTables.h"

namespace
{
// Serves both tables with the roles swapped: in kDecode the bytes are the input and ucs the
// expected result, in kEncode ucs is the input. The tables are not inverses. Cp950 0xA2A4 and
// 0xF9F9 both decode to U+2550, but U+2550 encodes only to 0xF9F9, and Shift-JIS writes U+00A5 as
// 0x5C, which reads back as U+005C.
struct Pinned
{
    int id;
    std::string bytes;
    unsigned ucs; // 0: the bytes cannot be decoded
};

// Decoding that must give exactly these characters.
const Pinned kDecode[] = {
    {CharSetApi::Cp936, "\x80", 0x20AC},
    {CharSetApi::Cp950, "\xA2\xA4", 0x2550},
    {CharSetApi::Cp950, "\xF9\xF9", 0x2550},
    {CharSetApi::ShiftJis, "\xF0\x40", 0xE000},
    {CharSetApi::ShiftJis, "\xF0\x7E", 0xE03E},
    {CharSetApi::ShiftJis, "\xF0\x80", 0xE03F},
    {CharSetApi::ShiftJis, "\xF9\xFC", 0xE757},
    {CharSetApi::ShiftJis, "\x5C", 0x5C},
    {CharSetApi::ShiftJis, "\x7E", 0x7E},
    {CharSetApi::ShiftJis, "\xA0", 0xF8F0},
    {CharSetApi::ShiftJis, "\xFD", 0xF8F1},
    {CharSetApi::ShiftJis, "\xFF", 0xF8F3},
    {CharSetApi::ShiftJis, "\xB1", 0xFF71},
    {CharSetApi::ShiftJis, "\x87\x40", 0x2460}, // NEC row 13
    {CharSetApi::ShiftJis, "\xED\x40", 0x7E8A}, // NEC-selected IBM extension
    {CharSetApi::ShiftJis, "\xFA\x5C", 0x7E8A}, // IBM extension
    {CharSetApi::EucJp, "\xF5\xA1", 0xE000},
    {CharSetApi::EucJp, "\xFE\xFE", 0xE3AB},
    {CharSetApi::EucJp, "\x8F\xF5\xA1", 0xE3AC},
    {CharSetApi::EucJp, "\x8F\xFE\xFE", 0xE757},
    {CharSetApi::EucJp, "\x8E\xB1", 0xFF71},
    {CharSetApi::EucJp, "\x8F\xA2\xC3", 0xFFE4},
    {CharSetApi::EucJp, "\xAD\xA1", 0x2460},
    {CharSetApi::EucJp, "\xF9\xA1", 0xE178}, // user-defined, not the 20932 kanji
};

// Encoding that must give exactly these bytes.
const Pinned kEncode[] = {
    {CharSetApi::Cp936, "\x80", 0x20AC},         {CharSetApi::Cp950, "\xF9\xF9", 0x2550},
    {CharSetApi::Cp950, "\xF9\xE9", 0x255E},     {CharSetApi::Cp950, "\xF9\xEB", 0x2561},
    {CharSetApi::Cp950, "\xF9\xEA", 0x256A},     {CharSetApi::Cp950, "\xF9\xFA", 0x256D},
    {CharSetApi::Cp950, "\xF9\xFB", 0x256E},     {CharSetApi::Cp950, "\xF9\xFD", 0x256F},
    {CharSetApi::Cp950, "\xF9\xFC", 0x2570},     {CharSetApi::Cp950, "\xA4\x51", 0x5341},
    {CharSetApi::Cp950, "\xA4\xCA", 0x5345},     {CharSetApi::ShiftJis, "\xF0\x40", 0xE000},
    {CharSetApi::ShiftJis, "\xF0\x80", 0xE03F},  {CharSetApi::ShiftJis, "\xF9\xFC", 0xE757},
    {CharSetApi::ShiftJis, "\x5C", 0x00A5},      {CharSetApi::ShiftJis, "\x7E", 0x203E},
    {CharSetApi::ShiftJis, "\x81\x91", 0x00A2},  {CharSetApi::ShiftJis, "\x81\x92", 0x00A3},
    {CharSetApi::ShiftJis, "\x81\xCA", 0x00AC},  {CharSetApi::ShiftJis, "\x81\x61", 0x2016},
    {CharSetApi::ShiftJis, "\x81\x7C", 0x2212},  {CharSetApi::ShiftJis, "\x81\x60", 0x301C},
    {CharSetApi::ShiftJis, "\xA0", 0xF8F0},      {CharSetApi::ShiftJis, "\xFF", 0xF8F3},
    {CharSetApi::ShiftJis, "\x81\xE6", 0x2235}, // JIS X 0208 before NEC row 13 and IBM
    {CharSetApi::ShiftJis, "\x87\x54", 0x2160}, // NEC row 13 before IBM
    {CharSetApi::ShiftJis, "\xFA\x5C", 0x7E8A}, // IBM, never NEC-selected
    {CharSetApi::ShiftJis, "\x81\xCA", 0xFFE2},  {CharSetApi::EucJp, "\x8E\xB1", 0xFF71},
    {CharSetApi::EucJp, "\xF5\xA1", 0xE000},     {CharSetApi::EucJp, "\xFE\xFE", 0xE3AB},
    {CharSetApi::EucJp, "\x8F\xF5\xA1", 0xE3AC}, {CharSetApi::EucJp, "\x8F\xFE\xFE", 0xE757},
    {CharSetApi::EucJp, "\xA1\xF1", 0x00A2},     {CharSetApi::EucJp, "\xA1\xF2", 0x00A3},
    {CharSetApi::EucJp, "\x5C", 0x00A5},         {CharSetApi::EucJp, "\x8F\xA2\xC3", 0x00A6},
    {CharSetApi::EucJp, "\xA2\xCC", 0x00AC},     {CharSetApi::EucJp, "\xA1\xC2", 0x2016},
    {CharSetApi::EucJp, "\x7E", 0x203E},         {CharSetApi::EucJp, "\xA1\xDD", 0x2212},
    {CharSetApi::EucJp, "\xA1\xC1", 0x301C},     {CharSetApi::EucJp, "\x8F\xA2\xC3", 0xFFE4},
};

// Input that must stop a converter, with the kind of stop and the place where it happens.
struct Refused
{
    int id;
    // True converts from the charset to UTF-8, so the input holds charset bytes; false converts
    // from UTF-8, so it holds UTF-8.
    bool decode;
    std::string in;
    // 1 means the sequence can never be converted, 2 that the input ends inside a sequence that
    // more bytes could complete. EUC-JP 0x8F 0xA1 gives 2 because its third byte is absent, while
    // 0x8E 0x2E gives 1 because 0x2E cannot follow 0x8E.
    int error;
    // Counts only the bytes before the offending sequence, so "a\x81" gives 1 and a bad first byte
    // gives 0.
    size_t consumed;
};

// Some rows sit just past a boundary: Shift-JIS user-defined codes end at U+E757, so U+E758 is
// refused.
const Refused kRefused[] = {
    {CharSetApi::Cp936, true, "\xFF", 1, 0},
    {CharSetApi::Cp936, true, "a\x81", 2, 1},
    {CharSetApi::Cp949, true, "\xC9\xA1", 1, 0},
    {CharSetApi::Cp950, true, "\xC7\xA1", 1, 0},
    {CharSetApi::ShiftJis, true, "\x80", 1, 0},
    {CharSetApi::ShiftJis, true, "\x81", 2, 0},
    {CharSetApi::EucJp, true, "\x7F\x41", 1, 0},
    {CharSetApi::EucJp, true, "a\x8F\xA1", 2, 1},
    // Ill-formed sequences never hide an ASCII byte.
    {CharSetApi::EucJp, true, "\x8E\x2E", 1, 0},
    {CharSetApi::EucJp, true, "\x8E\xFD", 1, 0},
    {CharSetApi::EucJp, true, "\x8F\x2E\x2E", 1, 0},
    {CharSetApi::EucJp, true, "\xB0\x2F", 1, 0},
    {CharSetApi::ShiftJis, true, "\xF0\x2F", 1, 0},
    {CharSetApi::Cp936, true, "\x81\x2F", 1, 0},
    {CharSetApi::EucJp, false, Utf8Of(0x7F), 1, 0},
    {CharSetApi::EucJp, false, Utf8Of(0xF8F0), 1, 0},
    {CharSetApi::EucJp, false, Utf8Of(0xF8F3), 1, 0},
    {CharSetApi::ShiftJis, false, Utf8Of(0xE758), 1, 0},
    {CharSetApi::Cp950, false, Utf8Of(0xE000), 1, 0},
    {CharSetApi::Cp936, false, "a" + Utf8Of(0x10000), 1, 1}, // four bytes: never
    {CharSetApi::Cp936, false, "a\xE4\xB8", 2, 1},
};
} // namespace

TEST(CharSetCJK, StatedDecodings)
{
    for (const Pinned& p : kDecode)
    {
        // A new converter for each row keeps error and start-of-text state from leaking into the
        // next one.
        CvtResult r = RunCvt(*NewCvt(p.id, 1), p.bytes);
        EXPECT_EQ(r.error, 0) << CharSetApi::NameOf(p.id) << " " << std::hex << p.ucs;
        EXPECT_EQ(OneChar(r.out), long(p.ucs))
            << CharSetApi::NameOf(p.id) << " " << std::hex << p.ucs;
    }
}

TEST(CharSetCJK, StatedEncodings)
{
    for (const Pinned& p : kEncode)
    {
        CvtResult r = RunCvt(*NewCvt(1, p.id), Utf8Of(p.ucs));
        EXPECT_EQ(r.error, 0) << CharSetApi::NameOf(p.id) << " U+" << std::hex << p.ucs;
        // Where several codes share a character, this pins which one is written: U+7E8A has to
        // become 0xFA5C although 0xED40 decodes to it as well.
        EXPECT_EQ(r.out, p.bytes) << CharSetApi::NameOf(p.id) << " U+" << std::hex << p.ucs;
    }
}

TEST(CharSetCJK, RefusedInput)
{
    for (const Refused& f : kRefused)
    {
        // The flag only swaps the two ids, since UTF-8 (1) is on one side in either case.
        auto c = f.decode ? NewCvt(f.id, 1) : NewCvt(1, f.id);
        CvtResult r = RunCvt(*c, f.in);
        EXPECT_EQ(r.error, f.error) << CharSetApi::NameOf(f.id) << " " << f.in;
        // The exact stop matters as much as the error: a caller that goes on after a failure has
        // to find the bad sequence still unread.
        EXPECT_EQ(r.consumed, f.consumed) << CharSetApi::NameOf(f.id) << " " << f.in;
    }
}

// The user-defined areas map to the Private Use Area and back, code for
// code.
TEST(CharSetCJK, UserDefinedAreasRoundTrip)
{
    auto sjisDec = NewCvt(CharSetApi::ShiftJis, 1), sjisEnc = NewCvt(1, CharSetApi::ShiftJis);
    // Codes are visited in ascending order and must take consecutive characters, so a plain
    // counter gives the expected value.
    unsigned expect = 0xE000;
    for (int lead = 0xF0; lead <= 0xF9; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
        {
            // 0x7F is no trail byte and uses up no character: 0xF07E is U+E03E and 0xF080 is
            // U+E03F.
            if (trail == 0x7F) continue;
            std::string code{char(lead), char(trail)};
            // ASSERT ends the test at the first slip, as one shifted code would make the rest of
            // the area fail too.
            ASSERT_EQ(OneChar(RunCvt(*sjisDec, code).out), long(expect))
                << std::hex << lead << trail;
            ASSERT_EQ(RunCvt(*sjisEnc, Utf8Of(expect)).out, code);
            ++expect;
        }
    // Ten lead bytes with 188 trail bytes each make 1880 codes, or 0x758, so the counter ends one
    // past U+E757.
    EXPECT_EQ(expect, 0xE758u);

    auto eucDec = NewCvt(CharSetApi::EucJp, 1), eucEnc = NewCvt(1, CharSetApi::EucJp);
    // Starts again at U+E000, because both charsets map their areas to the same characters.
    expect = 0xE000;
    // The second pass puts 0x8F in front and carries the counter on. Each pass covers 10 rows of
    // 94 cells, 940 codes or 0x3AC, so 0xF5A1 is U+E000 and 0x8FF5A1 is U+E3AC.
    for (int plane = 0; plane < 2; ++plane)
        for (int row = 0xF5; row <= 0xFE; ++row)
            for (int cell = 0xA1; cell <= 0xFE; ++cell)
            {
                std::string code = std::string(plane ? "\x8F" : "") + char(row) + char(cell);
                ASSERT_EQ(OneChar(RunCvt(*eucDec, code).out), long(expect))
                    << std::hex << row << cell;
                ASSERT_EQ(RunCvt(*eucEnc, Utf8Of(expect)).out, code);
                ++expect;
            }
    EXPECT_EQ(expect, 0xE758u);
}

TEST(CharSetCJK, MarkAtTheStartOnly)
{
    for (int id : {CharSetApi::Cp936, CharSetApi::Cp949, CharSetApi::Cp950, CharSetApi::ShiftJis,
                   CharSetApi::EucJp})
    {
        auto c = NewCvt(1, id);
        // Puts the converter at the start of a text, where a leading mark is dropped instead of
        // converted.
        c->ResetState();
        // The literal is split because a hex escape takes every hex digit that follows, and 'a' is
        // one: "\xBFa" would be a single escape.
        CvtResult r = RunCvt(*c, "\xEF\xBB\xBF"
                                 "a\xEF\xBB\xBF");
        EXPECT_EQ(r.out, "a") << CharSetApi::NameOf(id);
        EXPECT_EQ(r.error, 1) << CharSetApi::NameOf(id);
        // Three bytes for the dropped mark and one for 'a'. The second mark is an ordinary
        // character without a code here, so it stays unread.
        EXPECT_EQ(r.consumed, 4u) << CharSetApi::NameOf(id);
    }
}

TEST(CharSetCJK, TableSizes)
{
    // These counts change whenever a table gains or loses an entry. Decode and encode counts can
    // differ because several codes may decode to one character, which has a single encoding.
    EXPECT_EQ(cp936DecodeCount, 21792);
    EXPECT_EQ(cp936EncodeCount, 21792);
    EXPECT_EQ(cp949DecodeCount, 17048);
    EXPECT_EQ(cp949EncodeCount, 17048);
    EXPECT_EQ(cp950DecodeCount, 13503);
    EXPECT_EQ(cp950EncodeCount, 13493);
    EXPECT_EQ(shiftjisDecodeCount, 7887);
    EXPECT_EQ(shiftjisEncodeCount, 7497);
    // eucJP-ms without the 374 codes of 0xF9A1-0xFCFE that would shadow
    // the user-defined rows (see the generator).
    EXPECT_EQ(eucjpDecodeCount, 13297);
    EXPECT_EQ(eucjpEncodeCount, 13282);
    EXPECT_EQ(foldCaseBmpCount, 975);
    EXPECT_EQ(foldCasePlane1Count, 40);
    // Indexed together with first. Filling every byte up to 0xFF takes 128 pairs from 0x80 or 96
    // from 0xA0, so a smaller count, such as 93 from 0xA0, leaves bytes without a character.
    const int pairs[12] = {128, 128, 96, 96, 128, 127, 123, 128, 128, 111, 93, 128};
    const int first[12] = {0x80, 0x80, 0xA0, 0xA0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xA0, 0x80};
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(simpleCodePages[i].pairCount, pairs[i]) << i;
        EXPECT_EQ(simpleCodePages[i].firstByte, first[i]) << i;
    }
    struct Table
    {
        const CodePair* pairs;
        int count;
    } tables[] = {{cp936Decode, cp936DecodeCount}, {cp936Encode, cp936EncodeCount},
                  {cp950Encode, cp950EncodeCount}, {eucjpDecode, eucjpDecodeCount},
                  {foldCaseBmp, foldCaseBmpCount}, {simpleCodePages[6].pairs, 123}};
    // Each key is compared with the one before it. The strict comparison rejects duplicates as
    // well as wrong order, so a key has one value.
    for (const Table& t : tables)
        for (int i = 1; i < t.count; ++i)
            ASSERT_LT(t.pairs[i - 1].key, t.pairs[i].key);
    EXPECT_EQ(CodePairLookup(0x8140, cp936Decode, cp936DecodeCount, 0xFFFD), 0x4E02);
    // A key that is absent returns the last argument, here 0xFFFD.
    EXPECT_EQ(CodePairLookup(0x8100, cp936Decode, cp936DecodeCount, 0xFFFD), 0xFFFD);
    // 'A' has no entry in the folding table, so ASCII letters have to be folded without it.
    EXPECT_EQ(CodePairLookup(0x41, foldCaseBmp, foldCaseBmpCount, 0), 0);
}
