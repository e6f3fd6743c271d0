// The tools menu's pure parts: command lines into argument vectors, the
// capture's line splitting and the tools file's lines.
#include "CQxToolCapture.h"
#include "CQxToolLine.h"
#include "CQxToolsFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Words = std::vector<std::wstring>;

CQxToolLine::Values Connection()
{
    CQxToolLine::Values v;
    v.port = L"server:1666";
    v.client = L"ws";
    v.user = L"bob";
    v.password = L"se$ucret";
    v.root = L"/home/bob/ws";
    return v;
}

Words Parsed(const std::wstring& command, const std::wstring& typed, const std::wstring& args,
             const Words& items = {})
{
    CQxToolLine::Values v = Connection();
    v.typed = typed;
    CQxToolLine line;
    EXPECT_TRUE(line.Parse(CQxToolLine::JoinLine(command, typed, args), v));
    return line.Words(items);
}
} // namespace

TEST(ToolLine, DollarPlaceholdersExpandOnceInTheirOwnWord)
{
    struct Case
    {
        const wchar_t *command, *typed, *args;
        Words want;
    } cases[] = {
        {L"tool", L"abc", L"-x $D", {L"tool", L"-x", L"abc"}},
        {L"tool", L"abc", L"-y", {L"tool", L"abc", L"-y"}},
        // Typed text is one argument inside $D's word, never re-read.
        {L"tool", L"x$D", L"-x $D", {L"tool", L"-x", L"x$D"}},
        {L"tool", L"a b; rm -rf ~", L"$D", {L"tool", L"a b; rm -rf ~"}},
        {L"tool",
         L"",
         L"$p: $p/x $p\\y $p",
         {L"tool", L"$p:", L"server:1666/x", L"server:1666\\y", L"server:1666"}},
        {L"$r/bin/t",
         L"",
         L"-c $c -u $u $z",
         {L"/home/bob/ws/bin/t", L"-c", L"ws", L"-u", L"bob", L"$z"}},
        // The password holds "$u": it stays as it is.
        {L"tool", L"", L"-P $P", {L"tool", L"-P", L"se$ucret"}},
        {L"tool", L"", L"\"$r/a b\"", {L"tool", L"/home/bob/ws/a b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.command, c.typed, c.args), c.want) << c.args;
}

TEST(ToolLine, ShownLineMasksThePassword)
{
    CQxToolLine line;
    ASSERT_TRUE(line.Parse(L"tool -P $P -u $u", Connection()));
    EXPECT_EQ(line.Words()[2], L"se$ucret");
    const std::wstring shown = line.Shown();
    EXPECT_EQ(shown.find(L"se$ucret"), std::wstring::npos);
    EXPECT_EQ(shown, std::wstring(L"tool -P ") + CQxToolLine::kPasswordMask + L" -u bob");
}

TEST(ToolLine, FindsPlaceholders)
{
    struct Case
    {
        const wchar_t* text;
        int dollar, percent;
    } cases[] = {
        {L"a $p", 2, -1},   {L"$p:", -1, -1}, {L"$p/", 0, -1},    {L"%F", -1, 0},
        {L"%Fx %d", -1, 4}, {L"%F,", -1, 0},  {L"%", -1, -1},     {L"%1 %2", -1, -1},
        {L"x$p\t", 1, -1},  {L"$$p", 1, -1},  {L"%F.txt", -1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CQxToolLine::FindDollarMacro(c.text, 0), c.dollar) << c.text;
        EXPECT_EQ(CQxToolLine::FindToolArgMacro(c.text, 0), c.percent) << c.text;
    }
}

TEST(ToolLine, SelectionItemsAreArgumentsOfTheirOwn)
{
    const Words two{L"/ws/a b.txt", L"/ws/c.txt"};
    EXPECT_EQ(Parsed(L"tool", L"", L"%F", two), (Words{L"tool", L"/ws/a b.txt", L"/ws/c.txt"}));
    EXPECT_EQ(Parsed(L"tool", L"", L"-f%F -q", two),
              (Words{L"tool", L"-f/ws/a b.txt", L"/ws/c.txt", L"-q"}));
    // The placeholder's word ends at it: ".txt" is lost, as the span says.
    EXPECT_EQ(Parsed(L"tool", L"", L"%F.txt", {L"x"}), (Words{L"tool", L"x"}));
    // A server name with a quote and ";" is one literal argument.
    const std::wstring nasty = L"//depot/it's\"; rm -rf ~";
    EXPECT_EQ(Parsed(L"tool", L"", L"%d", {nasty}), (Words{L"tool", nasty}));
    // A value put in is never searched for a placeholder.
    CQxToolLine::Values v = Connection();
    v.password = L"%F";
    CQxToolLine line;
    ASSERT_TRUE(line.Parse(L"tool $P", v));
    EXPECT_EQ(line.Letter(), 0);
    // A letter the tools do not handle keeps its text.
    EXPECT_EQ(Parsed(L"tool", L"", L"%x"), (Words{L"tool", L"%x"}));
}

TEST(ToolLine, SecondPlaceholderRefuses)
{
    CQxToolLine line;
    EXPECT_FALSE(line.Parse(L"tool %F %d", Connection()));
    EXPECT_FALSE(line.Parse(L"tool %F%d", Connection()));
    EXPECT_TRUE(line.Parse(L"tool %F %1", Connection()));
    EXPECT_EQ(line.Letter(), L'F');
}

namespace
{
std::vector<std::string> Feed(CQxToolCapture& capture, const std::vector<std::string>& reads)
{
    std::vector<std::string> lines;
    for (const std::string& r : reads)
    {
        size_t done = 0;
        while (done < r.size())
        {
            const size_t n = std::min(capture.Room(), r.size() - done);
            std::memcpy(capture.WriteArea(), r.data() + done, n);
            capture.Commit(n, lines);
            done += n;
        }
    }
    return lines;
}
} // namespace

TEST(ToolCapture, SplitsReadsIntoStatusLines)
{
    using Lines = std::vector<std::string>;
    struct Case
    {
        std::vector<std::string> reads;
        Lines want;
    } cases[] = {
        // Two lines around an empty one, then a prompt: the prompt is held.
        {{"one\r\n\r\ntwo\r\n\r\nC:\\work>"}, {"one", "two"}},
        // A break alone between two reads keeps an empty middle line.
        {{"one\r\n", "\r\n", "two\r\n"}, {"one", "", "two"}},
        {{"a\nb\n", "c"}, {"a", "b", "c"}},
        {{"par", "tial\n"}, {"partial"}},
    };
    for (const Case& c : cases)
    {
        CQxToolCapture capture;
        Lines lines = Feed(capture, c.reads);
        capture.Finish(lines);
        EXPECT_EQ(lines, c.want) << c.reads.front();
    }
}

TEST(ToolCapture, HeldPromptShowsWhenMoreFollows)
{
    CQxToolCapture capture;
    std::vector<std::string> lines = Feed(capture, {"x\r\n\r\nC:\\w>", "more\n"});
    EXPECT_EQ(lines, (std::vector<std::string>{"x", "\r\nC:\\w>", "more"}));
}

TEST(ToolCapture, LongTextWithoutBreakIsOneLineAndReadsStayInTheBuffer)
{
    CQxToolCapture capture;
    const std::string chunk(1000, 'z');
    std::vector<std::string> lines = Feed(capture, {chunk, chunk});
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(capture.Room(), CQxToolCapture::kBufferSize - 2000);
    lines = Feed(capture, {chunk});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 3000u);
    EXPECT_EQ(capture.Room(), CQxToolCapture::kBufferSize);

    // Kept text after a break leaves less room; a read never goes past it.
    CQxToolCapture kept;
    lines = Feed(kept, {"a\n" + std::string(3000, 'k')});
    EXPECT_EQ(kept.Room(), CQxToolCapture::kBufferSize - 3000);
    lines = Feed(kept, {std::string(5000, 'm') + "\n"});
    kept.Finish(lines);
    size_t total = 0;
    for (const std::string& line : lines)
        total += line.size();
    EXPECT_EQ(total, 8000u);
    EXPECT_EQ(lines.front().size(), CQxToolCapture::kBufferSize);
}

namespace
{
CQxToolsFile::Entry Sample(const std::wstring& name)
{
    CQxToolsFile::Entry e;
    e.name = name;
    e.command = L"ls";
    e.arguments = L"-l $r";
    e.folder = L"$r";
    e.promptText = L"Which?";
    e.isConsole = 1;
    e.isRefresh = 1;
    e.isOutput2Status = 1;
    return e;
}
} // namespace

TEST(ToolsFile, LinesReadBack)
{
    const std::wstring text = CQxToolsFile::HeadLine(L"bob") + L"note\r\n" +
                              CQxToolsFile::EntryLine(Sample(L"&List")) +
                              CQxToolsFile::EntryLine(Sample(L"Other"));
    const std::wstring decoded = CQxToolsFile::Decode(CQxToolsFile::EncodeUtf16(text));
    EXPECT_EQ(decoded, text);
    std::vector<CQxToolsFile::Entry> entries;
    EXPECT_EQ(CQxToolsFile::Parse(decoded, 64, entries).status, CQxToolsFile::kDone);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, L"&List");
    EXPECT_EQ(entries[0].arguments, L"-l $r");
    EXPECT_EQ(entries[0].promptText, L"Which?");
    EXPECT_EQ(entries[0].isConsole, 1);
    EXPECT_EQ(entries[0].isPrompt, 0);
    EXPECT_EQ(entries[0].isOutput2Status, 1);

    // No room for the second: the text after its ">>" is the message's.
    entries.clear();
    const auto full = CQxToolsFile::Parse(decoded, 1, entries);
    EXPECT_EQ(full.status, CQxToolsFile::kFull);
    EXPECT_EQ(full.detail.compare(0, 6, L"Other\t"), 0);
    EXPECT_EQ(entries.size(), 1u);
}

TEST(ToolsFile, ShortAndMalformedLines)
{
    std::vector<CQxToolsFile::Entry> entries;
    // Eight fields: the last five values clear; an empty flag field is set.
    auto r = CQxToolsFile::Parse(L">>Eight\tcmd\targs\tdir\t1\t\t0\t0\r\n", 64, entries);
    EXPECT_EQ(r.status, CQxToolsFile::kDone);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].isConsole, 1);
    EXPECT_EQ(entries[0].isPrompt, 1);
    EXPECT_EQ(entries[0].isShowBrowse + entries[0].onContext + entries[0].isRefresh +
                  entries[0].isOutput2Status,
              0);
    EXPECT_TRUE(entries[0].promptText.empty());

    // A field ended by a line feed alone stops the import at that entry.
    entries.clear();
    r = CQxToolsFile::Parse(
        L">>Good\tc\ta\td\t0\t0\t0\t0\r\n>>Bad\tc\ta\n>>Never\tc\ta\td\t0\t0\t0\t0\r\n", 64,
        entries);
    EXPECT_EQ(r.status, CQxToolsFile::kMalformed);
    EXPECT_EQ(r.detail, L"Bad");
    EXPECT_EQ(entries.size(), 1u);

    // After the thirteenth field a tab skips the rest of the line.
    entries.clear();
    r = CQxToolsFile::Parse(L">>T\tc\ta\td\t0\t0\t0\t0\t0\t0\t0\tp\t1\textra\r\n", 64, entries);
    EXPECT_EQ(r.status, CQxToolsFile::kDone);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].isOutput2Status, 1);

    // An ANSI file (no mark) reads like a UTF-16 one.
    entries.clear();
    EXPECT_EQ(CQxToolsFile::Parse(CQxToolsFile::Decode("head\r\n>>A\tc\ta\td\t0\t0\t0\t0\r\n"), 64,
                                  entries)
                  .status,
              CQxToolsFile::kDone);
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_FALSE(CQxToolsFile::CanWrite(Sample(L"Tab\there")));
}
