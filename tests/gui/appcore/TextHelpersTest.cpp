// The text and path helpers: server-case comparisons, line-end
// conversions, wrapping, and the command that must not block a worker.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "CQxAppState.h"
#include "HeadlessMessageBus.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxWideText.h"

namespace
{
// The application state installed for one test, the server's case rule
// as given.
struct ServerCase
{
    explicit ServerCase(bool noCase)
    {
        app.m_ServerState.m_NoCase = noCase;
        SetAppState(&app);
    }
    ~ServerCase() { SetAppState(nullptr); }
    CQxAppState app;
};

int Sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}
} // namespace

TEST(TextHelpers, ComparisonsFollowTheServersCaseRule)
{
    struct Row
    {
        bool noCase;
        const wchar_t *a, *b;
        size_t n;
        int full, firstN, prefix;
    } rows[] = {
        {false, L"//depot/Main", L"//depot/mainline", 9, -1, -1, 8},
        {true, L"//depot/Main", L"//depot/mainline", 12, -1, 0, 12},
        {false, L"Main.c", L"main.c", 6, -1, -1, 0},
        {true, L"Main.c", L"main.c", 6, 0, 0, 6},
        {false, L"abc", L"abd", 2, -1, 0, 2},
        {false, L"ab", L"abc", 5, -1, -1, 2},
        {false, L"", L"", 3, 0, 0, 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(Utf8FromWide(r.a) + " / " + Utf8FromWide(r.b) + (r.noCase ? " nocase" : ""));
        ServerCase server(r.noCase);
        EXPECT_EQ(Sign(CompareServerCase(r.a, r.b)), r.full);
        EXPECT_EQ(Sign(CompareServerCaseN(r.a, r.b, r.n)), r.firstN);
        EXPECT_EQ(CommonPrefixLength(r.a, r.b), r.prefix);
        EXPECT_EQ(CommonPrefixLength(r.b, r.a), r.prefix);
    }
}

TEST(TextHelpers, LineEndConversions)
{
    struct Row
    {
        const wchar_t* in;
        const wchar_t *lfToCrLf, *crToCrLf, *crLfToLf, *tabsToBlanks;
        int lines;
    } rows[] = {
        {L"a\nb\n\n", L"a\r\nb", L"a\nb\n\n", L"a\nb", L"a b ", 3},
        {L"a\r\nb", L"a\r\nb", L"a\r\n\nb", L"a\nb", L"a b", 1},
        {L"a\r\nb\r\n", L"a\r\nb", L"a\r\n\nb\r\n\n", L"a\nb", L"a b ", 2},
        {L"a\rb\r\r", L"a\rb\r\r", L"a\r\nb", L"ab", L"a b ", 0},
        {L"\ta\t\tb\n", L"\ta\t\tb", L"\ta\t\tb\n", L"\ta\t\tb", L"a b ", 1},
        {L"x \ty", L"x \ty", L"x \ty", L"x \ty", L"x y", 0},
        {L"\n\n", L"", L"\n\n", L"", L"", 2},
        {L"", L"", L"", L"", L"", 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::PrintToString(Utf8FromWide(r.in)));
        EXPECT_EQ(LfToCrLf(r.in), r.lfToCrLf);
        EXPECT_EQ(CrToCrLf(r.in), r.crToCrLf);
        EXPECT_EQ(CrLfToLf(r.in), r.crLfToLf);
        EXPECT_EQ(TabsToBlanks(r.in), r.tabsToBlanks);
        EXPECT_EQ(CountLines(r.in), r.lines);
    }
    // A long text keeps every character.
    std::wstring big(10000, L'x');
    for (size_t i = 100; i < big.size(); i += 100)
        big[i] = L'\n';
    EXPECT_EQ(LfToCrLf(big).size(), big.size() + 99);
    EXPECT_EQ(CrLfToLf(LfToCrLf(big)), big);
}

TEST(TextHelpers, WrapTextBreaksAfterTheLastBlankWithinTheColumn)
{
    // Words of 9 letters and a blank: blanks at columns 10, 20, ... 100.
    std::wstring words;
    for (int i = 0; i < 10; ++i)
        words += std::wstring(9, wchar_t(L'a' + i)) + L" ";
    words.pop_back();
    std::wstring wrapped = WrapText(words, 70);
    EXPECT_EQ(wrapped, words.substr(0, 70) + L"\r\n" + words.substr(70));

    // A blank at column 71 is not used for that break; the one at 60 is,
    // and so is one at 70.
    std::wstring at71 =
        std::wstring(59, L'a') + L" " + std::wstring(10, L'b') + L" " + std::wstring(40, L'd');
    ASSERT_EQ(at71[70], L' ');
    EXPECT_EQ(WrapText(at71, 70), at71.substr(0, 60) + L"\r\n" + at71.substr(60));
    std::wstring at70 = std::wstring(69, L'a') + L" " + std::wstring(40, L'd');
    EXPECT_EQ(WrapText(at70, 70), at70.substr(0, 70) + L"\r\n" + at70.substr(70));

    struct Row
    {
        const wchar_t* in;
        int column;
        const wchar_t* out;
    } rows[] = {
        {L"aaaa bbbb cccc dddd", 9, L"aaaa \r\nbbbb \r\ncccc dddd"},
        {L"aaaaaaaaaaaaaaaaaaaa", 5, L"aaaaaaaaaaaaaaaaaaaa"}, // no blank: never broken
        {L"ab cd\nef gh ij", 5, L"ab cd\nef \r\ngh ij"},       // the line end restarts the count
        {L"ab cd\nx", 4, L"ab cd\nx"},                         // a line end follows: kept
        {L"ab\tcdefg", 4, L"ab\t\r\ncdefg"},                   // a tab breaks too
        {L"short", 70, L"short"},
        {L" abcdefgh", 4, L" abcdefgh"}, // a blank that starts the line is no break
    };
    for (const Row& r : rows)
        EXPECT_EQ(WrapText(r.in, r.column), r.out) << Utf8FromWide(r.in);
}

TEST(TextHelpers, ExactPathCaseIsThePathOnACaseSensitiveHost)
{
    for (const wchar_t* p : {L"/Home/Bob/ReadMe.TXT", L"//depot/Main/x.c", L"", L"relative/Path"})
        EXPECT_EQ(GetExactPathCase(p), p);
}

// A worker's port change reaches the main window while the user-interface
// thread waits for that worker: the command is posted, not sent.
TEST(TextHelpers, CommandFromAWorkerIsPostedAndFromTheUiThreadSent)
{
    struct Window : guiplatform::ReplyTarget
    {
        intptr_t OnBusMessage(guiplatform::BusMessage& m) override
        {
            got.push_back({m.message, m.wParam, std::this_thread::get_id()});
            return 7;
        }
        struct Got
        {
            uint32_t message;
            uintptr_t wParam;
            std::thread::id thread;
        };
        std::vector<Got> got;
    } window;
    guiplatform::HeadlessMessageBus bus;
    guiplatform::TargetId target = bus.Register(&window);

    SendCommandFromAnyThread(&bus, target, ID_CLOSE_MODELESS_WINDOWS);
    ASSERT_EQ(window.got.size(), 1u); // delivered at once
    EXPECT_EQ(window.got[0].message, WM_COMMAND);
    EXPECT_EQ(window.got[0].wParam, ID_CLOSE_MODELESS_WINDOWS);

    std::thread worker([&] { SendCommandFromAnyThread(&bus, target, ID_CLOSE_MODELESS_WINDOWS); });
    worker.join(); // a send would wait here for this thread for ever
    EXPECT_EQ(window.got.size(), 1u);
    bus.DispatchPending();
    ASSERT_EQ(window.got.size(), 2u);
    EXPECT_EQ(window.got[1].wParam, ID_CLOSE_MODELESS_WINDOWS);
    EXPECT_EQ(window.got[1].thread, std::this_thread::get_id());

    SendCommandFromAnyThread(nullptr, target, ID_CLOSE_MODELESS_WINDOWS);
    SendCommandFromAnyThread(&bus, 0, ID_CLOSE_MODELESS_WINDOWS);
    EXPECT_EQ(bus.DispatchPending(), 0u);
}

// UTF-8 read into wide text and back: whatever the bytes, every bad one
// reads as U+FFFD and the good ones around it survive.
TEST(WideText, Utf8ReadsWhatIsValidAndMarksEachBadByte)
{
    const std::wstring bad(1, wchar_t(0xFFFD));
    struct Row
    {
        std::string in;
        std::wstring out;
    } rows[] = {
        {"", L""},
        {"plain ascii", L"plain ascii"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", L"caf\u00E9 \u20AC \U0001F600"},
        {"a\x80z", L"a" + bad + L"z"},               // a lone continuation byte
        {"a\xC3", L"a" + bad},                       // cut at the end
        {"\xE2\x82z", bad + bad + L"z"},             // cut before an ASCII byte
        {"\xC0\xAF", bad + bad},                     // overlong
        {"\xED\xA0\x80", bad + bad + bad},           // a surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad}, // beyond U+10FFFF
        {"\xFF!", bad + L"!"},                       // never a lead byte
        {std::string("nul\0in", 6), std::wstring(L"nul\0in", 6)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(WideFromUtf8(r.in), r.out) << testing::PrintToString(r.in);
    // What is valid comes back byte for byte; what UTF-8 cannot hold
    // goes out as U+FFFD.
    for (const Row& r : rows)
    {
        if (r.out.find(bad) != std::wstring::npos) continue;
        EXPECT_EQ(Utf8FromWide(r.out), r.in);
    }
    EXPECT_EQ(Utf8FromWide(std::wstring(1, wchar_t(0xD800)) + L"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf8FromWide(std::wstring(1, wchar_t(0x110000))), "\xEF\xBF\xBD");
}
