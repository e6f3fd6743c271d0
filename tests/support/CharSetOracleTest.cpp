// Every code of every table against glibc's iconv, and the round trip
// of every converter. Where the converters differ from iconv on
// purpose, the reason is one row of kExceptions.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CharSetTestUtil.h"

namespace
{
enum Dir
{
    Decode,
    Encode
};

// Drives one instance of each test. With multiByte false only the 256 single bytes are decoded;
// with it true DecodeCodes adds the two-byte codes as well.
struct Page
{
    int id;
    const char* iconvName;
    bool multiByte;
};

const Page kPages[] = {
    {CharSetApi::WinOem, "CP437", false},
    {CharSetApi::MacOsRoman, "MACINTOSH", false},
    {CharSetApi::Iso8859_15, "ISO-8859-15", false},
    {CharSetApi::Iso8859_5, "ISO-8859-5", false},
    {CharSetApi::Koi8R, "KOI8-R", false},
    {CharSetApi::Cp1251, "CP1251", false},
    {CharSetApi::WinAnsi, "CP1252", false},
    {CharSetApi::Cp850, "CP850", false},
    {CharSetApi::Cp858, "CP858", false},
    {CharSetApi::Cp1253, "CP1253", false},
    {CharSetApi::Iso8859_7, "ISO-8859-7", false},
    {CharSetApi::Cp737, "CP737", false},
    {CharSetApi::Iso8859_1, "ISO-8859-1", false},
    {CharSetApi::Cp936, "CP936", true},
    {CharSetApi::Cp949, "CP949", true},
    {CharSetApi::Cp950, "CP950", true},
    {CharSetApi::ShiftJis, "CP932", true},
    {CharSetApi::EucJp, "EUC-JP-MS", true},
};

// One comparison between our converter and iconv. The test fills one for each code and keeps it
// only when the two disagree. A failed conversion may leave partial text in ours or theirs, so
// those strings count only while the matching Ok flag is true.
struct Diff
{
    int id;
    Dir dir;
    std::string code; // the code-page bytes (Decode)
    unsigned ucs;     // the character (Encode)
    bool oursOk;
    std::string ours; // UTF-8 (Decode) or code-page bytes (Encode)
    bool theirsOk;
    std::string theirs;
};

// First byte of the code as a value from 0 to 255. Encode differences carry no code bytes and give
// 0, so callers check dir before they rely on it.
unsigned char B0(const Diff& d)
{
    return d.code.empty() ? 0 : static_cast<unsigned char>(d.code[0]);
}

// OneChar returns -1 unless the text is exactly one character, so a result of two characters is
// never taken for private use. The bytes EE 80 80 give 0xE000, the lowest value accepted.
bool IsPua(const std::string& utf8)
{
    long cp = OneChar(utf8);
    return cp >= 0xE000 && cp <= 0xF8FF;
}

// ISO-8859-1 is not in this list, so a difference in its C1 range is reported as unexplained.
bool IsoPage(int id)
{
    return id == CharSetApi::Iso8859_15 || id == CharSetApi::Iso8859_5 ||
           id == CharSetApi::Iso8859_7;
}

// Every intended difference from glibc, with its reason.
struct Exception
{
    // A difference is accepted as soon as one row covers it, so the order of the rows has no
    // effect. A predicate that is too wide hides real table errors: keep each one tied to its
    // page, its direction and, where it applies, to a refusal on our side.
    const char* reason;
    std::function<bool(const Diff&)> covers;
};

const std::vector<Exception> kExceptions = {
    {"ISO tables begin at 0xA0: the C1 bytes 0x80-0x9F have no mapping",
     [](const Diff& d)
     {
         return IsoPage(d.id) && !d.oursOk &&
                (d.dir == Decode ? B0(d) >= 0x80 && B0(d) <= 0x9F : d.ucs >= 0x80 && d.ucs <= 0x9F);
     }},
    {"Mac OS Roman is Apple's current table: 0xC6 = U+2206, 0xF0 = U+F8FF (glibc: U+0394, U+E01E)",
     [](const Diff& d)
     {
         // The encode side lists our two characters and glibc's two, because giving a byte another
         // meaning changes how both characters encode. Byte 0xC6 alone touches U+2206 and U+0394.
         if (d.id != CharSetApi::MacOsRoman) return false;
         if (d.dir == Decode)
             return d.code.find('\xC6') != std::string::npos ||
                    d.code.find('\xF0') != std::string::npos;
         return d.ucs == 0x2206 || d.ucs == 0xF8FF || d.ucs == 0x0394 || d.ucs == 0xE01E;
     }},
    {"CP950 has no user-defined area: codes glibc puts in the Private Use Area are refused",
     [](const Diff& d)
     {
         // In the decode direction only iconv's answer shows that the code belongs to the private
         // area; in the encode direction the character itself shows it.
         return d.id == CharSetApi::Cp950 && !d.oursOk &&
                (d.dir == Decode ? IsPua(d.theirs) : d.ucs >= 0xE000 && d.ucs <= 0xF8FF);
     }},
    {"CP950 duplicates: the box-drawing characters encode to their 0xF9xx codes",
     [](const Diff& d)
     {
         return d.id == CharSetApi::Cp950 && d.dir == Encode && d.ucs >= 0x2550 &&
                d.ucs <= 0x2570 && d.oursOk && static_cast<unsigned char>(d.ours[0]) == 0xF9;
     }},
    {"Shift-JIS 0x80 is no character; 0xA0, 0xFD-0xFF are U+F8F0-U+F8F3 (single bytes)",
     [](const Diff& d)
     {
         if (d.id != CharSetApi::ShiftJis) return false;
         if (d.dir == Encode) return d.ucs == 0x80 || (d.ucs >= 0xF8F0 && d.ucs <= 0xF8F3);
         // Every byte is searched, not just the first, because a pair can be two single-byte
         // characters: in B1 FD it is the second byte that differs.
         for (char c : d.code)
         {
             unsigned char b = static_cast<unsigned char>(c);
             if (b == 0x80 || b == 0xA0 || b >= 0xFD) return true;
         }
         return false;
     }},
    {"C1 bytes are no characters in CP950 (0x80) and EUC-JP (0x80-0x9F, lead bytes there)",
     [](const Diff& d)
     {
         // hi is the last C1 byte the row accepts, and 0 switches the row off for the other pages.
         // For EUC-JP the lead bytes 0x8E and 0x8F are left out below, so a refused code is not
         // excused merely for containing one of them.
         unsigned hi = d.id == CharSetApi::Cp950 ? 0x80 : d.id == CharSetApi::EucJp ? 0x9F : 0;
         if (!hi || d.oursOk) return false;
         if (d.dir == Encode) return d.ucs >= 0x80 && d.ucs <= hi;
         for (char c : d.code)
         {
             unsigned char b = static_cast<unsigned char>(c);
             if (b >= 0x80 && b <= hi && b != 0x8E && b != 0x8F) return true;
         }
         return false;
     }},
    {"U+2014 is not one of the Japanese encoders' extra entries (0x815C / 0xA1BD read as U+2015)",
     [](const Diff& d)
     {
         return (d.id == CharSetApi::ShiftJis || d.id == CharSetApi::EucJp) && d.dir == Encode &&
                d.ucs == 0x2014 && !d.oursOk;
     }},
    {"EUC-JP 0x7F is a lead byte and U+007F cannot be encoded",
     [](const Diff& d)
     {
         // The first byte is enough here: it covers 0x7F alone and also the pairs starting with
         // 0x7F that DecodeCodes builds.
         return d.id == CharSetApi::EucJp && !d.oursOk &&
                (d.dir == Decode ? B0(d) == 0x7F : d.ucs == 0x7F);
     }},
};

std::string Hex(const std::string& s)
{
    std::string h;
    char buf[4];
    // Reading the bytes as unsigned keeps each at two digits, which with the NUL fits buf. A
    // negative char would be widened and print as FFFFFFC6 instead of C6.
    for (unsigned char c : s)
    {
        snprintf(buf, sizeof buf, "%02X", c);
        h += buf;
    }
    return h;
}

// The byte strings whose decoding is compared: every single byte, every
// pair with a high first byte, and for EUC-JP every SS3 triple.
std::vector<std::string> DecodeCodes(const Page& p)
{
    std::vector<std::string> codes;
    for (int b = 0; b < 256; ++b)
        codes.emplace_back(1, char(b));
    if (!p.multiByte) return codes;
    // Lead bytes start at 0x7F rather than 0x80 because EUC-JP treats 0x7F as one. This gives 129
    // * 224 = 28896 pairs, and the EUC-JP triples add 94 * 94 = 8836. The braces matter: with
    // parentheses std::string would take the two values as a count and a fill character.
    for (int l = 0x7F; l < 256; ++l)
        for (int t = 0x20; t < 256; ++t)
            codes.push_back(std::string{char(l), char(t)});
    if (p.id == CharSetApi::EucJp)
        for (int a = 0xA1; a < 0xFF; ++a)
            for (int b = 0xA1; b < 0xFF; ++b)
                codes.push_back(std::string{'\x8F', char(a), char(b)});
    return codes;
}

// Success needs both no error and all input consumed, so a lead byte left waiting for its trail
// byte counts as refused. out is written even on failure. RunCvt clears the error, which lets one
// converter serve the whole loop.
bool Ours(CharSetCvt& cvt, const std::string& in, std::string& out)
{
    CvtResult r = RunCvt(cvt, in);
    out = r.out;
    return r.error == 0 && r.consumed == in.size();
}

class CharSetOracle : public ::testing::TestWithParam<Page>
{
};

TEST_P(CharSetOracle, MatchesIconvOverTheWholeCodeSpace)
{
    const Page& p = GetParam();
    Iconv toUtf8(p.iconvName, "UTF-8"), fromUtf8("UTF-8", p.iconvName);
    // A table that iconv cannot open fails the test instead of skipping the page.
    ASSERT_TRUE(toUtf8.Ok() && fromUtf8.Ok()) << p.iconvName;
    auto dec = NewCvt(p.id, CharSetApi::Utf8);
    auto enc = NewCvt(CharSetApi::Utf8, p.id);
    ASSERT_TRUE(dec && enc);

    std::vector<Diff> diffs;
    for (const std::string& code : DecodeCodes(p))
    {
        // ucs stays 0 for decoding and code stays empty for encoding, so each exception has to
        // look at dir before it reads either.
        Diff d{p.id, Decode, code, 0, false, {}, false, {}};
        d.oursOk = Ours(*dec, code, d.ours);
        d.theirsOk = toUtf8(code, d.theirs);
        // Two refusals count as agreement, whatever partial output they left behind.
        if (d.oursOk != d.theirsOk || (d.oursOk && d.ours != d.theirs)) diffs.push_back(d);
    }
    for (unsigned cp = 0; cp < 0x10000; ++cp)
    {
        // Surrogates are not characters and have no valid UTF-8 form.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        Diff d{p.id, Encode, {}, cp, false, {}, false, {}};
        std::string in = Utf8Of(cp);
        d.oursOk = Ours(*enc, in, d.ours);
        d.theirsOk = fromUtf8(in, d.theirs);
        if (d.oursOk != d.theirsOk || (d.oursOk && d.ours != d.theirs)) diffs.push_back(d);
    }
    int unexplained = 0;
    for (const Diff& d : diffs)
    {
        bool covered = false;
        for (const Exception& e : kExceptions)
            covered = covered || e.covers(d);
        // The counter rises for each uncovered difference, but only the first 20 are printed. A
        // broken table thus gives a readable log, and the check after the loop still shows the
        // full number.
        if (!covered && ++unexplained <= 20)
            ADD_FAILURE() << p.iconvName
                          << (d.dir == Decode ? " decode " + Hex(d.code)
                                              : " encode U+" + Hex(Utf8Of(d.ucs)))
                          << ": ours " << (d.oursOk ? Hex(d.ours) : "refused") << ", iconv "
                          << (d.theirsOk ? Hex(d.theirs) : "refused");
    }
    EXPECT_EQ(unexplained, 0);
}

// What the encoder writes reads back as the same character, for every
// character of the Basic Multilingual Plane that it encodes (the
// one-way extra entries aside), and everything the decoder reads can
// be written again.
TEST_P(CharSetOracle, RoundTrips)
{
    const Page& p = GetParam();
    auto dec = NewCvt(p.id, CharSetApi::Utf8);
    auto enc = NewCvt(CharSetApi::Utf8, p.id);
    // These characters encode to a code that decodes to a different character, so they are counted
    // as encoded but not read back.
    const std::map<int, std::vector<unsigned>> oneWay = {
        {CharSetApi::ShiftJis, {0xA2, 0xA3, 0xA5, 0xAC, 0x2016, 0x203E, 0x2212, 0x301C}},
        {CharSetApi::EucJp, {0xA2, 0xA3, 0xA5, 0xA6, 0xAC, 0x2016, 0x203E, 0x2212, 0x301C}},
    };
    auto extra = oneWay.find(p.id);
    int encoded = 0;
    for (unsigned cp = 0; cp < 0x10000; ++cp)
    {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string bytes, back;
        if (!Ours(*enc, Utf8Of(cp), bytes)) continue;
        ++encoded;
        if (extra != oneWay.end() &&
            std::find(extra->second.begin(), extra->second.end(), cp) != extra->second.end())
            continue;
        ASSERT_TRUE(Ours(*dec, bytes, back)) << "U+" << std::hex << cp << " -> " << Hex(bytes);
        ASSERT_EQ(OneChar(back), long(cp)) << "U+" << std::hex << cp << " -> " << Hex(bytes);
    }
    // Guards against a loop that checks almost nothing: an encoder that knew only ASCII would stop
    // at exactly 128.
    EXPECT_GT(encoded, 128);
    for (const std::string& code : DecodeCodes(p))
    {
        std::string text, again;
        if (Ours(*dec, code, text))
        {
            // Only success is required, not equal bytes, since two codes can read as the same
            // character and the encoder writes just one of them.
            ASSERT_TRUE(Ours(*enc, text, again)) << Hex(code);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, CharSetOracle, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page>& info)
                         {
                             // Test names may hold only letters, digits and underscores, so a
                             // hyphen becomes an underscore. The names must also stay distinct
                             // after the replacement, or googletest rejects the suite.
                             std::string name = CharSetApi::NameOf(info.param.id);
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
} // namespace
