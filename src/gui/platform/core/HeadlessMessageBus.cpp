/*
 * Turns the bus's wake-up into a flag and a condition variable on which the dispatching thread
 * sleeps before it drains the queue.
 */
#include "HeadlessMessageBus.h"

#include <algorithm>

namespace guiplatform
{
void HeadlessMessageBus::Wake()
{
    std::lock_guard<std::mutex> g(wakeLock);
    wakeFlag = true;
    woken.notify_all();
}

size_t HeadlessMessageBus::WaitAndDispatch(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock<std::mutex> g(wakeLock);
        // HasPending takes the bus lock under wakeLock; Enqueue calls Wake with the bus lock
        // released, so the order is not reversed.
        woken.wait_for(g, timeout, [&] { return wakeFlag || HasPending(); });
        // Cleared before delivery, so a wake-up during it still ends the next wait.
        wakeFlag = false;
    }
    return DispatchPending();
}

bool HeadlessMessageBus::DispatchUntil(const std::function<bool()>& pred,
                                       std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred())
    {
        auto now = std::chrono::steady_clock::now();
        if (now >= end) return false;
        // At most 50 ms, so that a pred changed without a message is soon tested again.
        WaitAndDispatch(std::min<std::chrono::milliseconds>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - now),
            std::chrono::milliseconds(50)));
    }
    return true;
}
} // namespace guiplatform
