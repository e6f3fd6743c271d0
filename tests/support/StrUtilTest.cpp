/*
 * Covers the StrUtil helpers: escaping, case and percent handling, hex, variable expansion,
 * splitting and joining, binary packing, and character counts by character set. Many tests feed a
 * table through one function; some seed the output first to show whether the function replaces or
 * appends. Inputs with NUL bytes are built with explicit lengths and compared through S rather
 * than as C strings. Letter case and character set are process-wide settings, so the tests that
 * change them use guards that restore them when the scope ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CharSetApi.h"
#include "GlobalCharSet.h"
#include "QxDebugConfig.h"
#include "StrBuf.h"
#include "StrBufDict.h"
#include "StrUtil.h"

namespace
{
// Copies by length, so NUL bytes inside the text take part in a comparison where EXPECT_STREQ
// would stop at the first one.
std::string S(const StrPtr& s)
{
    return std::string(s.Text() ? s.Text() : "", size_t(s.Length()));
}
// Makes a view, not a copy: the string must outlive its use. A temporary argument lasts until the
// end of the full expression, which is enough for a direct call.
StrPtr V(const std::string& s)
{
    return StrPtr(s.data(), int(s.size()));
}

// Saves the mode before the constructor body changes it and restores it on scope exit, so later
// tests do not inherit the change.
struct CaseModeGuard
{
    int saved = caseMode.load();
    explicit CaseModeGuard(int mode) { caseMode = mode; }
    ~CaseModeGuard() { caseMode = saved; }
};

using Transform = void (*)(const StrPtr&, StrBuf&);
} // namespace

TEST(StrUtil, Escaping)
{
    // DecodeSpecialChars turns back only the codes for '@', '#', '%' and '*', in either hex case,
    // while DecodeChars accepts other codes too. Both pass "%%" through as a pair, so the 40 in
    // "%%40" is plain text, whereas in "%zz%40" the second '%' still starts a code. LfToCrLf adds
    // a CR before each LF even if one is already there.
    struct
    {
        Transform f;
        const char* name;
        std::string in, out;
    } rows[] = {
        {StrUtil::EncodeSpecialChars, "encode", "a@b#c%d*e", "a%40b%23c%25d%2Ae"},
        {StrUtil::EncodeSpecialChars, "encode", "plain", "plain"},
        {StrUtil::DecodeSpecialChars, "decode", "a%40b%23c%25d%2Ae", "a@b#c%d*e"},
        {StrUtil::DecodeSpecialChars, "decode", "%2a%2A", "**"},
        {StrUtil::DecodeSpecialChars, "decode", "a%41", "a%41"}, // 'A' is not special
        {StrUtil::DecodeSpecialChars, "decode", "x%", "x%"},
        {StrUtil::DecodeSpecialChars, "decode", "x%4", "x%4"},
        {StrUtil::DecodeSpecialChars, "decode", "%%40", "%%40"},
        {StrUtil::DecodeSpecialChars, "decode", "%zz%40", "%zz@"},
        {StrUtil::DecodeSpecialChars, "decode", std::string("%00", 3), std::string("%00", 3)},
        {StrUtil::DecodeChars, "decodeAll", "a%41%2f%", "aA/%"},
        {StrUtil::DecodeChars, "decodeAll", "%%41", "%%41"},
        {StrUtil::DecodeChars, "decodeAll", "%4g", "%4g"},
        {StrUtil::EncodeNonPrintable, "nonprint", std::string("a\tb\x7f\xc3\xa9\0", 7),
         "a%09b%7F\xc3\xa9%00"},
        {StrUtil::PrintableCopy, "printable", std::string("a\r\nb\x80", 5), "a__b\x80"},
        {StrUtil::LfToCrLf, "crlf", "a\nb\r\n", "a\r\nb\r\r\n"},
    };
    for (auto& r : rows)
    {
        StrBuf out;
        // The old content must be gone afterwards, which shows that these functions replace their
        // output.
        out = "old";
        r.f(V(r.in), out);
        EXPECT_EQ(S(out), r.out) << r.name << " of " << r.in;
        EXPECT_EQ(out.Text()[out.Length()], 0);
    }

    StrBuf enc;
    StrUtil::EncodeChars("a/b c", enc, "/ ");
    EXPECT_STREQ(enc.Text(), "a%2Fb%20c");
}

TEST(StrUtil, CaseAndReplacement)
{
    std::string text = "abC\xc4Z yz";
    // The view points into text, so the case functions change the string in place. The byte 0xC4
    // is no ASCII letter and stays as it is.
    StrPtr view = V(text);
    StrUtil::UpperAscii(view);
    EXPECT_EQ(text, "ABC\xc4Z YZ");
    StrUtil::LowerAscii(view);
    EXPECT_EQ(text, "abc\xc4z yz");
    StrUtil::UpperFirst(view);
    EXPECT_EQ(text, "Abc\xc4z yz");

    // An array rather than a literal, because the characters are overwritten.
    char chars[] = "a.b.c";
    StrUtil::ReplaceChar(chars, '.', '/');
    EXPECT_STREQ(chars, "a/b/c");

    StrBuf out;
    // Matches are taken from left to right without overlap, so four a's make two b's. An empty
    // search text, below, matches nothing.
    StrUtil::ReplaceAll(out, "aaaa-aa", "aa", "b");
    EXPECT_STREQ(out.Text(), "bb-b");
    StrUtil::ReplaceAll(out, "abc", "", "x");
    EXPECT_STREQ(out.Text(), "abc");

    CaseModeGuard mode(1);
    EXPECT_TRUE(StrUtil::SameLetter('a', 'A'));
    EXPECT_TRUE(StrUtil::SameLetter('#', '#'));
    EXPECT_FALSE(StrUtil::SameLetter('#', '\x03')); // 0x20 apart but no letters
    // Set directly under the guard, which still restores the mode from before the test. The hybrid
    // mode does not treat the two cases as the same letter.
    caseMode = 2;
    EXPECT_FALSE(StrUtil::SameLetter('a', 'A'));
}

TEST(StrUtil, PercentsAndLiterals)
{
    StrBuf out;
    StrUtil::StripLiterals("use %'--change (-c)'% for %name%, 50%%", out);
    EXPECT_STREQ(out.Text(), "use --change (-c) for %name%, 50%%");
    out.Clear();
    // "%a%" is consumed as a variable, so its closing '%' does not open a literal together with
    // the quote after it. An opening mark without its end stays as text.
    StrUtil::StripLiterals("%a%'b'% and %'open", out);
    EXPECT_STREQ(out.Text(), "%a%'b'% and %'open");

    // One '%' is dropped only where a pair stands directly before a digit: "%%%2" becomes "%%2",
    // and "%%x" is untouched.
    StrUtil::ReducePercentDigits("%%1 %%x %%%2", out);
    EXPECT_STREQ(out.Text(), "%1 %%x %%2");

    out = "keep % then 50% and %%";
    // Escaping starts at offset 7, just after "keep % ", so the '%' at offset 5 is not doubled.
    StrUtil::EscapePercents(out, 7);
    EXPECT_STREQ(out.Text(), "keep % then 50%% and %%%%");
}

TEST(StrUtil, Hex)
{
    StrBuf hex;
    StrUtil::ToHex("\x01\xab\xff", 3, hex);
    EXPECT_STREQ(hex.Text(), "01ABFF");
    StrBuf bytes;
    // Reads either letter case. Seven digits make three bytes, and the odd one at the end is
    // dropped.
    StrUtil::FromHex("01abFF7", bytes);
    EXPECT_EQ(S(bytes), "\x01\xab\xff");

    std::string h32(32, 'a');
    // Needs exactly 32 hex digits: 31, 33 or a single 'g' among them fail.
    EXPECT_TRUE(StrUtil::IsHex32(V(h32)));
    EXPECT_FALSE(StrUtil::IsHex32(V(h32.substr(1))));
    EXPECT_FALSE(StrUtil::IsHex32(V(h32 + "0")));
    h32[5] = 'g';
    EXPECT_FALSE(StrUtil::IsHex32(V(h32)));
    EXPECT_TRUE(StrUtil::IsHexChar('F'));
    EXPECT_FALSE(StrUtil::IsHexChar('G'));
}

TEST(StrUtil, ExpandVars)
{
    StrBufDict dict, missing;
    dict.Put("user", "bruno");
    dict.Put("empty", "");
    struct
    {
        const char* in;
        const char* out;
    } rows[] = {
        {"50%% of %n%", "50% of %n%"},
        {"hi %user%!", "hi bruno!"},
        {"[%empty%]", "[]"},
        {"%user%%user%", "brunobruno"},
        {"open %user", "open user"}, // an unclosed '%' is dropped
        {"", ""},
    };
    for (auto& r : rows)
    {
        StrBuf out;
        // The leading ">" must survive, because ExpandVars appends to its output.
        out = ">";
        StrUtil::ExpandVars(out, r.in, &dict, &missing);
        EXPECT_EQ(S(out), std::string(">") + r.out) << r.in;
    }
    // An unknown variable stays in the text as "%n%", and its name is also noted in the second
    // dictionary with an empty value.
    ASSERT_NE(missing.Find("n"), nullptr);
    EXPECT_EQ(missing.Find("n")->Length(), 0);
    StrPtr name, value;
    EXPECT_FALSE(missing.EntryAt(1, name, value)); // recorded once

    StrBuf out;
    // Without a dictionary the text passes through unexpanded.
    StrUtil::ExpandVars(out, "%user%", nullptr);
    EXPECT_STREQ(out.Text(), "%user%");
}

TEST(StrUtil, SplitWords)
{
    // Quotes keep blanks inside a word and are themselves removed, while a doubled quote stands
    // for one literal quote, even as a whole word. An unclosed quote runs to the end of the input.
    // Splitting stops once max words are found.
    struct
    {
        std::string in;
        int max;
        std::vector<std::string> words;
    } rows[] = {
        {"cmd \"two words\" a\"\"b", 10, {"cmd", "two words", "a\"b"}},
        {"  lead\ttab\n", 10, {"lead", "tab"}},
        {"a b c d", 2, {"a", "b"}},
        {"\"\"", 10, {"\""}},
        {"x\"open quote", 10, {"xopen quote"}},
        {"\xc3\xa9 t", 10, {"\xc3\xa9", "t"}},
        {"", 10, {}},
        {"   ", 10, {}},
    };
    for (auto& r : rows)
    {
        StrBuf out;
        char* words[10];
        int n = StrUtil::SplitWords(V(r.in), out, words, r.max);
        std::vector<std::string> got(words, words + n);
        EXPECT_EQ(got, r.words) << r.in;
        // The words point into out, so they are valid only while out is neither changed nor
        // destroyed.
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(words[i] >= out.Text() && words[i] < out.Text() + out.Length() + 1) << r.in;
    }
}

TEST(StrUtil, LinesAndLayout)
{
    StrBuf text;
    text = "one\r\ntwo\rthree\n\nfive";
    char* lines[8];
    StrPtr view = text;
    // CRLF, a lone CR and a lone LF each end one line, and a blank line yields an empty string.
    // The lines are terminated inside the text itself, which is why it is filled anew before the
    // next call.
    int n = StrUtil::SplitLines(view, lines, 8);
    EXPECT_EQ(std::vector<std::string>(lines, lines + n),
              (std::vector<std::string>{"one", "two", "three", "", "five"}));
    text = "a\nb\nc\n";
    view = text;
    EXPECT_EQ(StrUtil::SplitLines(view, lines, 2), 2);
    EXPECT_STREQ(lines[1], "b");

    StrBuf out;
    StrUtil::IndentLines(out, "a\nb");
    EXPECT_STREQ(out.Text(), "\ta\n\tb\n");
    out.Clear();
    // A blank line gets its tab too, and the final newline does not start another line. A last
    // line without a newline, as above, is given one.
    StrUtil::IndentLines(out, "a\n\nb\n");
    EXPECT_STREQ(out.Text(), "\ta\n\t\n\tb\n");

    // At most one line end comes off. "\n\r" is not a pair, so only the CR goes from "a\n\r".
    struct
    {
        const char* in;
        const char* out;
    } ends[] = {{"a\r\n", "a"}, {"a\n\n", "a\n"}, {"a\r", "a"}, {"a\n\r", "a\n"}, {"", ""}};
    for (auto& r : ends)
    {
        StrBuf b;
        b = r.in;
        StrUtil::StripLineEnd(b);
        EXPECT_STREQ(b.Text(), r.out) << r.in;
    }

    StrBuf host;
    StrUtil::HostOfUncPath("//server/share/x", host);
    EXPECT_STREQ(host.Text(), "server");
    host.Clear();
    StrUtil::HostOfUncPath("//server", host);
    EXPECT_STREQ(host.Text(), "server");
    host.Clear();
    StrUtil::HostOfUncPath("/local/path", host);
    EXPECT_EQ(S(host), "");
}

TEST(StrUtil, DumpPrintableGoesToTheDebugPrinter)
{
    std::string got;
    QxDebugConfig capture;
    // The hook receives the pointer given to SetHook as its first argument and adds each printed
    // line to got. The lambda captures nothing, so it converts to a plain function pointer.
    capture.SetHook(
        [](void* data, StrBuf* line) { *static_cast<std::string*>(data) += line->Text(); }, &got);
    capture.Install();
    // The '%' comes out unchanged, so the text is not taken as a format. LF, NUL and 0xFF appear
    // as hex codes, and a newline is added at the end.
    StrUtil::DumpPrintable(V(std::string("a%\n\0\xff", 5)));
    EXPECT_EQ(got, "a%<0a><00><ff>\n");
}

TEST(StrUtil, CommonDirPrefix)
{
    // The prefix is cut back to a whole directory: "main/" and "mainline/" share letters, yet only
    // "//depot/" remains. Where case is folded, the spelling of the first path is kept.
    struct
    {
        int mode;
        std::vector<const char*> paths;
        const char* prefix;
    } rows[] = {
        {1, {"//depot/main/a.c"}, "//depot/main/"},
        {1, {"//depot/main/a.c", "//depot/main/b.c"}, "//depot/main/"},
        {1, {"//depot/main/a.c", "//depot/rel/b.c"}, "//depot/"},
        {1, {"//depot/main/a.c", "//depot/mainline/b.c"}, "//depot/"},
        {1, {"//depot/Main/a.c", "//depot/main/b.c"}, "//depot/Main/"},
        {0, {"//depot/Main/a.c", "//depot/main/b.c"}, "//depot/"},
        {1, {"//depot/main/x/a.c", "//depot/main/y/b.c", "//other/c"}, "//"},
        {1, {"name", "//depot/a"}, ""},
    };
    for (auto& r : rows)
    {
        CaseModeGuard mode(r.mode);
        StrBuf prefix;
        // The flag tells the first path from later ones, since an empty prefix can also be a
        // result: after "name" it must stay empty rather than restart with the next path.
        int started = 0;
        for (const char* p : r.paths)
            StrUtil::CommonDirPrefix(prefix, started, p);
        EXPECT_STREQ(prefix.Text(), r.prefix) << r.paths.back();
    }
}

TEST(StrUtil, JoinElided)
{
    StrPtr items[] = {"alpha", "beta", "gamma", "delta", "omega"};
    // "alpha,beta,(2),omega" is exactly 20 characters, with (2) counting the items left out before
    // the last. At width 8 each shown item is cut to two letters and the result still takes 12, so
    // the width is not a hard limit.
    struct
    {
        int count, width;
        const char* out;
    } rows[] = {
        {1, 80, "alpha"},
        {3, 80, "alpha,beta,gamma"},
        {5, 80, "alpha,beta,gamma,delta,omega"},
        {5, 20, "alpha,beta,(2),omega"},
        {2, 10, "alpha,beta"},
        {2, 9, "a...,beta"}, // each may take 4 characters
        {5, 8, "al,be,(2),om"},
    };
    for (auto& r : rows)
    {
        StrBuf out;
        StrUtil::JoinElided(out, r.count, items, r.width, ',');
        EXPECT_STREQ(out.Text(), r.out) << r.count << " in " << r.width;
    }

    StrPtr paths[] = {"//depot/a@b", "//depot/really/quite/long/name.c"};
    StrBuf out;
    // The '@' is escaped as %40, making the first path 13 characters. The second loses its middle,
    // keeping both ends in 15, for 29 in all with the separator.
    StrUtil::JoinElided(out, 2, paths, 30, ' ', "@#%*");
    EXPECT_STREQ(out.Text(), "//depot/a%40b //depo...name.c");
}

TEST(StrUtil, Packing)
{
    StrBuf buf;
    // There are no type marks in the data, so values must be unpacked in the order they were
    // packed. Integers go out lowest byte first, in 4 and 8 bytes: -2 becomes fe ff ff ff.
    StrUtil::PackInt(buf, -2);
    StrUtil::PackInt64(buf, 0x0102030405060708LL);
    StrUtil::PackDecimal(buf, -1234567890123LL);
    StrUtil::PackString(buf, StrPtr("str\0ing", 7));
    StrUtil::PackDecimalString(buf, "dec");
    StrUtil::PackBytes(buf, "ab\0cd", 5);
    StrUtil::PackBytes(buf, "xyz", 2);
    StrUtil::PackRaw(buf, "raw");
    EXPECT_EQ(S(buf).substr(0, 12),
              std::string("\xfe\xff\xff\xff\x08\x07\x06\x05\x04\x03\x02\x01", 12));

    // Each unpack call moves this view past what it read, so a length of 0 at the end proves that
    // everything was consumed.
    StrPtr in = buf;
    EXPECT_EQ(StrUtil::UnpackInt(in), -2);
    EXPECT_EQ(StrUtil::UnpackInt64(in), 0x0102030405060708LL);
    EXPECT_EQ(StrUtil::UnpackDecimal(in), -1234567890123LL);
    StrPtr view;
    StrUtil::UnpackString(in, view);
    EXPECT_EQ(S(view), std::string("str\0ing", 7));
    StrBuf copy;
    StrUtil::UnpackDecimalString(in, copy);
    EXPECT_STREQ(copy.Text(), "dec");
    char bytes[8] = {};
    // A byte field ends after its NUL or at the given count, whichever comes first. "ab" with its
    // NUL makes 3 although 5 were offered for packing; "xy" has no NUL, so the count of 2 ends it.
    EXPECT_EQ(StrUtil::UnpackBytes(in, bytes, 8), 3);
    EXPECT_STREQ(bytes, "ab");
    EXPECT_EQ(StrUtil::UnpackBytes(in, bytes, 2), 2);
    EXPECT_EQ(std::string(bytes, 2), "xy");
    char raw[5] = {};
    // The length of target is the room available. Only 3 bytes are left to copy, and the zeroed
    // array supplies the terminator.
    StrPtr target(raw, 5);
    EXPECT_EQ(StrUtil::UnpackRaw(in, target), 3);
    EXPECT_STREQ(raw, "raw");
    EXPECT_EQ(in.Length(), 0);
}

TEST(StrUtil, UnpackingNeverReadsPastTheData)
{
    std::string three("\x01\x02\x03", 3);
    StrPtr in = V(three);
    // Too few bytes for an integer give 0 and consume nothing, so the unchanged length is what
    // tells this from a stored zero.
    EXPECT_EQ(StrUtil::UnpackInt(in), 0);
    EXPECT_EQ(in.Length(), 3);
    EXPECT_EQ(StrUtil::UnpackInt64(in), 0);
    EXPECT_EQ(in.Length(), 3);

    // Lengths that claim more than there is, or less than nothing.
    StrBuf buf;
    // The claimed length is cut down to the 3 bytes present, and all of them are consumed.
    StrUtil::PackInt(buf, 100);
    buf.Append("abc");
    in = buf;
    StrPtr view;
    StrUtil::UnpackString(in, view);
    EXPECT_EQ(S(view), "abc");
    EXPECT_EQ(in.Length(), 0);

    buf.Clear();
    // A negative length counts as empty: the 4 length bytes are consumed and "abc" stays for the
    // next read.
    StrUtil::PackInt(buf, -5);
    buf.Append("abc");
    in = buf;
    StrUtil::UnpackString(in, view);
    EXPECT_EQ(view.Length(), 0);
    EXPECT_EQ(in.Length(), 3);

    // The decimal length ends at the NUL; it claims 99 bytes, and the 2 that follow are returned.
    std::string dec("99\0ab", 5);
    in = V(dec);
    StrBuf copy;
    StrUtil::UnpackDecimalString(in, copy);
    EXPECT_STREQ(copy.Text(), "ab");

    std::string unterminated("-42");
    in = V(unterminated);
    // The end of the data ends the number as a NUL would. Reading on from empty input gives 0.
    EXPECT_EQ(StrUtil::UnpackDecimal(in), -42);
    EXPECT_EQ(in.Length(), 0);
    EXPECT_EQ(StrUtil::UnpackDecimal(in), 0);
}

namespace
{
// Reads the current character set before the constructor body replaces it, and sets it back at the
// end of the scope.
struct CharSetGuard
{
    int saved = GlobalCharSet::Get();
    explicit CharSetGuard(int id) { GlobalCharSet::Set(id); }
    ~CharSetGuard() { GlobalCharSet::Set(saved); }
};
} // namespace

TEST(StrUtil, CharactersInTheLibraryCharSet)
{
    // "né 日本" in UTF-8, and two Shift-JIS characters after an 'a'.
    std::string utf8 = "n\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac";
    // In Shift-JIS these 5 bytes are 3 characters. The last byte, 0x7B, is also an ASCII
    // character, so it can only be understood together with the lead byte before it.
    std::string sjis = "a\x93\xfa\x96\x7b";
    // The UTF-8 text has 1 + 2 + 1 + 3 + 3 = 10 bytes in 5 characters. With None each byte counts,
    // so truncating to 2 splits the é; with Utf8, 4 characters keep 7 bytes. A limit beyond the
    // count returns the whole text.
    struct
    {
        int charSet;
        std::string text;
        int count;
        int n;
        std::string truncated;
    } rows[] = {
        {CharSetApi::None, utf8, 10, 2, "n\xc3"},
        {CharSetApi::Utf8, utf8, 5, 2, "n\xc3\xa9"},
        {CharSetApi::Utf8, utf8, 5, 4, "n\xc3\xa9 \xe6\x97\xa5"},
        {CharSetApi::Utf8, utf8, 5, 9, utf8},
        {CharSetApi::ShiftJis, sjis, 3, 2, "a\x93\xfa"},
        {CharSetApi::Iso8859_1, sjis, 5, 2, "a\x93"},
        {CharSetApi::Utf8, "", 0, 3, ""},
    };
    for (auto& r : rows)
    {
        CharSetGuard cs(r.charSet);
        StrBuf text;
        text.Set(r.text.data(), int(r.text.size()));
        EXPECT_EQ(StrUtil::CharCount(text), r.count) << r.charSet << " " << r.text;
        StrBuf out;
        StrUtil::TruncateChars(text, out, r.n);
        EXPECT_EQ(S(out), r.truncated) << r.charSet << " " << r.text;
    }
}

TEST(StrUtil, ValidUtf8Length)
{
    // The valid part is 3 bytes of "ok ", 2 for the é and a space, 6 in all. Then 0xC3 is followed
    // by 0x28, which cannot continue a character.
    std::string text = "ok \xc3\xa9 \xc3\x28 rest";
    StrPtr view = V(text);
    {
        CharSetGuard cs(CharSetApi::Utf8);
        EXPECT_EQ(StrUtil::ValidUtf8Length(view), 6);
        EXPECT_EQ(StrUtil::ValidUtf8Length("all good \xe2\x82\xac"), 12);
        // A character cut short by the end of the text is not counted, which leaves the 2 letters.
        std::string cut = "ab\xe2\x82";
        EXPECT_EQ(StrUtil::ValidUtf8Length(V(cut)), 2);
    }
    // Outside UTF-8 mode nothing is checked and the full length is returned.
    CharSetGuard cs(CharSetApi::None);
    EXPECT_EQ(StrUtil::ValidUtf8Length(view), int(text.size()));
}
