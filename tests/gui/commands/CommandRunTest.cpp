// A command's run against the scripted server: replies, the queue, the
// password and Unicode retries, cancel, and replies nobody takes.
#include "CCmd_Login.h"
#include "CommandFixture.h"

#include <algorithm>
#include <atomic>

#include "CCmd_Info.h"
#include "CCmd_Password.h"

namespace
{
using namespace std::chrono;

// An info command that may wait for the lock and notes its key.
struct QueuedInfo : CCmd_Info
{
    // Lets Run put the command in the queue and answer true while another holder has the server
    // lock; a plain info command is refused then.
    bool IsQueueable() override { return true; }
    void BeforeRun(bool* done) override
    {
        // Read at the start of the run, because a queued command has no key of its own until it
        // leaves the queue. The keys therefore tell the order in which the commands started.
        keyAtStart = GetServerKey();
        CCmd_Info::BeforeRun(done);
    }
    int keyAtStart = 0;
};

// An info command that answers password demands.
struct RetryingInfo : CCmd_Info
{
    // With this, a password demand from the server leads to the host's dialog, a login and a
    // repeat of the call.
    bool AllowPasswordRetry() override { return true; }
};

// The flag belongs to the test and must outlive the command, whose destructor writes to it,
// possibly on a worker thread; hence the atomic.
struct WatchedInfo : DeleteNotice, CCmd_Info
{
    explicit WatchedInfo(std::atomic<bool>* gone) : DeleteNotice(gone) {}
};

// One server call per batch of its file list.
struct FilesCommand : CQxCommand
{
    // Hides the base class's Run, so the last line names the base explicitly. "files" is argument
    // 0 and the batch starts at index 1. The list must be set before AddNextFileArgs, which takes
    // the first batch from it; the base run goes on with the later ones.
    bool Run(std::vector<std::wstring> files)
    {
        ClearArgs(0);
        AddArg(L"files");
        m_FileArgsStart = 1;
        SetFileList(std::move(files));
        AddNextFileArgs();
        return CQxCommand::Run();
    }
};
} // namespace

TEST_F(CommandFixture, AsyncInfoPostsItsReplyWithTheRecord)
{
    StartServer("info.json");
    // Created with new because a successful asynchronous Run hands the command over; it comes back
    // in the reply, where the collector takes ownership. After a Run that answers false it would
    // still belong to the caller.
    auto* info = new CCmd_Info;
    info->Init(replyTo, true);
    ASSERT_TRUE(info->Run());
    ASSERT_TRUE(WaitForReplies(1));
    EXPECT_EQ(collector.messages, std::vector<uint32_t>({WM_INFO_DONE}));
    auto* done = dynamic_cast<CCmd_Info*>(collector.replies[0].get());
    ASSERT_NE(done, nullptr);
    EXPECT_FALSE(done->GetError()) << Utf8FromWide(done->GetErrorText());
    const CQxInfo& record = done->GetInfo();
    EXPECT_EQ(record.m_UserName, L"bob");
    EXPECT_EQ(record.m_ClientName, L"ws");
    EXPECT_EQ(record.m_ClientRootDir, L"/home/bob/ws");
    EXPECT_EQ(record.m_ServerVersion, L"TSRV/LINUX/2026.1/42");
    EXPECT_EQ(record.m_ServerAddress, L"27.0.0.1:1666"); // two characters after the colon go
    EXPECT_EQ(record.m_ClientUnknown, host.strings[IDS_CLIENT_UNKNOWN]);
    EXPECT_FALSE(record.m_CodePage.empty());
    EXPECT_EQ(app.m_ServerState.m_ServerLevel.load(), 40);
    // The lock is already free when the reply arrives, since a command gives it back before
    // posting.
    EXPECT_FALSE(app.m_ServerState.IsBusy());
    // Status 0 means that the server ended by itself with success. A server that had to be killed
    // gives -1, and its record is then printed with the failure.
    EXPECT_EQ(FinishServer(), 0) << Record();
}

