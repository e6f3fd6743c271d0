/*
 * Checks the bus that carries messages and calls from worker threads to the UI thread. A window is
 * attached to get a target id; Post queues a message for it, Send returns the handler's result,
 * and RunOnUiThreadAndWait blocks the worker until its call has run or the bus shuts down.
 * Payloads are owned by the message until a handler takes them, and a shared counter shows that
 * each one is freed exactly once. Queued work runs only while the test pumps events.
 */
#include "WxMessageBus.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <atomic>
#include <thread>

using namespace guiplatform;

namespace
{
// The counter outlives the payload and is raised by its destructor; it is atomic because a refused
// post may free the payload on the worker.
struct CountedPayload : MessagePayload
{
    explicit CountedPayload(std::atomic<int>& d) : deleted(d) {}
    ~CountedPayload() override { ++deleted; }
    std::atomic<int>& deleted;
};

const int kWmTestDone = 0x4E6;

class TargetFrame : public wxFrame
{
public:
    TargetFrame() : wxFrame(nullptr, wxID_ANY, "target") {}
    // Taking the payload moves its ownership into the frame, so it lives until the next message
    // replaces it or the frame is deleted.
    void OnTestDone(QxMessageEvent& e)
    {
        ++handled;
        lastWParam = e.GetWParam();
        kept = e.TakePayload<CountedPayload>();
        e.SetResult(77);
    }
    int handled = 0;
    uintptr_t lastWParam = 0;
    std::unique_ptr<CountedPayload> kept;
    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(TargetFrame, wxFrame) EVT_QX_MESSAGE(kWmTestDone, TargetFrame::OnTestDone)
    wxEND_EVENT_TABLE()
} // namespace

TEST(WxMessageBus, WindowGetsItsMessageThroughItsEventTable)
{
    WxMessageBus bus;
    std::atomic<int> deleted{0};
    auto* frame = new TargetFrame;
    TargetId id = WindowTarget::Attach(frame, bus);
    // Attaching a window again gives the same id, not a second registration.
    EXPECT_EQ(WindowTarget::Attach(frame, bus), id);
    std::thread worker(
        [&] { bus.Post(id, kWmTestDone, 5, 0, std::make_unique<CountedPayload>(deleted)); });
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return frame->handled == 1; }));
    EXPECT_EQ(frame->lastWParam, 5u);
    EXPECT_EQ(deleted, 0); // the handler took it
    EXPECT_EQ(bus.Send(id, kWmTestDone, 6, 0, std::make_unique<CountedPayload>(deleted)), 77);
    EXPECT_EQ(deleted, 1); // the first is replaced by the second
    delete frame;
    EXPECT_FALSE(bus.IsRegistered(id));
    // The second payload was still held by the frame and goes with it.
    EXPECT_EQ(deleted, 2);
}

TEST(WxMessageBus, PayloadForADestroyedWindowIsFreed)
{
    WxMessageBus bus;
    std::atomic<int> deleted{0};
    auto* frame = new TargetFrame;
    TargetId id = WindowTarget::Attach(frame, bus);
    ASSERT_TRUE(bus.Post(id, kWmTestDone, 1, 0, std::make_unique<CountedPayload>(deleted)));
    ASSERT_TRUE(bus.Post(id, 0x999, 1, 0, std::make_unique<CountedPayload>(deleted))); // no handler
    delete frame; // before the queue reaches it
    std::thread worker(
        [&] {
            EXPECT_FALSE(
                bus.Post(id, kWmTestDone, 1, 0, std::make_unique<CountedPayload>(deleted)));
        });
    worker.join();
    // Three are freed: the two still queued when the frame was deleted, and the one whose post was
    // refused.
    EXPECT_TRUE(PumpUntil([&] { return deleted == 3; }));
    // An unhandled message's payload goes as well.
    auto* other = new TargetFrame;
    TargetId id2 = WindowTarget::Attach(other, bus);
    // A new window must not get the old id, or late messages for the deleted frame could reach it.
    EXPECT_NE(id2, id);
    bus.Post(id2, 0x999, 1, 0, std::make_unique<CountedPayload>(deleted));
    EXPECT_TRUE(PumpUntil([&] { return deleted == 4; }));
    EXPECT_EQ(other->handled, 0);
    delete other;
}

TEST(WxMessageBus, WorkerRunOnUiThreadAndWaitIsAnsweredOnTheUiThread)
{
    WxMessageBus bus;
    const std::thread::id ui = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread worker(
        [&]
        {
            ok = bus.RunOnUiThreadAndWait([&] { ranOn = std::this_thread::get_id(); });
            done = true;
        });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(ranOn, ui);

    // Shut down while a worker waits: the wait ends, nothing runs.
    std::atomic<bool> ran{false};
    std::atomic<int> result{-1};
    std::thread late([&] { result = bus.RunOnUiThreadAndWait([&] { ran = true; }) ? 1 : 0; });
    // Until the worker's call is queued; nothing is pumped, so it waits.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to ten seconds for the call to be queued, so that Shutdown meets a worker that is
    // really waiting.
    while (!wxTheApp->HasPendingEvents() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(wxTheApp->HasPendingEvents()) << "the worker's call queued";
    // Shutdown must come before the join: the UI thread no longer pumps, so the worker would
    // otherwise wait for good.
    bus.Shutdown();
    late.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(ran);
}
