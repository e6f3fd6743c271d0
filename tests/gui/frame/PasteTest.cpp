/*
 * Checks how pasted data is turned into an action and a path, using plain values and no window.
 * Tables of cases cover free text, where the active pane matters, and URI lists, where the first
 * usable local file wins. Block builds the binary form of a project-item list, which the last test
 * feeds to the parser both intact and deliberately damaged.
 */
#include "CQxPasteText.h"

#include <gtest/gtest.h>

namespace
{
using P = CQxPasteText;

// A project-item block: the offset, then the items as UTF-16, each ended
// by a zero, then the empty item.
std::vector<uint8_t> Block(const std::vector<std::wstring>& items, uint32_t offset = 8)
{
    // The offset must be at least 4, because its own four bytes are written into this space,
    // lowest byte first. The default 8 gives 08 00 00 00 and four more zeros.
    std::vector<uint8_t> b(offset, 0);
    for (int i = 0; i < 4; ++i)
        b[static_cast<size_t>(i)] = static_cast<uint8_t>(offset >> (8 * i));
    for (const std::wstring& item : items)
        for (wchar_t c : item + L'\0')
        {
            // Each character becomes one 16-bit unit, low byte first, so items may only hold
            // characters up to 0xFFFF.
            b.push_back(static_cast<uint8_t>(c & 0xFF));
            b.push_back(static_cast<uint8_t>(c >> 8));
        }
    b.push_back(0);
    b.push_back(0);
    return b;
}
} // namespace

TEST(PasteTextTest, Decisions)
{
    const struct
    {
        std::wstring text;
        P::ActivePane active;
        P::Action action;
        // A revision such as #12 is dropped, and a second path ends the first. Local paths may
        // contain blanks, so "C:\ws\a.txt and" runs up to the next drive letter. A path with *, ?
        // or ... is located instead of expanded.
        std::wstring path;
    } cases[] = {
        {L"//depot/main/a.txt#12", P::kOtherPane, P::kExpand, L"//depot/main/a.txt"},
        {L"  //depot/src/main.c \n", P::kNoPane, P::kExpand, L"//depot/src/main.c"},
        {L"see //depot/main/a.txt //depot/rel/a.txt", P::kOtherPane, P::kExpand,
         L"//depot/main/a.txt"},
        {L"file C:\\ws\\a.txt and D:\\b.txt", P::kOtherPane, P::kExpand, L"C:\\ws\\a.txt and"},
        {L"/home/ann/ws/a.txt", P::kOtherPane, P::kExpand, L"/home/ann/ws/a.txt"},
        {L"//depot/main/*.c", P::kDepotPane, P::kLocate, L"//depot/main/*.c"},
        {L"//depot/main/...", P::kOtherPane, P::kLocate, L"//depot/main/..."},
        {L"files in //depot/ma?n/x", P::kOtherPane, P::kLocate, L"//depot/ma?n/x"},
        {L"jsmith", P::kOtherPane, P::kSelectRow, L"jsmith"},
        {L"jsmith", P::kDepotPane, P::kExpand, L"jsmith"},
        {L"jsmith", P::kPendingPane, P::kExpand, L"jsmith"},
        {L"jsmith", P::kNoPane, P::kNothing, L""},
        {L"  #3", P::kDepotPane, P::kNothing, L""},
    };
    for (const auto& c : cases)
    {
        const P::Decision d = P::DecideText(c.text, c.active);
        EXPECT_EQ(d.action, c.action) << std::string(c.text.begin(), c.text.end());
        // For kNothing the path is left unchecked.
        if (c.action != P::kNothing)
        {
            EXPECT_EQ(d.path, c.path) << std::string(c.text.begin(), c.text.end());
        }
    }
    EXPECT_EQ(P::DecideFileName(L"/home/ann/ws/a.txt").action, P::kExpand);
    EXPECT_EQ(P::DecideFileName(L"/home/ann/ws/*.txt").action, P::kLocate);
    EXPECT_EQ(P::DecideFileName(L"C:\\ws\\a.txt").action, P::kExpand);
}

