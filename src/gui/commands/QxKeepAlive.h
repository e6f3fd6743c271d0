// QxKeepAlive: what a command's connection asks while it waits for the
// server. A command started by the runner has a cancel flag of its own
// (CQxCommandRunner::Cancel sets it): once set, every question answers
// "not alive" and the transport ends the call, so a cancel reaches the
// command it was meant for and no other. While the program quits every
// question answers "not alive", so no worker keeps the close waiting on
// the network.
#pragma once

#include <atomic>
#include <memory>

#include "KeepAlive.h"

// "MultiProcessorSleep" as the commands use it: a positive value delays
// each worker's start, a negative one the thread that starts it, in ms.
extern std::atomic<int> g_commandDelay;

class QxKeepAlive : public KeepAlive
{
public:
    int IsAlive() override;
    void SetCancelFlag(std::shared_ptr<const std::atomic<bool>> cancel)
    {
        m_pCancel = std::move(cancel);
    }

private:
    std::shared_ptr<const std::atomic<bool>> m_pCancel;
};