TEST_F(CommandFixture, QueuedCommandsStartInOrderWithFreshKeys)
{
    StartServer("queue3.json");
    int key = 0;
    // Holding the lock forces all three commands into the queue. This takes key 1, which is why
    // the commands are later expected to have keys 2, 3 and 4.
    ASSERT_TRUE(app.GetServerLock(key));
    for (int i = 0; i < 3; ++i)
    {
        auto* command = new QueuedInfo;
        command->Init(replyTo, true);
        ASSERT_TRUE(command->Run());
    }
    EXPECT_EQ(app.m_ServerState.QueuedCount(), 3u);
    // The condition is never true, so this pumps the bus for the full 100 milliseconds and gives a
    // command that wrongly started early the time to reply.
    bus.DispatchUntil([] { return false; }, milliseconds(100));
    EXPECT_TRUE(collector.replies.empty());
    app.ReleaseServerLock(key);
    ASSERT_TRUE(WaitForReplies(3));
    // A command gives the lock back before it posts its reply, so the
    // next one may reply first: the order that counts is the keys'.
    std::vector<QueuedInfo*> byKey;
    for (auto& reply : collector.replies)
        byKey.push_back(dynamic_cast<QueuedInfo*>(reply.get()));
    // The cast gives null for a reply of another type. This must stop the test before the sort
    // reads through the pointers.
    ASSERT_EQ(std::count(byKey.begin(), byKey.end(), nullptr), 0);
    std::sort(byKey.begin(), byKey.end(),
              [](QueuedInfo* a, QueuedInfo* b) { return a->keyAtStart < b->keyAtStart; });
    for (int i = 0; i < 3; ++i)
    {
        QueuedInfo* done = byKey[size_t(i)];
        EXPECT_EQ(done->keyAtStart, 2 + i);
        // The server numbers its answers, so key 2 has to go with version "1", key 3 with "2" and
        // key 4 with "3": the calls reached the server in the order of the keys.
        EXPECT_EQ(done->GetInfo().m_ServerVersion, std::to_wstring(i + 1));
    }
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_FALSE(app.m_ServerState.IsBusy());
}

TEST_F(CommandFixture, CommandThatMayNotWaitIsRefusedWhileBusy)
{
    int key = 0;
    ASSERT_TRUE(app.GetServerLock(key));
    for (bool async : {true, false})
    {
        // May live on the stack even when asynchronous, because a refused Run does not take the
        // command over.
        CCmd_Info info;
        info.Init(replyTo, async);
        EXPECT_FALSE(info.Run()) << async;
        // The warning travels over the bus, so the window has it only after this.
        bus.DispatchPending();
        EXPECT_TRUE(window.HasStatus(
            kStatusWarning, FormatStringResource(IDS_COMMAND_SERVER_BUSY, {info.GetName()})))
            << async;
        // Without this the second round could pass on the warning left by the first.
        window.status.clear();
    }
    EXPECT_TRUE(collector.messages.empty());
    app.ReleaseServerLock(key);
}

TEST_F(CommandFixture, PasswordDemandLogsInOnANewConnectionAndRepeatsTheCall)
{
    StartServer("password18.json");
    auto* info = new RetryingInfo;
    info->Init(replyTo, true);
    ASSERT_TRUE(info->Run());
    ASSERT_TRUE(WaitForReplies(1));
    auto* done = dynamic_cast<CCmd_Info*>(collector.replies[0].get());
    EXPECT_FALSE(done->GetError()) << Utf8FromWide(done->GetErrorText());
    // This text comes from the repeated call, so the reply carries the result after the login and
    // not the refusal before it.
    EXPECT_EQ(done->GetInfo().m_ServerVersion, L"after login");
    EXPECT_EQ(host.passwordAsks, 1);
    EXPECT_TRUE(window.HasStatus(kStatusCompleted, L"User bob logged in."));
    EXPECT_FALSE(app.m_ServerState.m_NeedPassword.load());
    EXPECT_EQ(FinishServer(), 0) << Record();
    std::string record = Record();
    // The record's fields are separated by tabs; a second accept event means a second connection.
    EXPECT_NE(record.find("accept\t2"), std::string::npos)
        << "the login has a connection of its own";
}

