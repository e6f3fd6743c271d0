// MessageBus: numbered messages posted to registered reply targets from
// any thread, delivered one at a time on the user-interface thread.
//
// A reply target registers once and gets an id that is never handed out
// again, so a message can never reach a later target by accident. A
// message carries its number, wParam and lParam like a window message,
// and optionally an owned payload (a command object, a status text):
// whoever handles the message may take the payload; otherwise it is
// deleted after the handler returns, and a message whose target is gone
// by the time it is delivered is dropped with its payload deleted. After
// Shutdown nothing is delivered: queued and later posts are dropped the
// same way, and every RunOnUiThreadAndWait that still waits returns.
//
// The bus is abstract only in how the user-interface thread is woken:
// HeadlessMessageBus (tests drain it) and the window program's wx bus.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace guiplatform
{
using TargetId = uint64_t; // 0 is no target

// The base of whatever a message may own; deleted through this.
class MessagePayload
{
public:
    virtual ~MessagePayload() = default;
};

struct BusMessage
{
    TargetId target = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    std::unique_ptr<MessagePayload> payload;

    // The payload as T, taken over by the caller; null (and the payload
    // left to be deleted) when there is none or it is no T.
    template <class T> std::unique_ptr<T> TakePayload()
    {
        T* p = dynamic_cast<T*>(payload.get());
        if (!p) return nullptr;
        payload.release();
        return std::unique_ptr<T>(p);
    }
};

class ReplyTarget
{
public:
    virtual ~ReplyTarget() = default;
    // On the user-interface thread; the result is what Send returns.
    virtual intptr_t OnBusMessage(BusMessage& message) = 0;
};

class MessageBus
{
public:
    // The constructing thread is the user-interface thread.
    MessageBus();
    virtual ~MessageBus();
    MessageBus(const MessageBus&) = delete;
    MessageBus& operator=(const MessageBus&) = delete;

    // The process's bus, for code that cannot be handed one (the command
    // layer). Set by the application (or a test) before any use.
    static MessageBus* Current();
    static void SetCurrent(MessageBus* bus);

    bool IsUiThread() const { return std::this_thread::get_id() == uiThread; }

    // Any thread. The target must outlive its registration.
    TargetId Register(ReplyTarget* target);
    // Any thread; later messages to the id are dropped. Called on the
    // user-interface thread, no message reaches the target afterwards.
    void Unregister(TargetId id);
    bool IsRegistered(TargetId id) const;

    // Any thread. False when the target is unknown or the bus is shut
    // down; the payload is then deleted at once.
    bool Post(TargetId target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0,
              std::unique_ptr<MessagePayload> payload = nullptr);
    // Delivers at once and returns the handler's result: directly on the
    // user-interface thread, through RunOnUiThreadAndWait elsewhere.
    // 0 when the target is unknown or the bus shut down.
    intptr_t Send(TargetId target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0,
                  std::unique_ptr<MessagePayload> payload = nullptr);

    // Runs fn on the user-interface thread and waits for it; directly
    // when called there. False (fn not run, or its run not waited for
    // past the point where it started) only when Shutdown broke the
    // wait; a fn that has started is always waited for, since it may use
    // the caller's stack. Never call it from a worker that the
    // user-interface thread is waiting for.
    bool RunOnUiThreadAndWait(const std::function<void()>& fn);

    // User-interface thread: delivers everything queued so far; returns
    // how many items ran or were dropped.
    size_t DispatchPending();

    void Shutdown();
    bool IsShutDown() const;

protected:
    // Called (with no lock held) when the queue goes from empty to not
    // empty: the user-interface thread is to call DispatchPending soon.
    virtual void Wake() = 0;
    // For implementations that wait for work.
    bool HasPending() const;

private:
    struct Call;
    struct Item
    {
        BusMessage message;
        std::shared_ptr<Call> call; // set for RunOnUiThreadAndWait
    };
    void Enqueue(Item item);
    void RunCall(Call& call);

    const std::thread::id uiThread;
    mutable std::mutex lock;
    std::condition_variable callDone;
    std::unordered_map<TargetId, ReplyTarget*> targets;
    std::deque<Item> queue;
    TargetId nextId = 1;
    bool shutDown = false;
    bool wakePending = false;
};
} // namespace guiplatform
