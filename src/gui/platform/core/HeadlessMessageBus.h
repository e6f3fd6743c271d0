// HeadlessMessageBus: the message bus without a window system. The
// thread that builds it plays the user-interface thread and drains the
// queue itself, so the command layer and its tests run without a display.
#pragma once

#include "MessageBus.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace guiplatform
{
class HeadlessMessageBus : public MessageBus
{
public:
    // Waits up to timeout for something to be queued, then delivers all
    // that is queued; returns how many items were handled.
    size_t WaitAndDispatch(std::chrono::milliseconds timeout);
    // Delivers until pred holds or timeout passes; pred is tested after
    // every round on the calling (user-interface) thread.
    bool DispatchUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

protected:
    void Wake() override;

private:
    std::mutex wakeLock;
    std::condition_variable woken;
    bool wakeFlag = false;
};
} // namespace guiplatform
