#include "MsecTimer.h"

#include <atomic>
#include <ctime>

namespace
{
std::atomic<MsecTimer::TickSource> tickSource{nullptr};

// 2^32 ms split as the readings are.
constexpr uint32_t kWrapSecs = 4294967;
constexpr uint32_t kWrapUsecs = 296000;
} // namespace

uint32_t MsecTimer::SystemTicks()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
    return uint32_t(ms);
}

uint32_t MsecTimer::Ticks()
{
    TickSource source = tickSource.load(std::memory_order_relaxed);
    return source ? source() : SystemTicks();
}

MsecTimer::TickSource MsecTimer::SetTickSource(TickSource source)
{
    return tickSource.exchange(source, std::memory_order_relaxed);
}

void MsecTimer::Read(uint32_t& secs, uint32_t& usecs)
{
    uint32_t tick = Ticks();
    secs = tick / 1000;
    usecs = (tick % 1000) * 1000;
}

void MsecTimer::Begin()
{
    Read(startSecs, startUsecs);
    lastSecs = startSecs;
    lastUsecs = startUsecs;
}

int64_t MsecTimer::MsecSince()
{
    Read(lastSecs, lastUsecs);
    int64_t secs = lastSecs;
    int64_t usecs = lastUsecs;
    // A reading before the start means the counter wrapped. Both parts
    // are compared: within the start's own second a wrap shows only in
    // the milliseconds. The stored reading stays as read, so Restart
    // after a wrap starts from the true counter value.
    if (lastSecs < startSecs || (lastSecs == startSecs && lastUsecs < startUsecs))
    {
        secs += kWrapSecs;
        usecs += kWrapUsecs;
    }
    return (secs - startSecs) * 1000 + (usecs - int64_t(startUsecs)) / 1000;
}
