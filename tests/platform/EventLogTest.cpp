/*
 * Swaps the process-wide event log for one that collects reports in memory, sends three reports
 * through it and then checks their types and texts. It also checks that the default log is the
 * syslog one and how event types map to syslog priorities. The swap is global, so it has to be
 * undone within the test.
 */
#include <gtest/gtest.h>

#include <syslog.h>

#include <vector>

#include "EventLog.h"

using platform::EventLog;
using platform::SyslogEventLog;

namespace
{
struct CapturedEvent
{
    std::string tag;
    EventLog::Type type;
    std::string text;
};

class CaptureLog : public EventLog
{
public:
    void Report(const std::string& tag, Type type, const std::string& text) override
    {
        events.push_back({tag, type, text});
    }
    std::vector<CapturedEvent> events;
};
} // namespace

TEST(EventLogTest, TestsCaptureWhatWouldGoToSyslog)
{
    EventLog* program = &EventLog::Current();
    EXPECT_NE(dynamic_cast<SyslogEventLog*>(program), nullptr);

    CaptureLog capture;
    EventLog::SetCurrent(&capture);
    // Two true flags give an error, only the first a warning, neither plain information.
    EventLog::Current().Report("Quorl", EventLog::TypeFor(true, true), "it broke");
    EventLog::Current().Report("Quorl", EventLog::TypeFor(true, false), "careful");
    EventLog::Current().Report("Quorl", EventLog::TypeFor(false, false), "hello");
    // capture lives on the stack, so it has to be taken out before the test returns; null brings
    // back the same default object.
    EventLog::SetCurrent(nullptr);
    EXPECT_EQ(&EventLog::Current(), program);

    ASSERT_EQ(capture.events.size(), 3u);
    EXPECT_EQ(capture.events[0].type, EventLog::kError);
    EXPECT_EQ(capture.events[1].type, EventLog::kWarning);
    EXPECT_EQ(capture.events[2].type, EventLog::kInformation);
    EXPECT_EQ(capture.events[0].tag, "Quorl");
    EXPECT_EQ(capture.events[0].text, "it broke");

    EXPECT_EQ(SyslogEventLog::Priority(EventLog::kError), LOG_ERR);
    EXPECT_EQ(SyslogEventLog::Priority(EventLog::kWarning), LOG_WARNING);
    EXPECT_EQ(SyslogEventLog::Priority(EventLog::kInformation), LOG_INFO);
}