TEST_F(CommandFixture, CancelledPasswordDialogEndsTheCommandWithItsReply)
{
    StartServer("needpassword.json");
    // Makes the host's dialog return false, as if the user had dismissed it.
    host.cancel = true;
    auto* info = new RetryingInfo;
    info->Init(replyTo, true);
    ASSERT_TRUE(info->Run());
    ASSERT_TRUE(WaitForReplies(1));
    // The command must still reply, as failed, or whoever started it would wait for ever. The
    // extra flag tells a dismissed dialog from other errors.
    EXPECT_TRUE(collector.replies[0]->GetError());
    EXPECT_TRUE(collector.replies[0]->GetPasswordCancelled());
    EXPECT_EQ(collector.replies[0]->GetErrorText(), host.strings[IDS_SERVER_NEEDS_PASSWORD]);
    EXPECT_EQ(host.passwordAsks, 1);
    EXPECT_EQ(FinishServer(), 0) << Record();
}

TEST_F(CommandFixture, PasswordChangeTracesNoPasswords)
{
    StartServer("passwd.json");
    // With tracing on, the command line goes to the main window as a status text, which is where a
    // password could show up.
    app.m_Settings.SetShowCommandTrace(1);
    CCmd_Password passwd;
    // Synchronous and without a reply target: Run returns when the command has ended, and the
    // result is read from the object itself.
    passwd.Init(0, false);
    ASSERT_TRUE(passwd.Run(L"old-one", L"new-one"));
    EXPECT_FALSE(passwd.GetError()) << Utf8FromWide(passwd.GetErrorText());
    EXPECT_EQ(FinishServer(), 0) << Record();
    bus.DispatchPending();
    EXPECT_TRUE(window.HasStatus(kStatusInfo, L"Executing qx passwd"));
    EXPECT_TRUE(window.HasStatus(kStatusCompleted, L"Password updated."));
    // Both passwords end in "-one", so a single search finds either of them in any status line.
    for (const auto& [level, text] : window.status)
        EXPECT_EQ(text.find(L"-one"), std::wstring::npos) << Utf8FromWide(text);
}

TEST_F(CommandFixture, LoginNeverAnswersAnEchoedPromptWithThePassword)
{
    StartServer("login_echo.json"); // the server expects an empty answer
    CCmd_Login login;
    login.Init(0, false);
    // The result is ignored, since this test is not about whether the login succeeds, only about
    // what was sent.
    login.Run(L"s3cret");
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_EQ(Record().find("s3cret"), std::string::npos);
}

TEST_F(CommandFixture, UnicodeRefusalRepeatsTheCallWithoutUnicode)
{
    StartServer("unicode.json");
    // Must be set before the run, so that the first call goes out in Unicode mode and the server
    // has something to refuse.
    app.m_Settings.SetCharset(L"utf8", false, false, false);
    auto* info = new CCmd_Info;
    info->Init(replyTo, true);
    ASSERT_TRUE(info->Run());
    ASSERT_TRUE(WaitForReplies(1));
    auto* done = dynamic_cast<CCmd_Info*>(collector.replies[0].get());
    EXPECT_FALSE(done->GetError()) << Utf8FromWide(done->GetErrorText());
    EXPECT_EQ(done->GetInfo().m_ServerVersion, L"plain");
    // The refusal is remembered in the shared server state, not just in this command.
    EXPECT_FALSE(app.m_ServerState.m_UnicodeMode.load());
    // The refusal was dealt with by the repeat, so the user is told nothing about it.
    for (const auto& [level, text] : window.status)
        EXPECT_EQ(text.find(L"Unicode"), std::wstring::npos) << Utf8FromWide(text);
    EXPECT_EQ(FinishServer(), 0) << Record();
}

TEST_F(CommandFixture, CancelAgainstASilentServerEndsSoonAndFatal)
{
    StartServer("silent.json");
    auto* info = new CCmd_Info;
    info->Init(replyTo, true);
    ASSERT_TRUE(info->Run());
    // Cancel once the call is out.
    auto deadline = steady_clock::now() + seconds(10);
    // Waits on the server's record instead of the bus: once the call is listed there, the command
    // is blocked waiting for an answer, which is the state the cancel has to break.
    while (Record().find("user-info") == std::string::npos && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(10));
    // The loop also ends at its deadline, so the call is checked again before the cancel.
    ASSERT_NE(Record().find("user-info"), std::string::npos);
    auto cancelled = steady_clock::now();
    EXPECT_TRUE(CQxCommandRunner::Get().IsRunning(info));
    EXPECT_TRUE(CQxCommandRunner::Get().Cancel(info));
    ASSERT_TRUE(WaitForReplies(1, seconds(5)));
    auto took = duration_cast<milliseconds>(steady_clock::now() - cancelled);
    // The transport asks every half second; this bound leaves room for a
    // loaded machine.
    EXPECT_LT(took.count(), 2000);
    EXPECT_TRUE(collector.replies[0]->GetError());
    // The user's own cancel: a warning, not an error that opens a box.
    EXPECT_TRUE(window.HasStatus(kStatusWarning, host.strings[IDS_COMMAND_CANCELLED]));
    EXPECT_FALSE(window.HasStatus(kStatusError, host.strings[IDS_COMMAND_CANCELLED]));
    // A cancelled command must give the lock back too, or no later command could take it.
    EXPECT_FALSE(app.m_ServerState.IsBusy());
}

