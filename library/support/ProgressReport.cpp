/*
 * Setters store a value and mark its bit in changes; only Position and Increment go on to Report,
 * which decides whether DoReport runs.
 */
#include "ProgressReport.h"

void ProgressReport::Description(const StrPtr& text)
{
    description.Set(text);
    changes |= kDescriptionSet;
}

void ProgressReport::Units(int code)
{
    units = code;
    changes |= kUnitsSet;
}

void ProgressReport::Total(int64_t n)
{
    total = n;
    changes |= kTotalSet;
}

void ProgressReport::Position(int64_t n, int forced)
{
    if (n != position)
    {
        position = n;
        changes |= kPositionChanged;
    }
    Report(forced);
}

void ProgressReport::Increment(int64_t n, int forced)
{
    if (n)
    {
        position += n;
        changes |= kPositionChanged;
    }
    Report(forced);
}

void ProgressReport::Report(int forced)
{
    if (!forced)
    {
        // A dropped report keeps its bits in changes, so the next one let through still shows
        // them.
        if (timer.MsecSince() < kMinInterval) return;
        timer.Restart();
    }
    DoReport(forced);
}
