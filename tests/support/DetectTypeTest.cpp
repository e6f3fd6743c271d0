/*
 * Checks how PlainTestFile::DetectType classifies what it finds on disk. The tests write files
 * into a scratch directory, give a new object the path and, where it matters, the content
 * character set, and compare the returned type. Missing, empty and special files are told by their
 * status; for the rest the leading bytes decide, together with the character set, the execute bit
 * and two tunables. The tunables outlast the object under test, so the test that sets them clears
 * them at its end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "CharSetApi.h"
#include "FileSys.h"
#include "PlainTestFile.h"
#include "Tunables.h"

namespace
{
// Widens ASCII to UTF-16, low byte first and without a mark: "a b" becomes 61 00 20 00 62 00. The
// high byte is fixed at zero, so the input has to be ASCII.
std::string Utf16Le(const std::string& ascii)
{
    std::string out;
    for (char c : ascii)
    {
        out += c;
        out += '\0';
    }
    return out;
}

struct Sample
{
    const char* name;
    std::string bytes;
    int charSet;
    bool exec;
    FileSysType expected;
};

// A small corpus made on the spot: each row is written as a file and
// detected with the content character set of the row.
TEST(DetectType, Corpus)
{
    using C = CharSetApi;
    const std::string bom16 = "\xFF\xFE";
    // Rows that need zero bytes inside pass a length to std::string, since a bare literal is cut
    // at its first zero. Some literals are split because a hex escape takes in all hex digits that
    // follow it, as the "def" after 02 would be. Neighbouring rows often differ in one point: six
    // bytes starting 1F 8B give FST_GZIP, four give FST_BINARY.
    const Sample rows[] = {
        {"plain", "hello world\n", C::None, false, FST_TEXT},
        {"plain-exec", "#!/bin/sh\necho\n", C::None, true, FST_TEXT | FST_M_EXEC},
        {"control",
         "abc\x01\x02"
         "def",
         C::None, false, FST_BINARY},
        {"control-exec",
         "\x7F"
         "ELF\x02\x01\x01",
         C::None, true, FST_BINARY_EXEC},
        {"high-none", "caf\xE9 au lait", C::None, false, FST_TEXT},
        {"pdf", "%PDF-1.4 just text", C::None, false, FST_BINARY},
        {"gif", "GIF89a\x01\x00", C::None, false, FST_GZIP},
        {"gzip", std::string("\x1F\x8B\x08\x00\x00\x00", 6), C::None, false, FST_GZIP},
        {"zip", std::string("PK\x03\x04\x14\x00", 6), C::None, false, FST_GZIP},
        {"jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10", 6), C::None, false, FST_GZIP},
        {"compress", std::string("\x1F\x9D\x90\x00\x00", 5), C::None, false, FST_GZIP},
        {"short-magic", std::string("\x1F\x8B\x08\x00", 4), C::None, false, FST_BINARY},
        {"utf8-valid", "caf\xC3\xA9 cr\xC3\xA8me", C::Utf8, false, FST_UNICODE},
        {"utf8-invalid", "caf\xE9 au lait", C::Utf8, false, FST_TEXT},
        {"utf8-overlong",
         "a\xC0\xAF"
         "b",
         C::Utf8, false, FST_TEXT},
        {"utf8-ascii", "just ascii", C::Utf8Bom, false, FST_TEXT},
        {"utf8-mark",
         "\xEF\xBB\xBF"
         "x\xE9",
         C::Utf8, false, FST_UNICODE},
        {"utf8-control", "caf\xC3\xA9\x01", C::Utf8, false, FST_BINARY},
        {"utf8-exec", "caf\xC3\xA9", C::Utf8, true, FST_UNICODE | FST_M_EXEC},
        {"utf16-words", bom16 + Utf16Le("a b"), C::None, false, FST_UTF16},
        {"utf16-nowords", bom16 + Utf16Le(std::string(40, 'q')), C::None, false, FST_BINARY},
        {"utf16-mark-zero", bom16 + std::string("\0\0a\0", 4), C::Utf16Le, false, FST_BINARY},
        {"utf16-ascii", "ascii", C::Utf16Le, false, FST_TEXT},
        {"utf16-zero-unit", std::string("\0\0a\0", 4), C::Utf16Le, false, FST_BINARY},
        {"utf16-plain", Utf16Le("two words"), C::Utf16Le, false, FST_UNICODE},
        {"utf32-mark", std::string("\xFF\xFE\0\0a\0\0\0", 8), C::Utf32Le, false, FST_UNICODE},
        {"utf32-mark16", std::string("\xFE\xFF\0\0x", 5), C::Utf32Le, false, FST_BINARY},
        {"utf32-ascii", "ascii", C::Utf32, false, FST_TEXT},
        {"latin1-high", "caf\xE9", C::Iso8859_1, false, FST_UNICODE},
        {"latin1-ascii", "cafe", C::Iso8859_1, false, FST_TEXT},
    };
    ScratchDir dir;
    for (const Sample& s : rows)
    {
        std::string name = dir / s.name;
        WriteBytes(name, s.bytes);
        // The mode is set outright, so the umask has no say in whether the execute bit is on.
        chmod(name.c_str(), s.exec ? 0755 : 0644);
        PlainTestFile f;
        f.SetPath(StrPtr(name.c_str()));
        f.SetContentCharSet(s.charSet);
        EXPECT_EQ(f.DetectType(), s.expected) << s.name;
    }
}

TEST(DetectType, WhatTheStatusTells)
{
    ScratchDir dir;
    WriteBytes(dir / "empty", "");
    mkdir((dir / "sub").c_str(), 0755);
    // An ordinary open for reading would block on a FIFO without a writer, so the type has to come
    // from the status.
    mkfifo((dir / "fifo").c_str(), 0644);
    // The target is relative to the link's own folder and so names the empty file; expecting
    // FST_SYMLINK and not FST_EMPTY shows that the link is not followed.
    symlink("empty", (dir / "link").c_str());
    const struct
    {
        const char* name;
        FileSysType expected;
    } rows[] = {
        {"missing", FST_MISSING}, {"empty", FST_EMPTY},  {"sub", FST_DIRECTORY},
        {"fifo", FST_SPECIAL},    {"link", FST_SYMLINK},
    };
    for (const auto& r : rows)
    {
        PlainTestFile f;
        f.SetPath(StrPtr((dir / r.name).c_str()));
        EXPECT_EQ(f.DetectType(), r.expected) << r.name;
    }
}

TEST(DetectType, TunablesSteerTheScan)
{
    ScratchDir dir;
    std::string name = dir / "late-binary";
    // The control byte sits at offset 100: a scan of 50 or 10 bytes stops before it and sees plain
    // text, one of 200 reaches it.
    WriteBytes(name, std::string(100, 'a') + "\x01");
    PlainTestFile f;
    f.SetPath(StrPtr(name.c_str()));
    EXPECT_EQ(f.DetectType(), FST_BINARY);
    EXPECT_EQ(f.DetectType(50), FST_TEXT);
    // An explicit tunable beats the caller's size.
    Tunables::Set(T_FILESYS_BINARYSCAN, 200);
    EXPECT_EQ(f.DetectType(50), FST_BINARY);
    Tunables::Set(T_FILESYS_BINARYSCAN, 10);
    EXPECT_EQ(f.DetectType(), FST_TEXT);

    std::string accented = dir / "accented";
    // Five bytes, so the whole text fits into the scan size of 10 that is still set from above.
    WriteBytes(accented, "caf\xC3\xA9");
    PlainTestFile g;
    g.SetPath(StrPtr(accented.c_str()));
    g.SetContentCharSet(CharSetApi::Utf8);
    EXPECT_EQ(g.DetectType(), FST_UNICODE);
    Tunables::Set(T_FILESYS_DETECTUNICODE, 0);
    EXPECT_EQ(g.DetectType(), FST_TEXT);
    Tunables::UnsetAll();
}
} // namespace
