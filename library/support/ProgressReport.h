// ProgressReport: the base of progress indicators. It keeps what is in
// progress and how far it got, marks what changed since the derived
// reporter last looked, and lets unforced reports through at most about
// twice a second.
#pragma once

#include <cstdint>

#include "MsecTimer.h"
#include "StrBuf.h"

class ProgressReport
{
public:
    // Bits of Changes(); the derived reporter reads and clears them.
    enum
    {
        kDescriptionSet = 1,
        kUnitsSet = 2,
        kTotalSet = 4,
        kPositionChanged = 8,
        kFirstReport = 16,
    };

    // Below this many milliseconds since the last report, an unforced
    // report is dropped.
    static constexpr int kMinInterval = 500;

    ProgressReport() = default;
    virtual ~ProgressReport() = default;

    virtual void Description(const StrPtr& text);
    virtual void Units(int code);
    virtual void Total(int64_t n);
    virtual void Position(int64_t n, int forced);
    virtual void Increment(int64_t n, int forced);
    virtual void Report(int forced);
    virtual void DoReport(int forced) { (void)forced; }

protected:
    StrBuf description;
    int changes = kFirstReport;
    int units = 0;
    int64_t total = -1; // -1: unknown
    int64_t position = 0;
    int64_t spare1 = 0; // kept for derived reporters
    int64_t spare2 = 0;
    MsecTimer timer;
};
