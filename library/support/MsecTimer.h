// MsecTimer: elapsed milliseconds on the system's 32-bit millisecond tick
// counter, which wraps every 2^32 ms (about 49.7 days). One wrap between
// two readings is corrected; the counter cannot tell more.
//
// The counter is read through a process-wide source so that tests can
// drive it; the default is the monotonic clock in milliseconds, truncated
// to 32 bits. A timer belongs to one thread; the source is atomic.
#pragma once

#include <cstdint>

class MsecTimer
{
public:
    using TickSource = uint32_t (*)();

    MsecTimer() { Begin(); }

    // Start := the tick counter now.
    void Begin();
    // Last := the tick counter now; the milliseconds from start to last.
    int64_t MsecSince();
    // Start := the reading taken by the previous MsecSince.
    void Restart()
    {
        startSecs = lastSecs;
        startUsecs = lastUsecs;
    }

    // The tick counter through the installed source.
    static uint32_t Ticks();
    // The host's counter: CLOCK_MONOTONIC in ms, low 32 bits.
    static uint32_t SystemTicks();
    // Installs a source (null: the host's) and returns the one it replaces.
    static TickSource SetTickSource(TickSource source);

private:
    void Read(uint32_t& secs, uint32_t& usecs);

    // Both points are kept split as tick / 1000 and (tick mod 1000) * 1000.
    uint32_t startSecs = 0;
    uint32_t startUsecs = 0;
    uint32_t lastSecs = 0;
    uint32_t lastUsecs = 0;
};