TEST_F(CommandFixture, ReplyToADestroyedTargetIsDroppedAndItsCommandDeleted)
{
    StartServer("info.json");
    ReplyCollector gone;
    guiplatform::TargetId target = bus.Register(&gone);
    std::atomic<bool> deleted{false};
    auto* info = new WatchedInfo(&deleted);
    info->Init(target, true);
    // Unregistered before the run starts, so the reply is certain to find no receiver, however
    // fast the server answers.
    bus.Unregister(target);
    ASSERT_TRUE(info->Run());
    // With no reply to wait for, the deletion is the only sign that the command has ended.
    EXPECT_TRUE(bus.DispatchUntil([&] { return deleted.load(); }, seconds(20)));
    EXPECT_TRUE(gone.messages.empty());
    EXPECT_EQ(FinishServer(), 0) << Record();
}

TEST_F(CommandFixture, FileListGoesTwentyPerCall)
{
    StartServer("files45.json");
    std::vector<std::wstring> files;
    // Numbers below 10 get a leading zero, so the names run from f00 to f44. At twenty per call
    // the 45 files make batches of 20, 20 and 5.
    for (int i = 0; i < 45; ++i)
        files.push_back(L"//depot/f" + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i));
    FilesCommand command;
    command.Init(0, false);
    const std::vector<std::wstring> sent = files;
    ASSERT_TRUE(command.Run(files));
    EXPECT_FALSE(command.GetError()) << Utf8FromWide(command.GetErrorText());
    // The command sent its own copy: the caller's list is as it was.
    EXPECT_EQ(files, sent);
    EXPECT_EQ(FinishServer(), 0) << Record();
}

TEST_F(CommandFixture, DroppedConnectionEndsTheCommandWithoutFurtherBatches)
{
    StartServer("drop.json");
    std::vector<std::wstring> files;
    for (int i = 0; i < 45; ++i)
        files.push_back(L"//depot/f" + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i));
    FilesCommand command;
    command.Init(0, false);
    // True says only that the command ran, not that it succeeded; the lost connection shows in
    // GetError.
    ASSERT_TRUE(command.Run(files));
    EXPECT_TRUE(command.GetError());
    EXPECT_FALSE(command.GetErrorText().empty());
    EXPECT_EQ(FinishServer(), 0) << Record();
    std::vector<std::string> sent = SentFunctions();
    // The 45 files would need three calls. Two went out, so the last batch of 5 was not tried on
    // the dead connection.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "user-files"), 2) << Record();
    bus.DispatchPending();
    EXPECT_TRUE(window.HasStatus(kStatusError, command.GetErrorText()));
}

TEST_F(CommandFixture, QuittingEndsARunningCommandWithoutReply)
{
    StartServer("silent.json");
    std::atomic<bool> deleted{false};
    auto* info = new WatchedInfo(&deleted);
    info->Init(replyTo, true);
    ASSERT_TRUE(info->Run());
    auto deadline = steady_clock::now() + seconds(10);
    while (Record().find("user-info") == std::string::npos && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(10));
    // No cancel is issued here: raising the quitting state is enough to end a command that is
    // blocked on the server.
    app.m_ServerState.SetQuitting();
    EXPECT_TRUE(bus.DispatchUntil([&] { return deleted.load(); }, seconds(5)));
    EXPECT_TRUE(collector.messages.empty());
    EXPECT_FALSE(app.m_ServerState.IsBusy());
}

