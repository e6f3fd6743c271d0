/*
 * Keeps each thread's current capture in a thread-local pointer and gives writers a buffer to fill
 * in place. Reserve makes the room, and Output passes the text on.
 */
#include "QxDebugConfig.h"

#include <climits>
#include <cstdio>

#include "DebugTrace.h"
#include "ErrorLogger.h"
#include "StrBuf.h"
#include "Tunables.h"

namespace
{
thread_local QxDebugConfig* installed = nullptr;
}

QxDebugConfig::~QxDebugConfig()
{
    // A capture installed later on this thread stays in place.
    if (installed == this) installed = nullptr;
    delete buffer;
}

void QxDebugConfig::Install()
{
    installed = this;
}

QxDebugConfig* QxDebugConfig::Current()
{
    return installed;
}

StrBuf* QxDebugConfig::Buffer()
{
    if (!buffer) buffer = new StrBuf;
    return buffer;
}

int QxDebugConfig::Reserve(int n)
{
    StrBuf* b = Buffer();
    int length = b->Length() < 0 ? 0 : b->Length();
    long long wanted = (long long)length + (n < 0 ? 0 : n);
    // Stops one short of INT_MAX so that reserved + 1 cannot overflow.
    if (wanted > INT_MAX - 1) wanted = INT_MAX - 1;
    // reserved never shrinks here: with 10 bytes of text and 100 reserved, asking for 20 returns
    // 90.
    if (wanted > reserved) reserved = int(wanted);
    // The bytes must exist, terminator included, before anybody writes.
    if (b->Size() < reserved + 1)
    {
        // When the allocation fails, the caller is offered only the room that already exists.
        if (!b->Alloc(reserved - length + 1))
            reserved = b->Size() > length ? b->Size() - 1 : length;
        b->SetLength(length);
    }
    return reserved - length;
}

void QxDebugConfig::Output()
{
    if (!buffer) return;
    if (hook)
    {
        // The hook gets the buffer itself, without the time prefix.
        hook(hookData, buffer);
        return;
    }
    StrBuf line;
    if (Tunables::Get(DT_TIME) >= 1) DebugTrace::Prefix(line);
    line << *buffer;
    if (errorLogger)
        errorLogger->Write(line);
    else
        std::fwrite(line.Text(), 1, size_t(line.Length()), stdout);
}
