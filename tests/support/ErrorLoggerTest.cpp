/*
 * Checks where ErrorLogger sends reports: standard error, standard output, the event log or a log
 * file. The fixture installs a recording event log before a test body runs and removes it
 * afterwards, so a test can inspect what arrived there. Stream output is caught by pointing the
 * descriptor at a temporary file, and the capture is stopped before its text is compared. File
 * tests work in a scratch directory and read the stored bytes back, mostly with CR LF reduced to
 * LF.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Error.h"
#include "ErrorLogger.h"
#include "EventLog.h"
#include "PlainTestFile.h"

using platform::EventLog;

namespace
{
const MessageId kOld = {MessageId::Make(E_WARN, 1, 1, 6, 210), "older %a%"};
const MessageId kNew = {MessageId::Make(E_FAILED, 0, 1, 6, 211), "newer"};
const MessageId kFatal = {MessageId::Make(E_FATAL, 0, 1, 6, 212), "gone"};

// Keeps reports in call order, so a test can address them by index.
class CaptureLog : public EventLog
{
public:
    struct Event
    {
        std::string tag;
        Type type;
        std::string text;
    };
    void Report(const std::string& tag, Type type, const std::string& text) override
    {
        events.push_back({tag, type, text});
    }
    std::vector<Event> events;
};

// What a standard stream receives while the object lives.
class StreamCapture
{
public:
    explicit StreamCapture(FILE* stream) : stream(stream), fd(fileno(stream))
    {
        // Text buffered earlier must reach the real stream first; otherwise it would be flushed
        // into the capture file after the switch.
        std::fflush(stream);
        saved = dup(fd);
        std::snprintf(name, sizeof name, "/tmp/qxcaptureXXXXXX");
        // mkstemp replaces the six X characters in name with the real suffix, and Stop needs that
        // result to read and remove the file.
        int tmp = mkstemp(name);
        dup2(tmp, fd);
        close(tmp);
    }
    ~StreamCapture() { Stop(); }
    // Puts the stream back and returns the captured text. The first call does the work and sets
    // saved to -1; later calls, such as the destructor's, just return the stored text.
    std::string Stop()
    {
        if (saved >= 0)
        {
            // Bytes still in the stdio buffer belong to the capture, so they are flushed before
            // the descriptor is switched back.
            std::fflush(stream);
            dup2(saved, fd);
            close(saved);
            saved = -1;
            text = ReadBytes(name);
            unlink(name);
        }
        return text;
    }

private:
    FILE* stream;
    int fd;
    int saved = -1;
    char name[32];
    std::string text;
};

class ErrorLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override { EventLog::SetCurrent(&events); }
    // The current log is a member of the fixture, so it is unset before that member is destroyed.
    void TearDown() override { EventLog::SetCurrent(nullptr); }

    // The second id has the higher severity, so the whole error counts as E_FAILED. It formats
    // newest first: "newer", then "older one".
    static Error TwoIds()
    {
        Error e;
        e.AddId(kOld) << "one";
        e.AddId(kNew);
        return e;
    }

    CaptureLog events;
    ScratchDir dir;
};

// The log stores its lines with CR LF.
std::string LogText(const std::string& path)
{
    std::string text = ReadBytes(path), out;
    // A CR is dropped only when an LF follows it; a lone CR stays in the text and would show up in
    // a comparison.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

void CountHook(void* data, Error* e)
{
    // The hook gets its data as an untyped pointer, so SetHook must have been given the address of
    // a std::vector<int>.
    auto* seen = static_cast<std::vector<int>*>(data);
    seen->push_back(e->GetSeverity());
}
} // namespace

TEST_F(ErrorLoggerTest, StandardStreamsTaggedAndPlain)
{
    ErrorLogger log;
    EXPECT_STREQ(log.Tag(), "Error");
    EXPECT_EQ(log.CurrentTarget(), ErrorLogger::kStderr);
    std::vector<int> seen;
    log.SetHook(&seen, CountHook);
    log.SetTag("Quorl");

    StreamCapture err(stderr);
    // The tagged form adds a header with tag and severity and indents the messages with tabs; the
    // plain form does neither.
    log.ReportTagged(TwoIds());
    log.Report(TwoIds());
    log.Report(Error()); // nothing, and no hook
    EXPECT_EQ(err.Stop(), "Quorl error:\n\tnewer\n\tolder one\nnewer\nolder one\n");
    EXPECT_EQ(seen, (std::vector<int>{E_FAILED, E_FAILED}));

    log.SetLog("stdout");
    EXPECT_EQ(log.CurrentTarget(), ErrorLogger::kStdout);
    Error warn;
    warn.AddId(kOld) << "w";
    StreamCapture out(stdout);
    log.ReportTagged(warn);
    // Stop runs before the comparison, so a failure message printed by the test framework goes to
    // the real standard output.
    EXPECT_EQ(out.Stop(), "Quorl warning:\n\tolder w\n");
    EXPECT_TRUE(events.events.empty());
}

TEST_F(ErrorLoggerTest, EventLogTargetTakesTheSeverityAndSkipsTheHook)
{
    ErrorLogger log;
    std::vector<int> seen;
    log.SetHook(&seen, CountHook);
    log.SetTag("Quorl");
    log.SetLog("syslog");
    EXPECT_EQ(log.CurrentTarget(), ErrorLogger::kEventLog);

    Error fatal;
    fatal.AddId(kFatal);
    log.ReportTagged(TwoIds());
    log.Report(fatal);
    log.Write(StrPtr("plain text"));
    ASSERT_EQ(events.events.size(), 3u);
    EXPECT_EQ(events.events[0].tag, "Quorl");
    // An E_FAILED error arrives as a warning and an E_FATAL one as an error. The tag travels
    // separately, so the text has no "Quorl error:" header.
    EXPECT_EQ(events.events[0].type, EventLog::kWarning);
    EXPECT_EQ(events.events[0].text, "\tnewer\n\tolder one\n");
    EXPECT_EQ(events.events[1].type, EventLog::kError);
    EXPECT_EQ(events.events[2].type, EventLog::kInformation);
    EXPECT_EQ(events.events[2].text, "plain text");
    EXPECT_TRUE(seen.empty());
}

TEST_F(ErrorLoggerTest, LogFileIsMadeWithItsDirectoriesAndAppendedTo)
{
    std::string path = dir / "logs/deep/client.log";
    ErrorLogger log;
    log.SetLog(path.c_str());
    EXPECT_EQ(log.CurrentTarget(), ErrorLogger::kLogFile);
    EXPECT_STREQ(log.LogFileName(), path.c_str());
    EXPECT_EQ(log.LogFileSize(), 0);

    log.ReportTagged(TwoIds());
    log.Write(StrPtr("more\n"));
    std::string want = "Error error:\n\tnewer\n\tolder one\nmore\n";
    EXPECT_EQ(LogText(path), want);
    // The size counts stored bytes, so it includes the CR of each line and differs from the length
    // of want.
    EXPECT_EQ(log.LogFileSize(), (long long)ReadBytes(path).size());
    // "Error error:" takes 12 bytes and its CR LF two more, so the first indented line starts at
    // offset 14.
    EXPECT_EQ(ReadBytes(path).find("\tnewer\r\n"), 14u);

    // A copy writes the same file through an object of its own.
    {
        ErrorLogger copy(log);
        EXPECT_EQ(copy.CurrentTarget(), ErrorLogger::kLogFile);
        copy.Write(StrPtr("copy\n"));
    }
    EXPECT_EQ(LogText(path), want + "copy\n");

    // Rotation: the old text moves away, writing starts a new file.
    std::string rotated = dir / "client.old";
    Error e;
    log.RenameLog(rotated.c_str(), &e);
    EXPECT_FALSE(e.Test());
    EXPECT_EQ(LogText(rotated), want + "copy\n");
    log.Write(StrPtr("fresh\n"));
    EXPECT_EQ(LogText(path), "fresh\n");

    // Asking for a stream leaves the file.
    log.SetLog("stderr");
    EXPECT_EQ(log.LogFileName(), nullptr);
    StreamCapture err(stderr);
    log.Write(StrPtr("to stderr\n"));
    EXPECT_EQ(err.Stop(), "to stderr\n");
    EXPECT_EQ(LogText(path), "fresh\n");
}

TEST_F(ErrorLoggerTest, FailedSetLogKeepsThePreviousTarget)
{
    std::string good = dir / "good.log";
    std::string blocker = dir / "plain";
    WriteBytes(blocker, "not a directory");
    // The path runs through a regular file, so making the directory for the log has to fail.
    std::string bad = blocker + "/sub/x.log";

    ErrorLogger log;
    log.SetLog(good.c_str());
    log.SetLog(bad.c_str());
    EXPECT_EQ(log.CurrentTarget(), ErrorLogger::kLogFile);
    EXPECT_STREQ(log.LogFileName(), good.c_str());
    log.Write(StrPtr("still here\n"));
    std::string text = LogText(good);
    // The failure itself was reported where the logger wrote before.
    EXPECT_NE(text.find("Error error:\n\tmkdir: " + blocker), std::string::npos) << text;
    EXPECT_NE(text.find("still here\n"), std::string::npos);

    // From the default target too: reports stay on standard error.
    ErrorLogger fresh;
    StreamCapture err(stderr);
    fresh.SetLog(bad.c_str());
    fresh.Write(StrPtr("after\n"));
    std::string seen = err.Stop();
    EXPECT_EQ(fresh.CurrentTarget(), ErrorLogger::kStderr);
    EXPECT_NE(seen.find("mkdir"), std::string::npos) << seen;
    EXPECT_NE(seen.find("after\n"), std::string::npos);
}

TEST_F(ErrorLoggerTest, UnopenableLogFileDivertsToTheEventLogOnlyWithTheLock)
{
    std::string path = dir / "gone.log";
    ErrorLogger log;
    log.SetLog(path.c_str());
    // The unlink succeeds because SetLog has already created the file, before anything was
    // written.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0); // a directory will not open for appending

    log.Write(StrPtr("dropped"));
    EXPECT_TRUE(events.events.empty());
    log.EnableLock();
    log.Write(StrPtr("diverted"));
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].text, "diverted");
    EXPECT_EQ(events.events[0].type, EventLog::kInformation);
}

TEST_F(ErrorLoggerTest, AbortEndsTheProcessForWarningsAndWorse)
{
    ErrorLogger log;
    Error info;
    info.AddText(E_INFO, "just saying");
    log.Abort(info); // returns
    log.Abort(Error());
    // The death test runs Abort in a child process, so the exit with code 255 does not end the
    // test run. The last argument is matched against the child's standard error.
    EXPECT_EXIT(log.Abort(TwoIds()), ::testing::ExitedWithCode(255), "Error error:");
}