// Two commands blocked on the server at once: a cancel ends the one it
// names and leaves the other running.
TEST_F(CommandFixture, CancelReachesOnlyTheCommandItWasMeantFor)
{
    StartServer("silent2.json");
    int key = 0;
    ASSERT_TRUE(app.GetServerLock(key));
    std::atomic<bool> firstGone{false}, secondGone{false};
    auto* first = new WatchedInfo(&firstGone);
    auto* second = new WatchedInfo(&secondGone);
    // Both commands are given the key that the test holds, so they run at once under one lock.
    // Taking a key of its own, the second would be refused as busy.
    first->Init(replyTo, true, true, key);
    second->Init(replyTo, true, true, key);
    ASSERT_TRUE(first->Run());
    ASSERT_TRUE(second->Run());
    auto deadline = steady_clock::now() + seconds(10);
    // Counts the info calls the server has recorded. Both must be out before the cancel, or the
    // test would not show two blocked commands.
    auto calls = [&]
    {
        std::vector<std::string> sent = SentFunctions();
        return std::count(sent.begin(), sent.end(), "user-info");
    };
    while (calls() < 2 && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(10));
    ASSERT_EQ(calls(), 2) << Record();

    CQxCommandRunner& runner = CQxCommandRunner::Get();
    EXPECT_EQ(runner.Running(), 2u);
    ASSERT_TRUE(runner.Cancel(first));
    ASSERT_TRUE(WaitForReplies(1, seconds(5)));
    // Compares addresses: the reply is the very object that was cancelled. The collector now owns
    // it, so reading it through first on the next line is still valid.
    EXPECT_EQ(collector.replies[0].get(), first);
    EXPECT_TRUE(first->GetError());
    EXPECT_TRUE(runner.IsRunning(second));
    EXPECT_FALSE(secondGone.load());

    ASSERT_TRUE(runner.Cancel(second));
    ASSERT_TRUE(WaitForReplies(2, seconds(5)));
    EXPECT_TRUE(collector.replies[1]->GetError());
    // The collector keeps the command alive, so the pointer passed here still points to an object
    // although its run is over.
    EXPECT_FALSE(runner.Cancel(second)) << "a finished command is not running";
    // A given key is not released by the commands that used it; that is left to the test, which
    // took it.
    app.ReleaseServerLock(key);
}

// The exit: quitting raised, the blocked worker cancelled and joined
// within the bound, its command deleted before Stop returns and no reply
// sent; a command started afterwards is refused and deleted unstarted.
TEST_F(CommandFixture, StopJoinsABlockedWorkerWithinTheBound)
{
    StartServer("silent.json");
    std::atomic<bool> deleted{false};
    auto* info = new WatchedInfo(&deleted);
    info->Init(replyTo, true);
    ASSERT_TRUE(info->Run());
    auto deadline = steady_clock::now() + seconds(10);
    while (Record().find("user-info") == std::string::npos && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(10));
    ASSERT_NE(Record().find("user-info"), std::string::npos);

    CQxCommandRunner& runner = CQxCommandRunner::Get();
    bus.Shutdown();
    auto began = steady_clock::now();
    const milliseconds bound(3000);
    // True means that the workers were joined within the bound. The checks below can therefore
    // follow at once, without pumping the bus.
    EXPECT_TRUE(runner.Stop(app.m_ServerState, bound));
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - began).count(), bound.count());
    EXPECT_TRUE(app.m_ServerState.IsQuitting());
    EXPECT_TRUE(deleted.load()) << "the command outlived the stop";
    EXPECT_EQ(runner.Running(), 0u);
    EXPECT_TRUE(collector.messages.empty());

    std::atomic<bool> lateGone{false};
    auto* late = new WatchedInfo(&lateGone);
    late->Init(replyTo, true);
    // Goes straight to the runner and not through Run, to show the ownership rule: Start takes the
    // command only when it accepts it.
    EXPECT_FALSE(runner.Start(late));
    EXPECT_FALSE(lateGone.load()) << "a refused command stays the caller's";
    delete late;
    EXPECT_TRUE(lateGone.load());
}

