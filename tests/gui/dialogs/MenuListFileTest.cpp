// The bookmarks file read a line at a time: the line decoder gives back
// exactly what decoding the whole file gives (surrogate pairs beside a
// line feed, a file without line ends, an odd last byte, the locale's
// bytes), and an import that decodes only as far as it reads keeps its
// rules where a line, the header or the question's text spans more than
// one decoding step.
#include "CQxMenuListFile.h"
#include "CQxToolsFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::wstring>;

// The UTF-16LE units as file bytes after the mark.
std::string Units(const std::vector<unsigned>& units)
{
    std::string out = "\xFF\xFE";
    for (unsigned u : units)
    {
        out += char(u & 0xFF);
        out += char(u >> 8);
    }
    return out;
}

const std::wstring kUser = L"Bookmarks of %1";
} // namespace

TEST(MenuListFile, DecodingLineByLineGivesTheWholeFilesText)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } files[] = {
        {"pair before and after a line feed",
         Units({'a', 0xD83D, 0xDE00, '\n', 0xD83D, 0xDE01, 'b', '\r', '\n'})},
        {"lone high surrogate before a line feed", Units({'a', 0xD800, '\n', 0xDC00, 'b'})},
        {"high surrogate as the last unit", Units({'a', '\n', 0xD83D})},
        {"no line end", Units({'o', 'n', 'e', 0xD83D, 0xDE00})},
        {"line feed's byte in a unit that is no line feed", Units({0x010A, 'x', 0x0A00, '\n'})},
        {"odd last byte", Units({'a', '\n', 'b'}) + "\n"},
        {"mark only", Units({})},
        {"locale bytes, bare LF and CR LF", "<Quorl Bookmarks>\n#H\r\n//depot/a\n\nend"},
        {"empty", ""},
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.name);
        std::wstring text;
        Lines lines;
        for (size_t at = 0; at < f.bytes.size();)
        {
            const size_t before = text.size();
            const size_t next = CQxToolsFile::DecodeLine(f.bytes, at, text);
            ASSERT_GT(next, at);
            lines.push_back(text.substr(before));
            at = next;
        }
        EXPECT_EQ(text, CQxToolsFile::Decode(f.bytes));
        // Every step but the last ends at its line feed.
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i].back(), L'\n') << i;
    }
    // The pair before the line feed stays one character.
    std::wstring first;
    CQxToolsFile::DecodeLine(files[0].bytes, 0, first);
    EXPECT_EQ(first, std::wstring(L"a") + wchar_t(0x1F600) + L"\n");
}

TEST(MenuListFile, AnImportReadingStepByStepKeepsItsRules)
{
    const std::wstring header = CQxMenuListFile::kBookmarksHeader;
    const std::wstring longLine = L"//depot/" + std::wstring(80, L'z');
    std::wstring shortLines;
    for (int i = 0; i < 10; ++i)
        shortLines += L"//q\r\n";
    const struct
    {
        const char* name;
        std::string bytes;
        int room;
        Lines added; // "[H] " before a heading
        std::wstring full;
        Lines asked;
    } rows[] = {
        {"full at the last line, which has no line end",
         CQxToolsFile::EncodeUtf16(header + L"\r\nBookmarks of bob\r\n#H\r\n//depot/a\r\n" +
                                   longLine),
         2,
         {L"[H] H", L"//depot/a"},
         longLine.substr(0, CQxMenuListFile::kShownLength),
         {}},
        {"full at a bare LF line, the rest of the file never read",
         CQxToolsFile::EncodeUtf16(header + L"\n#H\n//depot/stop\n" + std::wstring(5000, L'r')),
         1,
         {L"[H] H"},
         L"//depot/stop",
         {}},
        {"empty lines after the header, and no line end at all",
         CQxToolsFile::EncodeUtf16(header + L"\r\n\r\n\n\r\n#Only"),
         5,
         {L"[H] Only"},
         L"",
         {}},
        {"a heading straight after the header",
         CQxToolsFile::EncodeUtf16(header + L"#Glued\r\n//depot/b #Desc"),
         5,
         {L"[H] Glued", L"//depot/b\tDesc"},
         L"",
         {}},
        {"without a header the question shows text across many lines",
         CQxToolsFile::EncodeUtf16(shortLines),
         9,
         Lines(9, L"//q"),
         L"//q",
         {shortLines.substr(0, CQxMenuListFile::kShownLength), L"//q"}},
        {"a surrogate pair in an entry, an @ line dropped",
         Units({'#', 'H', '\n', '/', '/', 'x', 0xD83D, 0xDE00, '\r', '\n', '/', '/', 'y', '@', 'l',
                '\n'}),
         5,
         {L"[H] H", std::wstring(L"//x") + wchar_t(0x1F600)},
         L"",
         {L"#H\n//x\U0001F600\r\n//y@l\n"}},
        {"the locale's bytes, the user line first",
         "<Quorl Bookmarks>\nBookmarks of bob\n#H\r\n//depot/a\n",
         5,
         {L"[H] H", L"//depot/a"},
         L"",
         {}},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        Lines asked;
        const CQxMenuListFile::ImportResult result =
            CQxMenuListFile::Parse(r.bytes, header, kUser, r.room,
                                   [&](const std::wstring& shown)
                                   {
                                       asked.push_back(shown);
                                       return true;
                                   });
        EXPECT_FALSE(result.declined);
        Lines added;
        for (const CQxEntryList::Entry& e : result.added)
            added.push_back((e.subMenu ? L"[H] " : L"") + e.text);
        EXPECT_EQ(added, r.added);
        EXPECT_EQ(result.full, r.full);
        EXPECT_EQ(asked, r.asked);
    }
}
