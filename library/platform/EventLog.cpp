/*
 * Picks the event log that reports go to, a caller's own or the built-in syslog one, and
 * serialises the syslog calls so that each report runs under its own tag.
 */
#include "EventLog.h"

#include <syslog.h>

#include <atomic>
#include <mutex>

namespace platform
{
namespace
{
std::atomic<EventLog*> current{nullptr};

// openlog keeps the ident pointer until closelog: one report at a time.
std::mutex syslogMutex;
} // namespace

EventLog& EventLog::Current()
{
    static SyslogEventLog syslogLog;
    // The acquire pairs with the release in SetCurrent, so a log built on another thread is seen
    // complete here.
    EventLog* log = current.load(std::memory_order_acquire);
    return log ? *log : syslogLog;
}

void EventLog::SetCurrent(EventLog* log)
{
    current.store(log, std::memory_order_release);
}

int SyslogEventLog::Priority(Type type)
{
    switch (type)
    {
    case kError:
        return LOG_ERR;
    case kWarning:
        return LOG_WARNING;
    default:
        return LOG_INFO;
    }
}

void SyslogEventLog::Report(const std::string& tag, Type type, const std::string& text)
{
    std::lock_guard<std::mutex> lock(syslogMutex);
    openlog(tag.c_str(), LOG_PID, LOG_USER);
    syslog(LOG_USER | Priority(type), "%s", text.c_str());
    closelog();
}
} // namespace platform