// Refused while the runner stops: Run answers false, the key it took goes
// back and the creator deletes the command (once); a queued command that
// the lock's release would start is deleted as it leaves the queue.
TEST_F(CommandFixture, CommandsRefusedWhileTheRunnerStops)
{
    struct WatchedQueued : DeleteNotice, QueuedInfo
    {
        explicit WatchedQueued(std::atomic<bool>* gone) : DeleteNotice(gone) {}
    };
    int key = 0;
    ASSERT_TRUE(app.GetServerLock(key));
    std::atomic<bool> queuedGone{false};
    auto* queued = new WatchedQueued(&queuedGone);
    queued->Init(replyTo, true);
    // Answers true because the command was queued. From here on the queue owns it, and the test
    // must not delete it.
    ASSERT_TRUE(queued->Run());
    EXPECT_EQ(app.m_ServerState.QueuedCount(), 1u);

    bus.Shutdown();
    // Nothing is running yet, only queued, so there is no worker to join. What matters afterwards
    // is that the runner refuses new starts.
    ASSERT_TRUE(CQxCommandRunner::Get().Stop(app.m_ServerState, milliseconds(3000)));
    // Frees the lock, which takes the waiting command out of the queue and tries to start it. The
    // refusal and the deletion happen within this call, so the checks need no waiting.
    app.ReleaseServerLock(key);
    EXPECT_TRUE(queuedGone.load());
    EXPECT_EQ(app.m_ServerState.QueuedCount(), 0u);
    EXPECT_FALSE(app.m_ServerState.IsBusy()) << "the refused command's key went back";

    for (bool withKey : {false, true})
    {
        std::atomic<bool> gone{false};
        // Held by a unique_ptr because Run is expected to refuse and leave the command with its
        // creator. The flag is declared first so that it outlives the command.
        auto command = std::make_unique<WatchedInfo>(&gone);
        int given = 0;
        if (withKey)
        {
            ASSERT_TRUE(app.GetServerLock(given));
        }
        // A key of 0 stands for none, so in the first round Run takes a key itself; in the second
        // it uses the one taken above.
        command->Init(replyTo, true, false, given);
        EXPECT_FALSE(command->Run()) << withKey;
        EXPECT_FALSE(gone.load()) << withKey;
        // A key of its own went back; the one given stays the giver's.
        EXPECT_EQ(app.m_ServerState.IsBusy(), withKey);
        if (withKey) app.ReleaseServerLock(given);
        command.reset();
        EXPECT_TRUE(gone.load()) << withKey;
    }
    EXPECT_EQ(CQxCommandRunner::Get().Running(), 0u);
    EXPECT_TRUE(collector.messages.empty());
}

// A worker that does not answer its cancel: Stop gives up after the
// bound and says so, and the worker is still counted until it ends.
TEST_F(CommandFixture, StopReportsAWorkerThatOutlivesTheBound)
{
    struct Stubborn : CCmd_Info
    {
        explicit Stubborn(std::atomic<bool>* release) : release(release) {}
        // Looks only at the release flag, so neither a cancel nor the quitting state can end it.
        // The base class's BeforeRun is not called.
        void BeforeRun(bool* done) override
        {
            while (!release->load())
                std::this_thread::sleep_for(milliseconds(5));
            *done = true;
        }
        // Points at a local of the test, which therefore must not return before the worker has
        // stopped reading it; the wait at its end sees to that.
        std::atomic<bool>* release;
    };
    StartServer("info.json");
    std::atomic<bool> release{false};
    auto* stubborn = new Stubborn(&release);
    stubborn->Init(replyTo, true);
    ASSERT_TRUE(stubborn->Run());
    CQxCommandRunner& runner = CQxCommandRunner::Get();
    bus.Shutdown();
    auto began = steady_clock::now();
    // The worker cannot finish within 200 milliseconds, so Stop must answer false. The looser
    // limit of 2 seconds on the next line leaves room for a slow machine while still showing that
    // it does not hang.
    EXPECT_FALSE(runner.Stop(app.m_ServerState, milliseconds(200)));
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - began).count(), 2000);
    EXPECT_EQ(runner.Running(), 1u);
    // Lets the worker end now. Without it the loop below would run to its deadline.
    release = true;
    auto deadline = steady_clock::now() + seconds(10);
    while (runner.Running() && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(10));
    EXPECT_EQ(runner.Running(), 0u);
}

