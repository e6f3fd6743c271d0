#include "DebugTrace.h"

#include <climits>
#include <cstdio>
#include <unistd.h>

#include "PreciseTime.h"
#include "QxDebugConfig.h"
#include "StrBuf.h"

void DebugTrace::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrintf(format, args);
    va_end(args);
}

void DebugTrace::VPrintf(const char* format, va_list args)
{
    QxDebugConfig* capture = QxDebugConfig::Current();
    if (!capture)
    {
        std::vprintf(format, args);
        return;
    }

    // Format straight into the capture buffer after what it holds, with
    // more room each time the text did not fit.
    StrBuf* buf = capture->Buffer();
    int length = buf->Length() < 0 ? 0 : buf->Length();
    int wanted = 80;
    for (;;)
    {
        int room = capture->Reserve(wanted);
        va_list again;
        va_copy(again, args);
        int n = std::vsnprintf(buf->Text() + length, size_t(room) + 1, format, again);
        va_end(again);
        if (n < 0)
        {
            buf->SetLength(length); // a format the C library rejects prints nothing
            return;
        }
        if (n <= room)
        {
            buf->SetLength(length + n);
            break;
        }
        if (room < wanted || n >= INT_MAX - length - 1)
        {
            buf->SetLength(length); // no more room to be had
            return;
        }
        wanted = wanted > INT_MAX / 3 ? INT_MAX : wanted * 3;
        if (wanted <= n) wanted = n + 1;
    }

    if (buf->Length() > 0 && buf->Text()[buf->Length() - 1] == '\n')
    {
        capture->Output();
        buf->Clear();
    }
}

void DebugTrace::Prefix(StrBuf& buf)
{
    StrBuf now;
    PreciseTime::Now().Format(now);
    buf.Clear();
    buf << now << " pid " << int(gettid()) << ": ";
}

void DebugTrace::PrintPrefix()
{
    StrBuf prefix;
    Prefix(prefix);
    Printf("%s", prefix.Text());
}