TEST(PasteTextTest, UriList)
{
    const struct
    {
        std::string list;
        // Comment lines, other schemes and other hosts are passed over, while localhost counts as
        // local. Escapes are decoded as UTF-8, so %C3%A9 becomes one letter; an encoded zero or a
        // malformed escape such as %zz rejects its line.
        std::wstring first;
    } cases[] = {
        {"file:///home/ann/ws/a.txt\r\n", L"/home/ann/ws/a.txt"},
        {"# copied\r\nfile:///home/ann/My%20Docs/%C3%A9t%C3%A9.txt\r\nfile:///b\r\n",
         L"/home/ann/My Docs/\u00e9t\u00e9.txt"},
        {"file://localhost/tmp/x", L"/tmp/x"},
        {"https://example.com/a\nfile://otherhost/tmp/x\nfile:///tmp/y", L"/tmp/y"},
        {"file:///tmp/bad%00name\nfile:///tmp/bad%zz", L""},
        {"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::FirstFileOfUriList(c.list), c.first) << c.list;
}

TEST(PasteTextTest, ProjectItems)
{
    // Doubled bars do not shift the fields, so b.c is still found. The third item has no file and
    // ends the reading: c.c after it is not returned, though its item has the same form as the one
    // accepted below.
    const std::vector<std::wstring> items = {L"{1}|C:\\p\\app.proj|C:\\p\\a.c",
                                             L"||{1}||C:\\p\\app.proj|C:\\p\\b.c",
                                             L"{1}|C:\\p\\app.proj|", L"{1}|x|C:\\p\\c.c"};
    EXPECT_EQ(P::ParseProjectItems(Block(items)),
              (std::vector<std::wstring>{L"C:\\p\\a.c", L"C:\\p\\b.c"}));
    EXPECT_EQ(P::ParseProjectItems(Block({L"a|b|C:\\x.c"}, 4)),
              std::vector<std::wstring>{L"C:\\x.c"});
    EXPECT_TRUE(P::ParseProjectItems(Block({})).empty());

    // Offsets nothing else checks: past the end, inside the offset itself.
    std::vector<uint8_t> past = Block({L"a|b|C:\\x.c"});
    // The block is 32 bytes long, so the offset becomes 34.
    past[0] = static_cast<uint8_t>(past.size() + 2);
    EXPECT_TRUE(P::ParseProjectItems(past).empty());
    std::vector<uint8_t> inside = Block({L"a|b|C:\\x.c"});
    inside[0] = 2;
    EXPECT_TRUE(P::ParseProjectItems(inside).empty());
    std::vector<uint8_t> huge = Block({L"a|b|C:\\x.c"});
    // Setting the highest byte makes the offset 0xFF000008, a value that could wrap if it were
    // added to carelessly.
    huge[3] = 0xFF;
    EXPECT_TRUE(P::ParseProjectItems(huge).empty());
    // Items that run off the end of the block.
    std::vector<uint8_t> unended = Block({L"a|b|C:\\x.c"});
    // Four bytes are the closing empty item and the terminator of the only real one, so the text
    // now runs to the very end.
    unended.resize(unended.size() - 4);
    EXPECT_TRUE(P::ParseProjectItems(unended).empty());
    // Two bytes are too few even for the offset.
    EXPECT_TRUE(P::ParseProjectItems({1, 0}).empty());

    EXPECT_TRUE(P::IsLocalAbsolute(L"C:\\p\\a.c"));
    EXPECT_TRUE(P::IsLocalAbsolute(L"/home/a.c"));
    // A leading double slash marks a depot path, so it is not local although it starts with a
    // slash.
    EXPECT_FALSE(P::IsLocalAbsolute(L"//depot/a.c"));
    EXPECT_FALSE(P::IsLocalAbsolute(L"a.c"));
}
