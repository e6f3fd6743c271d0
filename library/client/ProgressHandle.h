// ProgressHandle: a progress indicator kept under the server's handle
// name from the request that starts it to the one that says it is done.
// It owns the indicator.
#pragma once

#include "LastChance.h"

class ClientProgress;

class ProgressHandle : public LastChance
{
public:
    explicit ProgressHandle(ClientProgress* progress) : progress(progress) {}
    ~ProgressHandle() override;

    ClientProgress* Progress() const { return progress; }

private:
    ClientProgress* progress;
};
