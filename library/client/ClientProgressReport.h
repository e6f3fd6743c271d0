// ClientProgressReport: a progress report of the library (a file being
// sent) shown on the command's ClientProgress indicator. The indicator
// stays the caller's.
#pragma once

#include "ProgressReport.h"

class ClientProgress;

class ClientProgressReport : public ProgressReport
{
public:
    explicit ClientProgressReport(ClientProgress* progress) : progress(progress) {}

    // Hands what changed since the last report to the indicator.
    void DoReport(int forced) override;
    // The work ended: the indicator shows it done, or failed.
    void Finish(int failed);

private:
    ClientProgress* progress;
};
