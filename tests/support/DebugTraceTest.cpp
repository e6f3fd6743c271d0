/*
 * Checks where DebugTrace::Printf sends its text: to standard output when the thread has no
 * QxDebugConfig installed, else into the buffer of the installed one. Pieces gather there until a
 * newline completes the line, which then goes to the hook, to the capture's logger, or to standard
 * output when neither is set. Install ties a capture to the calling thread and its destructor
 * unties it, so the tests keep captures in scopes and thread bodies. Whatever a hook writes to has
 * to outlive the capture.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "DebugTrace.h"
#include "ErrorLogger.h"
#include "PlainTestFile.h"
#include "QxDebugConfig.h"
#include "StrBuf.h"
#include "Tunables.h"

namespace
{
// Collects the lines a capture hands on.
struct Lines
{
    std::vector<std::string> lines;
    // The data pointer is the one given to SetHook and must point to a Lines. The text is copied
    // because the capture empties its buffer once the line is handed on.
    static void Hook(void* data, StrBuf* line)
    {
        static_cast<Lines*>(data)->lines.push_back(line->Text());
    }
};
} // namespace

TEST(DebugTrace, WithoutCaptureGoesToStandardOutput)
{
    ASSERT_EQ(QxDebugConfig::Current(), nullptr);
    testing::internal::CaptureStdout();
    DebugTrace::Printf("level %d of %s\n", 3, "net");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "level 3 of net\n");
}

TEST(DebugTrace, CaptureHandsOnWholeLinesOnce)
{
    Lines got;
    {
        QxDebugConfig capture;
        capture.SetHook(Lines::Hook, &got);
        capture.Install();
        EXPECT_EQ(QxDebugConfig::Current(), &capture);

        DebugTrace::Printf("one ");
        DebugTrace::Printf("%s ", "two");
        EXPECT_TRUE(got.lines.empty());
        DebugTrace::Printf("three %d\n", 3);
        ASSERT_EQ(got.lines.size(), 1u);
        EXPECT_EQ(got.lines[0], "one two three 3\n");
        EXPECT_EQ(capture.Buffer()->Length(), 0);

        // Lines far beyond the first reservations arrive whole.
        for (size_t n : {79u, 80u, 81u, 239u, 240u, 5000u})
        {
            std::string text(n, 'x');
            DebugTrace::Printf("%s\n", text.c_str());
            EXPECT_EQ(got.lines.back(), text + "\n") << n;
        }
        // A pending piece stays in the buffer until its line ends.
        DebugTrace::Printf("partial");
        EXPECT_STREQ(capture.Buffer()->Text(), "partial");
    }
    // Destroying the installed capture uninstalls it.
    EXPECT_EQ(QxDebugConfig::Current(), nullptr);
    // One joined line plus six long ones; the unfinished "partial" goes away with the capture and
    // never reaches the hook.
    EXPECT_EQ(got.lines.size(), 7u);
}

TEST(DebugTrace, CaptureIsPerThread)
{
    Lines mainLines;
    QxDebugConfig mainCapture;
    mainCapture.SetHook(Lines::Hook, &mainLines);
    mainCapture.Install();

    // Sized before the threads start and not resized after, so each thread can write to its own
    // element without a lock.
    std::vector<Lines> got(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t, &got]
            {
                QxDebugConfig capture;
                capture.SetHook(Lines::Hook, &got[t]);
                capture.Install();
                for (int i = 0; i < 200; ++i)
                {
                    // Two calls make one line, so a buffer shared between threads would mix pieces
                    // of different lines.
                    DebugTrace::Printf("t%d ", t);
                    DebugTrace::Printf("line %d\n", i);
                }
            });
    std::string fromBare;
    std::thread bare([&fromBare] { fromBare = QxDebugConfig::Current() ? "captured" : "none"; });
    for (auto& th : threads)
        th.join();
    bare.join();

    EXPECT_EQ(fromBare, "none");
    EXPECT_TRUE(mainLines.lines.empty());
    for (int t = 0; t < 4; ++t)
    {
        ASSERT_EQ(got[t].lines.size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(got[t].lines[i],
                      "t" + std::to_string(t) + " line " + std::to_string(i) + "\n");
    }
}

TEST(DebugTrace, TimeLevelPrefixesCapturedLines)
{
    Tunables::SetList("time=1");
    QxDebugConfig capture;
    capture.Install();
    testing::internal::CaptureStdout();
    DebugTrace::Printf("stamped\n");
    std::string out = testing::internal::GetCapturedStdout();
    // Reset so that later tests get no stamps. The Prefix call below still yields the full prefix,
    // so it does not depend on this setting.
    Tunables::UnsetAll();

    EXPECT_TRUE(std::regex_match(
        out, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \d{9} pid \d+: stamped\n)")))
        << out;

    StrBuf prefix;
    // This text has to be gone afterwards: regex_match covers the whole buffer, so a leftover
    // would fail it.
    prefix = "old text";
    DebugTrace::Prefix(prefix);
    EXPECT_TRUE(std::regex_match(prefix.Text(),
                                 std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \d{9} pid \d+: )")))
        << prefix.Text();
}

TEST(DebugTrace, CapturedLinesWithoutHookGoToTheCapturesLogger)
{
    ScratchDir dir;
    std::string path = dir / "debug.log";
    ErrorLogger log;
    log.SetLog(path.c_str());
    ASSERT_EQ(log.CurrentTarget(), ErrorLogger::kLogFile);

    QxDebugConfig capture;
    capture.SetErrorLogger(&log);
    capture.Install();
    testing::internal::CaptureStdout();
    DebugTrace::Printf("to the ");
    DebugTrace::Printf("%s\n", "log");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The log file stores its lines with CR LF.
    EXPECT_EQ(ReadBytes(path), "to the log\r\n");
}

TEST(DebugTrace, ReserveGivesRoomAfterTheText)
{
    QxDebugConfig capture;
    StrBuf* buf = capture.Buffer();
    *buf = "abc";
    int room = capture.Reserve(100);
    EXPECT_GE(room, 100);
    // The room counts neither the text nor the terminator: with 3 letters and a room of 100 the
    // buffer needs at least 104 bytes.
    EXPECT_GE(buf->Size(), 3 + room + 1);
    EXPECT_STREQ(buf->Text(), "abc");
    // The reservation only grows.
    EXPECT_EQ(capture.Reserve(10), room);
}
