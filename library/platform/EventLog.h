// EventLog: where the error logger's "event log" target goes. The
// program's log is syslog; tests put a log of their own in its place to
// see what would have been reported.
#pragma once

#include <string>

namespace platform
{
class EventLog
{
public:
    enum Type
    {
        kInformation,
        kWarning,
        kError,
    };

    virtual ~EventLog() = default;
    // One event from the source named by tag.
    virtual void Report(const std::string& tag, Type type, const std::string& text) = 0;

    // A fatal error is an error event, any other error a warning; a text
    // without an error is information.
    static Type TypeFor(bool haveError, bool fatal)
    {
        return !haveError ? kInformation : fatal ? kError : kWarning;
    }

    // The log reports go to: syslog unless SetCurrent put another one.
    static EventLog& Current();
    // Null puts syslog back. The log must outlive its time as current.
    static void SetCurrent(EventLog* log);
};

// syslog with the tag as its ident, facility LOG_USER: error events at
// LOG_ERR, warnings at LOG_WARNING, information at LOG_INFO.
class SyslogEventLog : public EventLog
{
public:
    void Report(const std::string& tag, Type type, const std::string& text) override;
    static int Priority(Type type);
};
} // namespace platform
