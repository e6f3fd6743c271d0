/*
 * Pins the rules of the message bus: who runs a handler, who owns a payload and what shutdown does
 * to waiting work. The thread that runs the test acts as the user-interface thread; it dispatches
 * by hand, while workers post, send or wait. Recorder notes what reaches it and on which thread,
 * and CountedPayload counts deletions, so a lost or doubled payload shows as a wrong number. A
 * target is registered by raw pointer and addressed by the id that Register returns.
 */
#include "HeadlessMessageBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace guiplatform;
using namespace std::chrono_literals;

namespace
{
// The counter lives outside the payload, so it can still be read after the payload is deleted.
struct CountedPayload : MessagePayload
{
    explicit CountedPayload(std::atomic<int>& d) : deleted(d) {}
    ~CountedPayload() override { ++deleted; }
    std::atomic<int>& deleted;
};

struct Recorder : ReplyTarget
{
    std::vector<uint32_t> seen;
    std::vector<std::thread::id> threads;
    std::unique_ptr<CountedPayload> kept;
    intptr_t OnBusMessage(BusMessage& m) override
    {
        seen.push_back(m.message);
        threads.push_back(std::this_thread::get_id());
        // Only message 2 has its payload taken; for other messages it stays with the bus, which
        // has to delete it.
        if (m.message == 2) kept = m.TakePayload<CountedPayload>();
        // The answer depends on wParam, so a reply that really came from here differs from the 0
        // of a failed Send: 4 gives 40.
        return static_cast<intptr_t>(m.wParam) * 10;
    }
};
} // namespace

TEST(MessageBus, DeliversInOrderOnTheUiThreadFromWorkers)
{
    HeadlessMessageBus bus;
    Recorder r;
    TargetId id = bus.Register(&r);
    std::thread worker(
        [&]
        {
            for (uint32_t m = 100; m < 110; ++m)
                EXPECT_TRUE(bus.Post(id, m));
        });
    // All ten posts are queued before the first dispatch, so the thread ids checked below show
    // that Post did not run the handler on the worker.
    worker.join();
    EXPECT_TRUE(bus.DispatchUntil([&] { return r.seen.size() == 10; }, 5s));
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(r.seen[i], 100 + i);
    for (auto t : r.threads)
        EXPECT_EQ(t, std::this_thread::get_id());
}

TEST(MessageBus, PayloadOfAGoneTargetIsDeletedAndNothingDelivered)
{
    HeadlessMessageBus bus;
    std::atomic<int> deleted{0};
    auto r = std::make_unique<Recorder>();
    TargetId id = bus.Register(r.get());
    // Queued while the target lives, delivered after it is gone.
    EXPECT_TRUE(bus.Post(id, 1, 0, 0, std::make_unique<CountedPayload>(deleted)));
    // The bus was given a raw pointer, so the target is unregistered before it is destroyed.
    bus.Unregister(id);
    r.reset();
    bus.DispatchPending();
    EXPECT_EQ(deleted, 1);
    // Posted after it is gone: refused, payload deleted at once.
    EXPECT_FALSE(bus.Post(id, 1, 0, 0, std::make_unique<CountedPayload>(deleted)));
    EXPECT_EQ(deleted, 2);
    // A new target never gets the old id.
    Recorder r2;
    EXPECT_NE(bus.Register(&r2), id);
}

TEST(MessageBus, HandlerTakesPayloadOrItIsDeletedAfterward)
{
    HeadlessMessageBus bus;
    std::atomic<int> deleted{0};
    Recorder r;
    TargetId id = bus.Register(&r);
    bus.Post(id, 1, 0, 0, std::make_unique<CountedPayload>(deleted)); // not taken
    bus.Post(id, 2, 0, 0, std::make_unique<CountedPayload>(deleted)); // taken
    bus.DispatchPending();
    // Only the payload of message 1 is gone. The other now belongs to r.kept and is deleted when
    // that is reset.
    EXPECT_EQ(deleted, 1);
    ASSERT_TRUE(r.kept);
    r.kept.reset();
    EXPECT_EQ(deleted, 2);
}

TEST(MessageBus, ShutdownDropsQueueAndRefusesPosts)
{
    std::atomic<int> deleted{0};
    HeadlessMessageBus bus;
    Recorder r;
    TargetId id = bus.Register(&r);
    bus.Post(id, 1, 0, 0, std::make_unique<CountedPayload>(deleted));
    bus.Shutdown();
    // Shutdown itself deletes the queued payload; no dispatch has run yet.
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(bus.Post(id, 1, 0, 0, std::make_unique<CountedPayload>(deleted)));
    EXPECT_EQ(deleted, 2);
    bus.DispatchPending();
    EXPECT_TRUE(r.seen.empty());
}

TEST(MessageBus, SendAndRunOnUiThreadAndWaitFromAWorker)
{
    HeadlessMessageBus bus;
    Recorder r;
    TargetId id = bus.Register(&r);
    // On the user-interface thread both run directly.
    EXPECT_EQ(bus.Send(id, 7, 4), 40);
    bool direct = false;
    EXPECT_TRUE(bus.RunOnUiThreadAndWait([&] { direct = true; }));
    EXPECT_TRUE(direct);

    std::thread::id ranOn;
    std::atomic<bool> workerDone{false};
    intptr_t sent = 0;
    bool ok = false;
    std::thread worker(
        [&]
        {
            ok = bus.RunOnUiThreadAndWait([&] { ranOn = std::this_thread::get_id(); });
            sent = bus.Send(id, 8, 5);
            workerDone = true;
        });
    // Both calls in the worker wait for this thread, so it has to dispatch before it joins;
    // joining first would block both threads for good.
    EXPECT_TRUE(bus.DispatchUntil([&] { return workerDone.load(); }, 5s));
    worker.join();
    // The plain variables written by the worker are read only after the join, which orders those
    // writes before these reads.
    EXPECT_TRUE(ok);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(sent, 50);
    EXPECT_EQ(bus.Send(999, 8, 5), 0); // unknown target
}

namespace
{
// Counts wake-ups, so a test can see a request queued without draining.
struct WakeCountingBus : HeadlessMessageBus
{
    std::atomic<int> wakes{0};
    void Wake() override
    {
        ++wakes;
        HeadlessMessageBus::Wake();
    }
};
} // namespace

TEST(MessageBus, ShutdownBreaksAWorkersWait)
{
    WakeCountingBus bus;
    std::atomic<bool> ran{false};
    std::atomic<int> result{-1};
    std::thread worker([&] { result = bus.RunOnUiThreadAndWait([&] { ran = true; }) ? 1 : 0; });
    auto end = std::chrono::steady_clock::now() + 5s;
    // A wake-up shows that the request is queued. Nothing here dispatches it, so only Shutdown can
    // end the worker's wait.
    while (bus.wakes == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(bus.wakes, 1);
    bus.Shutdown();
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(ran);
    bus.DispatchPending();
    // The dropped request must not run late either: the caller has already been told that it did
    // not run.
    EXPECT_FALSE(ran);
    // After shutdown a worker's request returns at once.
    std::thread late([&] { result = bus.RunOnUiThreadAndWait([&] { ran = true; }) ? 1 : 0; });
    late.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(ran);
}
