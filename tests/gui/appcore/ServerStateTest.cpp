// The server lock, its keys and its queue; the quit that breaks waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "CQxAutoResetEvent.h"
#include "CServerState.h"

namespace
{
// Records when it was started and with which key; starts no thread.
struct FakeQueued : CQxQueuedCommand
{
    explicit FakeQueued(std::vector<int>* starts) : starts(starts) {}
    void SetServerKey(int k) override { key = k; }
    void StartThread() override { starts->push_back(key); }
    int key = 0;
    std::vector<int>* starts;
};
} // namespace

TEST(ServerLock, SecondTakeFailsAndOnlyTheKeyOutFreesIt)
{
    CServerState s;
    int first = -1, second = -1;
    EXPECT_TRUE(s.GetServerLock(first));
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(s.GetServerLock(second));
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(s.IsBusy());

    // A stale or missing key leaves the lock with its owner.
    for (int stale : {0, 7})
    {
        int key = stale;
        s.ReleaseServerLock(key);
        EXPECT_EQ(key, 0);
        EXPECT_TRUE(s.IsBusy()) << stale;
    }
    EXPECT_EQ(s.StaleReleases(), 2);

    s.ReleaseServerLock(first);
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(s.IsBusy());
    // Releasing again (the old key) is stale too.
    int old = 1;
    s.ReleaseServerLock(old);
    EXPECT_FALSE(s.IsBusy());
    EXPECT_EQ(s.StaleReleases(), 3);
    EXPECT_TRUE(s.GetServerLock(second));
    EXPECT_EQ(second, 2);
}

TEST(ServerLock, QueuedCommandsStartInOrderWithFreshKeys)
{
    CServerState s;
    std::vector<int> starts;
    FakeQueued a(&starts), b(&starts), c(&starts);
    int key = 0;
    ASSERT_TRUE(s.GetServerLock(key));
    s.QueueCommand(&a);
    s.QueueCommand(&b);
    s.QueueCommand(&c);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(s.QueuedCount(), 3u);

    s.ReleaseServerLock(key);
    EXPECT_EQ(starts, std::vector<int>({2}));
    EXPECT_TRUE(s.IsBusy());
    int k = a.key;
    s.ReleaseServerLock(k);
    k = b.key;
    s.ReleaseServerLock(k);
    EXPECT_EQ(starts, std::vector<int>({2, 3, 4}));
    k = c.key;
    s.ReleaseServerLock(k);
    EXPECT_FALSE(s.IsBusy());

    // Free lock: a queued command starts at once.
    FakeQueued d(&starts);
    s.QueueCommand(&d);
    EXPECT_EQ(d.key, 5);
    EXPECT_TRUE(s.IsBusy());
    // One taken out of the queue before its turn never starts.
    FakeQueued e(&starts);
    s.QueueCommand(&e);
    EXPECT_TRUE(s.RemoveQueued(&e));
    k = d.key;
    s.ReleaseServerLock(k);
    EXPECT_EQ(starts, std::vector<int>({2, 3, 4, 5}));
    EXPECT_FALSE(s.IsBusy());
}

TEST(ServerLock, RacingTakersGetOneKeyAtATime)
{
    CServerState s;
    std::atomic<int> inside{0}, overlaps{0}, taken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    int key = 0;
                    if (!s.GetServerLock(key)) continue;
                    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
                    taken.fetch_add(1);
                    inside.fetch_sub(1);
                    s.ReleaseServerLock(key);
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_GT(taken.load(), 0);
    EXPECT_EQ(s.StaleReleases(), 0);
    EXPECT_EQ(s.KeyCounter(), taken.load());
}

TEST(AutoResetEvent, SetWaitsOnceAndQuittingBreaksTheWait)
{
    CQxAutoResetEvent event;
    event.Set();
    EXPECT_TRUE(event.WaitFor(std::chrono::milliseconds(0)));
    EXPECT_FALSE(event.WaitFor(std::chrono::milliseconds(10))); // reset by the wait

    CServerState s;
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = s.WaitBreakable(event) ? 1 : 0; });
    // A fixed time on purpose: the waiter must still wait after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result.load(), -1);
    s.SetQuitting();
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    CQxAutoResetEvent later;
    later.Set();
    EXPECT_FALSE(s.WaitBreakable(later)); // after quitting nobody waits
}

TEST(AutoResetEvent, WaiterWakesWhenSetFromAnotherThread)
{
    CServerState s;
    CQxAutoResetEvent event;
    std::thread setter(
        [&]
        {
            // Set while the other thread is (most likely) already waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            event.Set();
        });
    EXPECT_TRUE(s.WaitBreakable(event));
    setter.join();
}
