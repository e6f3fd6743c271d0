/*
 * Copies a connection's traffic counters and turns them into a trace report once enough has
 * happened. TrackReport asks GetTrackStats whether a threshold of the level is reached, then
 * formats the snapshot, with SecondsText writing the times. The counters are running totals until
 * ResetStats zeroes them.
 */
#include <cstdio>

#include "Rpc.h"

namespace
{
// Thresholds by level -1 to 5: any row reached reports.
const int kErrorRow[] = {1000000000, 1, 1, 1, 1, 1, 1};
const int kMessageRow[] = {1000000000, 1, 1, 10000, 10000, 10000, 10000};
const int kMegabyteRow[] = {1000000000, 1, 1, 10, 100, 100, 100};
} // namespace

void Rpc::GetStats(RpcStats& out)
{
    out.sendCount = sendCount;
    out.sendBytes = sendBytes;
    out.recvCount = recvCount;
    out.recvBytes = recvBytes;
    out.himark = himark;
    out.rhimark = rhimark;
    out.sendMsecs = int(sendMsecs);
    out.recvMsecs = int(recvMsecs);
}

void Rpc::GetTrackStats(int level, RpcStats& out)
{
    // The clamped level picks the column: level 2 reads index 3, where one error, 10000 messages
    // or 10 megabytes is enough.
    if (level < -1) level = -1;
    if (level > 5) level = 5;
    int i = level + 1;
    int errorsNow = sendError.GetSeverity() >= E_WARN || recvError.GetSeverity() >= E_WARN;
    int64_t mb = (sendBytes + recvBytes) / 1024 / 1024;
    out.reached = errorsNow >= kErrorRow[i] || sendCount + recvCount >= kMessageRow[i] ||
                  mb >= kMegabyteRow[i];
    if (out.reached) GetStats(out);
}

void Rpc::SecondsText(int msecs, StrBuf& out)
{
    char buf[32];
    // Digits are cut, not rounded, and decimals drop away as the value grows: 999 gives .999, 9876
    // gives 9.87, 54321 gives 54.3 and 123456 gives 123.
    if (msecs < 1000)
        std::snprintf(buf, sizeof buf, ".%03d", msecs);
    else if (msecs < 10000)
        std::snprintf(buf, sizeof buf, "%d.%02d", msecs / 1000, msecs % 1000 / 10);
    else if (msecs < 100000)
        std::snprintf(buf, sizeof buf, "%d.%d", msecs / 1000, msecs % 1000 / 100);
    else
        std::snprintf(buf, sizeof buf, "%d", msecs / 1000);
    out.Append(buf);
}

void Rpc::TrackReport(int level, StrBuf& out)
{
    RpcStats s;
    GetTrackStats(level, s);
    // GetTrackStats copies the counters only when a threshold is reached, so nothing else in s may
    // be used before this test.
    if (!s.reached) return;
    char buf[160];
    // Each direction is cut to whole megabytes by itself: 5.5 in and 4.5 out reach 10 together but
    // print as 5 and 4.
    std::snprintf(buf, sizeof buf,
                  "--- rpc msgs/size in+out %d+%d/%lldmb+%lldmb himarks %d/%d snd/rcv ",
                  s.recvCount, s.sendCount, (long long)(s.recvBytes / 1024 / 1024),
                  (long long)(s.sendBytes / 1024 / 1024), s.himark, s.rhimark);
    out.Append(buf);
    SecondsText(s.sendMsecs, out);
    out.Append("s/");
    SecondsText(s.recvMsecs, out);
    out.Append("s\n");
    bool sendBad = sendError.GetSeverity() >= E_WARN;
    bool recvBad = recvError.GetSeverity() >= E_WARN;
    if (sendBad || recvBad)
    {
        out.Append("--- rpc ");
        if (sendBad) out.Append("send ");
        if (recvBad) out.Append("receive ");
        std::snprintf(buf, sizeof buf, "errors, duplexing F/R %d/%d\n", duplexFrecv, duplexRrecv);
        out.Append(buf);
    }
}

void Rpc::ResetStats()
{
    // The high marks, duplex counts and stored errors are kept, so an earlier error still makes a
    // report due at level 0 and above.
    sendCount = recvCount = 0;
    sendBytes = recvBytes = 0;
    sendMsecs = recvMsecs = 0;
}
