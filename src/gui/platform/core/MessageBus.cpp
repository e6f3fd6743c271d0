/*
 * Carries messages and function calls from any thread to the thread that built the bus, through
 * one queue. Post and RunOnUiThreadAndWait add items by Enqueue, which asks for a wake-up;
 * DispatchPending takes them out and hands them to their target or to RunCall. One mutex guards
 * the targets, the queue, the flags and the state of waiting calls. It is released before
 * handlers, functions and payload destructors run, so these may use the bus again.
 */
#include "MessageBus.h"

#include <atomic>

namespace guiplatform
{
namespace
{
std::atomic<MessageBus*> currentBus{nullptr};
}

// Shared by the waiting thread and the queue. The state goes from kPending through kRunning to
// kDone, or from kPending to kCancelled. fn points at the caller's function, which stays alive
// because the caller blocks until one of the two ends.
struct MessageBus::Call
{
    enum State
    {
        kPending,
        kRunning,
        kDone,
        kCancelled,
    };
    const std::function<void()>* fn = nullptr;
    State state = kPending;
};

MessageBus::MessageBus() : uiThread(std::this_thread::get_id()) {}

MessageBus::~MessageBus()
{
    MessageBus* self = this;
    // Clears the current bus only if it is still this one; another bus set since then stays.
    currentBus.compare_exchange_strong(self, nullptr, std::memory_order_relaxed);
    Shutdown();
}

MessageBus* MessageBus::Current()
{
    return currentBus.load(std::memory_order_relaxed);
}

void MessageBus::SetCurrent(MessageBus* bus)
{
    currentBus.store(bus, std::memory_order_relaxed);
}

TargetId MessageBus::Register(ReplyTarget* target)
{
    std::lock_guard<std::mutex> g(lock);
    TargetId id = nextId++;
    targets.emplace(id, target);
    return id;
}

void MessageBus::Unregister(TargetId id)
{
    std::lock_guard<std::mutex> g(lock);
    targets.erase(id);
}

bool MessageBus::IsRegistered(TargetId id) const
{
    std::lock_guard<std::mutex> g(lock);
    return targets.count(id) != 0;
}

bool MessageBus::Post(TargetId target, uint32_t message, uintptr_t wParam, intptr_t lParam,
                      std::unique_ptr<MessagePayload> payload)
{
    {
        std::lock_guard<std::mutex> g(lock);
        if (shutDown || !targets.count(target))
            return false; // the payload goes here, outside the lock
    }
    // The lock is free between the check and Enqueue, so the target may go or the bus shut down
    // meanwhile: true means accepted, not delivered.
    Item item;
    item.message = BusMessage{target, message, wParam, lParam, std::move(payload)};
    Enqueue(std::move(item));
    return true;
}

void MessageBus::Enqueue(Item item)
{
    bool wake = false;
    {
        std::unique_lock<std::mutex> g(lock);
        if (shutDown)
        {
            if (item.call) item.call->state = Call::kCancelled;
            g.unlock();
            return; // item and its payload deleted without the lock
        }
        queue.push_back(std::move(item));
        // One wake-up serves all items added until DispatchPending clears the flag: three posts in
        // a row call Wake once.
        wake = !wakePending;
        wakePending = true;
    }
    if (wake) Wake();
}

intptr_t MessageBus::Send(TargetId target, uint32_t message, uintptr_t wParam, intptr_t lParam,
                          std::unique_ptr<MessagePayload> payload)
{
    if (!IsUiThread())
    {
        intptr_t result = 0;
        // The inner Send takes the direct path below. Capturing by reference holds because this
        // thread waits; if the call is cancelled, result stays 0.
        RunOnUiThreadAndWait(
            [&] { result = Send(target, message, wParam, lParam, std::move(payload)); });
        return result;
    }
    ReplyTarget* to = nullptr;
    {
        std::lock_guard<std::mutex> g(lock);
        if (shutDown) return 0;
        auto it = targets.find(target);
        if (it == targets.end()) return 0;
        to = it->second;
    }
    BusMessage m{target, message, wParam, lParam, std::move(payload)};
    // Runs ahead of messages that are already queued.
    return to->OnBusMessage(m);
}

bool MessageBus::RunOnUiThreadAndWait(const std::function<void()>& fn)
{
    if (IsUiThread())
    {
        fn();
        return true;
    }
    auto call = std::make_shared<Call>();
    call->fn = &fn;
    Item item;
    item.call = call;
    Enqueue(std::move(item));
    std::unique_lock<std::mutex> g(lock);
    // A call refused by Enqueue is already kCancelled, so this returns without a notification.
    callDone.wait(g, [&] { return call->state == Call::kDone || call->state == Call::kCancelled; });
    return call->state == Call::kDone;
}

void MessageBus::RunCall(Call& call)
{
    {
        std::lock_guard<std::mutex> g(lock);
        if (call.state != Call::kPending) return;
        call.state = Call::kRunning;
    }
    struct Finish
    {
        MessageBus& bus;
        Call& call;
        // Done in a destructor so that the waiter is released even when fn throws.
        ~Finish()
        {
            std::lock_guard<std::mutex> g(bus.lock);
            call.state = Call::kDone;
            bus.callDone.notify_all();
        }
    } finish{*this, call};
    (*call.fn)();
}

size_t MessageBus::DispatchPending()
{
    size_t budget;
    {
        std::lock_guard<std::mutex> g(lock);
        // Cleared before delivery, so that a post made by a handler asks for a new wake-up; budget
        // leaves such posts to a later round, so handlers that keep posting cannot hold this loop.
        wakePending = false;
        budget = queue.size();
    }
    // One item at a time from the shared queue, so that a handler that
    // runs a nested loop (a modal dialog) keeps the order of delivery.
    size_t done = 0;
    for (; done < budget; ++done)
    {
        Item item;
        ReplyTarget* to = nullptr;
        {
            std::lock_guard<std::mutex> g(lock);
            // A nested DispatchPending may have taken items counted in budget.
            if (queue.empty()) break;
            item = std::move(queue.front());
            queue.pop_front();
            if (!item.call)
            {
                auto it = targets.find(item.message.target);
                if (it != targets.end()) to = it->second;
            }
        }
        if (item.call)
            RunCall(*item.call);
        else if (to)
            to->OnBusMessage(item.message);
        // else: the target went away; the payload goes with the item
    }
    return done;
}

void MessageBus::Shutdown()
{
    // Outlives the locked block, so that payloads are deleted without the lock. A call that is
    // already running is no longer in the queue and still ends as kDone.
    std::deque<Item> dropped;
    {
        std::lock_guard<std::mutex> g(lock);
        shutDown = true;
        dropped.swap(queue);
        for (Item& item : dropped)
            if (item.call) item.call->state = Call::kCancelled;
        callDone.notify_all();
    }
}

bool MessageBus::IsShutDown() const
{
    std::lock_guard<std::mutex> g(lock);
    return shutDown;
}

bool MessageBus::HasPending() const
{
    std::lock_guard<std::mutex> g(lock);
    return !queue.empty();
}
} // namespace guiplatform