namespace
{
// Carries a text from a task's work back to the test, so that a reply shows which branch of the
// work produced it.
struct TextPayload : guiplatform::MessagePayload
{
    explicit TextPayload(std::string t) : text(std::move(t)) {}
    std::string text;
};

// Keeps what task replies carry.
struct TaskReplies : guiplatform::ReplyTarget
{
    intptr_t OnBusMessage(guiplatform::BusMessage& m) override
    {
        // Each message adds one entry to all three lists, so the same index describes the same
        // reply everywhere. A reply without a payload adds an empty text to keep them level.
        ends.push_back(m.lParam);
        params.push_back(m.wParam);
        auto p = m.TakePayload<TextPayload>();
        texts.push_back(p ? p->text : std::string());
        return 0;
    }
    std::vector<intptr_t> ends;
    std::vector<uintptr_t> params;
    std::vector<std::string> texts;
};

// The message number is arbitrary, since TaskReplies does not look at it. The tests tell their
// tasks apart by wParam, which comes back unchanged.
CQxCommandRunner::Task MakeTask(guiplatform::TargetId target, CQxCommandRunner::TaskWork work,
                                uintptr_t wParam = 0)
{
    CQxCommandRunner::Task task;
    task.work = std::move(work);
    task.replyTarget = target;
    task.replyMsg = 7;
    task.wParam = wParam;
    return task;
}

// Blocks until cancelled.
std::unique_ptr<guiplatform::MessagePayload> UntilCancelled(const std::atomic<bool>& cancel)
{
    // The runner does not interrupt the work; it only sets this flag, and the work has to look at
    // it. Returning a payload here shows that a cancelled task can still deliver one.
    while (!cancel.load())
        std::this_thread::sleep_for(milliseconds(2));
    return std::make_unique<TextPayload>("stopped");
}
} // namespace

// A task that is not a command: its payload and wParam come back with
// kTaskDone; one cancelled (by its id, or with every running command)
// ends with kTaskCancelled; one that throws ends with kTaskFailed and a
// status line, and the program goes on.
TEST_F(CommandFixture, TasksReplyHowTheyEnded)
{
    TaskReplies replies;
    guiplatform::TargetId to = bus.Register(&replies);
    CQxCommandRunner& runner = CQxCommandRunner::Get();

    ASSERT_NE(
        runner.StartTask(MakeTask(
            to, [](const std::atomic<bool>&) { return std::make_unique<TextPayload>("ok"); }, 41)),
        0u);
    // Blocks until cancelled, so it is sure to be running while the first task finishes, which
    // makes 41 the first reply.
    CQxCommandRunner::TaskId byId = runner.StartTask(MakeTask(to, UntilCancelled, 42));
    ASSERT_NE(byId, 0u);
    EXPECT_TRUE(runner.IsTaskRunning(byId));
    ASSERT_TRUE(bus.DispatchUntil([&] { return replies.ends.size() == 1; }, seconds(5)));
    EXPECT_EQ(replies.ends[0], CQxCommandRunner::kTaskDone);
    EXPECT_EQ(replies.params[0], 41u);
    EXPECT_EQ(replies.texts[0], "ok");
    EXPECT_TRUE(runner.IsTaskRunning(byId)) << "a task runs until it sees its flag";

    ASSERT_TRUE(runner.CancelTask(byId));
    // Started after the cancel of byId, and it ends only by a cancel of its own. The second reply
    // must therefore be 42.
    CQxCommandRunner::TaskId byAll = runner.StartTask(MakeTask(to, UntilCancelled, 43));
    ASSERT_TRUE(bus.DispatchUntil([&] { return replies.ends.size() == 2; }, seconds(5)));
    EXPECT_EQ(replies.params[1], 42u);
    EXPECT_EQ(replies.ends[1], CQxCommandRunner::kTaskCancelled);
    EXPECT_EQ(replies.texts[1], "stopped");
    EXPECT_TRUE(runner.IsTaskRunning(byAll)) << "cancelling one task left another alone";
    // A service is neither counted as running nor reached by the cancel of
    // everything running; its own cancel reaches it.
    CQxCommandRunner::Task service = MakeTask(to, UntilCancelled, 45);
    service.service = true;
    CQxCommandRunner::TaskId serviceId = runner.StartTask(std::move(service));
    ASSERT_NE(serviceId, 0u);
    // Two tasks are still active, byAll and the service, but only byAll is counted. CancelRunning
    // likewise reports 1, the number it reached.
    EXPECT_EQ(runner.Running(), 1u);
    EXPECT_EQ(runner.CancelRunning(), 1u);
    ASSERT_TRUE(bus.DispatchUntil([&] { return replies.ends.size() == 3; }, seconds(5)));
    EXPECT_EQ(replies.ends[2], CQxCommandRunner::kTaskCancelled);
    EXPECT_EQ(replies.params[2], 43u);
    EXPECT_TRUE(runner.IsTaskRunning(serviceId));
    ASSERT_TRUE(runner.CancelTask(serviceId));
    ASSERT_TRUE(bus.DispatchUntil([&] { return replies.ends.size() == 4; }, seconds(5)));
    EXPECT_EQ(replies.params[3], 45u);

    // The lambda needs its written return type: with nothing but a throw in its body it would be
    // deduced as void and would not fit the work function.
    runner.StartTask(MakeTask(
        to,
        [](const std::atomic<bool>&) -> std::unique_ptr<guiplatform::MessagePayload>
        { throw std::runtime_error("broken step"); },
        44));
    ASSERT_TRUE(bus.DispatchUntil([&] { return replies.ends.size() == 5; }, seconds(5)));
    EXPECT_EQ(replies.ends[4], CQxCommandRunner::kTaskFailed);
    // The work threw before it could return anything, so the reply has no payload and the
    // collector noted an empty text.
    EXPECT_EQ(replies.texts[4], "");
    EXPECT_TRUE(window.HasStatus(kStatusError, L"broken step"));
    EXPECT_FALSE(runner.CancelTask(byId)) << "a finished task is not running";
    // The target is a local object and the bus belongs to the fixture, so it has to be taken off
    // the bus before it goes out of scope.
    bus.Unregister(to);
}

