/*
 * Formats the converters' mapping lines and passes each to the installed sink, or to the debug
 * printer when there is none. The sink is one process-wide pointer that is read anew for each
 * line, so it can be changed while converters run.
 */
#include "CharSetTrace.h"

#include "DebugTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
std::atomic<CharSetTraceSink> traceSink{nullptr};
} // namespace

void CharSetTrace::SetSink(CharSetTraceSink sink)
{
    // Relaxed order covers the pointer alone: data the sink relies on needs its own
    // synchronization, and a line already under way may still reach the previous sink.
    traceSink.store(sink, std::memory_order_relaxed);
}

void CharSetTrace::Printf(const char* format, ...)
{
    // Longer lines are truncated. The buffer ends with this call, so a sink must copy text it
    // wants to keep.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Loaded once, so the test and the call see the same pointer even if SetSink runs in between.
    CharSetTraceSink sink = traceSink.load(std::memory_order_relaxed);
    if (sink)
        sink(line);
    else
        DebugTrace::Printf("%s", line);
}

void CharSetTrace::Decoded(unsigned code, unsigned ucs)
{
    Printf("%04x -> U+%04x\n", code & 0xFFFF, ucs & 0xFFFF);
}

void CharSetTrace::DecodedUnmapped(unsigned code, unsigned ucs, unsigned back)
{
    if ((back & 0xFFFF) == 0xFFFE)
        Printf("%04x -> U+%04x -> unknown\n", code & 0xFFFF, ucs & 0xFFFF);
    else
        Printf("%04x -> U+%04x -> %04x\n", code & 0xFFFF, ucs & 0xFFFF, back & 0xFFFF);
}

void CharSetTrace::Encoded(unsigned ucs, unsigned code)
{
    Printf("U+%04x -> %04x\n", ucs & 0xFFFF, code & 0xFFFF);
}

void CharSetTrace::EncodedUnmapped(unsigned ucs, unsigned code, unsigned back)
{
    if ((back & 0xFFFF) == 0xFFFE)
        Printf("U+%04x -> %04x -> unknown\n", ucs & 0xFFFF, code & 0xFFFF);
    else
        Printf("U+%04x -> %04x -> U+%04x\n", ucs & 0xFFFF, code & 0xFFFF, back & 0xFFFF);
}