// An asynchronous command that throws inside its run replies as failed
// and gives the lock back.
TEST_F(CommandFixture, CommandThatThrowsRepliesAsFailed)
{
    struct Throwing : CCmd_Info
    {
        // Thrown on the worker thread, where an exception that nobody catches would end the whole
        // program. The runner has to turn it into a failed reply.
        void BeforeRun(bool*) override { throw std::runtime_error("bad record"); }
    };
    StartServer("info.json");
    auto* command = new Throwing;
    command->Init(replyTo, true);
    ASSERT_TRUE(command->Run());
    ASSERT_TRUE(WaitForReplies(1, seconds(5)));
    EXPECT_TRUE(collector.replies[0]->GetError());
    EXPECT_NE(collector.replies[0]->GetErrorText().find(L"bad record"), std::wstring::npos);
    // Pumps until the lock is free instead of checking once, so the test does not depend on
    // whether the lock or the reply comes first.
    EXPECT_TRUE(bus.DispatchUntil([&] { return !app.m_ServerState.IsBusy(); }, seconds(5)));
}

// At the exit a blocked task is cancelled and joined within the bound,
// without a reply; a task started afterwards is refused.
TEST_F(CommandFixture, StopJoinsARunningTaskWithoutReply)
{
    TaskReplies replies;
    guiplatform::TargetId to = bus.Register(&replies);
    CQxCommandRunner& runner = CQxCommandRunner::Get();
    // Tells that the work has really begun. Without this wait Stop might meet a task that is not
    // yet blocked, and the test would prove less.
    std::atomic<bool> began{false};
    ASSERT_NE(runner.StartTask(MakeTask(to,
                                        [&](const std::atomic<bool>& cancel)
                                        {
                                            began = true;
                                            return UntilCancelled(cancel);
                                        })),
              0u);
    while (!began.load())
        std::this_thread::sleep_for(milliseconds(2));
    bus.Shutdown();
    EXPECT_TRUE(runner.Stop(app.m_ServerState, milliseconds(3000)));
    EXPECT_EQ(runner.Running(), 0u);
    // Delivers whatever might still be queued, so the empty list below means that no reply was
    // posted, not that one is waiting.
    bus.DispatchPending();
    EXPECT_TRUE(replies.ends.empty());
    // An id of 0 means that the task was not accepted, and its work does not run.
    EXPECT_EQ(runner.StartTask(MakeTask(to, UntilCancelled)), 0u);
}
