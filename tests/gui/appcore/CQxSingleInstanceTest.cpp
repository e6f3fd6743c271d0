#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "CQxCommandLine.h"
#include "CQxInstanceListener.h"
#include "CQxInstanceMessages.h"
#include "CQxInstanceRequest.h"
#include "CQxInstanceSink.h"
#include "CQxInstanceSocket.h"
#include "CQxRuntimeDir.h"
#include "CQxSingleInstance.h"
#include "QxAppTasks.h"
#include "SettingsFixture.h"

namespace
{
// A running instance's window: it takes a request for its own connection.
struct RecordingSink : CQxInstanceSink
{
    bool OnSendCommand(const CQxInstanceRequest& request) override
    {
        std::lock_guard<std::mutex> hold(lock);
        ++offered;
        if (!request.IsForConnection(L"h:1666", L"ws", L"bob", L"d:1")) return false;
        taken.push_back(request.m_Path);
        return true;
    }
    void OnActivatePrevious() override
    {
        std::lock_guard<std::mutex> hold(lock);
        ++activations;
    }
    std::mutex lock;
    int offered = 0, activations = 0;
    std::vector<std::wstring> taken;
};

// The program's task starter stands in: a thread per task, which ends
// when its cancel flag is raised (as the runner's at the program's end).
struct PlainTasks
{
    void Install()
    {
        SetAppTaskStarter(
            [this](AppTaskWork work)
            {
                threads.emplace_back([this, work = std::move(work)] { work(cancel); });
                return true;
            });
    }
    void End()
    {
        cancel = true;
        for (std::thread& t : threads)
            t.join();
        threads.clear();
        SetAppTaskStarter(nullptr);
    }
    std::vector<std::thread> threads;
    std::atomic<bool> cancel{false};
};

class SingleInstance : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        tasks.Install();
        // Short, for the socket addresses.
        char pattern[] = "/tmp/quorl-si-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = pattern;
        dir = CQxRuntimeDir::Prepare(base.c_str(), "/nonexistent");
        ASSERT_EQ(dir, base + "/quorl");
    }
    void TearDown() override
    {
        tasks.End();
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
        SettingsFixture::TearDown();
    }

    // A second start: its command line, then the single-instance rule.
    CQxSingleInstance::Outcome StartSecond(const std::vector<std::wstring>& args)
    {
        Start();
        CQxStartupFields fields;
        CQxCommandLine parser(*settings, fields);
        for (const std::wstring& a : args)
            parser.ProcessArgument(a);
        CQxSingleInstance second(dir);
        return second.ApplyStartRule(fields, *settings, [] { return CQxSingleInstance::kNo; });
    }

    // A socket file nobody listens on.
    void MakeDeadSocket(const std::string& path)
    {
        struct sockaddr_un addr;
        ASSERT_TRUE(CQxInstanceSocket::MakeAddress(path, &addr));
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);
        close(fd);
    }

    std::string base, dir;
    PlainTasks tasks;
};

// The first instance runs in a child process, forked while this one has
// no other thread; it reports what its window was offered and took.
TEST_F(SingleInstance, HandOverBetweenProcesses)
{
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0)
    {
        alarm(60); // should this side's test fail and leave it waiting
        close(ready[0]);
        close(done[1]);
        CQxSingleInstance instance(dir);
        RecordingSink sink;
        const bool alone = !instance.OpenRunningLock(); // nobody runs yet
        char state = alone && instance.Listen(sink) ? 'R' : 'F';
        bool ok = write(ready[1], &state, 1) == 1;
        char c;
        while (read(done[0], &c, 1) > 0)
        {
        }
        instance.StopListening();
        // This side's own task threads end before it exits.
        tasks.End();
        std::string report = std::to_string(sink.offered) + "\n";
        for (const std::wstring& path : sink.taken)
            report += Utf8FromWide(path) + "\n";
        ok = write(ready[1], report.data(), report.size()) == ssize_t(report.size()) && ok;
        _exit(ok ? 0 : 1);
    }
    close(ready[1]);
    close(done[0]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    EXPECT_EQ(state, 'R');

    // Same port, client and user: the running one takes the path, this
    // start ends.
    EXPECT_EQ(StartSecond({L"-p", L"h:1666", L"-c", L"ws", L"-u", L"bob", L"-s", L"//depot/a"}),
              CQxSingleInstance::kEndStart);
    // Another client: offered, not taken; this start opens its own window.
    EXPECT_EQ(StartSecond({L"-p", L"h:1666", L"-c", L"ws2", L"-u", L"bob", L"-s", L"//depot/b"}),
              CQxSingleInstance::kStartNormally);

    close(done[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(ready[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, size_t(n));
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(report, "2\n//depot/a\n");
}

// The listener runs only as a task of the program's: without a starter it
// does not listen, and a cancelled task ends its wait by itself, so that
// the runner's stop at the end never waits on it.
TEST_F(SingleInstance, TheListenerIsATaskOfTheProgramsStarter)
{
    const std::string socket = CQxInstanceListener::SocketPath(dir, getpid());
    RecordingSink sink;
    {
        SetAppTaskStarter(nullptr);
        CQxSingleInstance alone(dir);
        EXPECT_FALSE(alone.Listen(sink));
        EXPECT_FALSE(std::filesystem::exists(socket)) << "no socket without a listener";
    }
    tasks.Install();
    CQxSingleInstance first(dir);
    ASSERT_TRUE(first.Listen(sink));
    EXPECT_TRUE(std::filesystem::exists(socket));
    tasks.End(); // returns only once the listener's task has ended
    first.StopListening();
    EXPECT_FALSE(std::filesystem::exists(socket));
}

// Without a start path: the question, unless the command line turned it off.
TEST_F(SingleInstance, RunningInstanceQuestion)
{
    CQxSingleInstance first(dir);
    RecordingSink sink;
    ASSERT_TRUE(first.Listen(sink));
    struct Row
    {
        bool askIfRunning;
        CQxSingleInstance::Answer answer;
        CQxSingleInstance::Outcome outcome;
        int asked, activations;
    } rows[] = {
        {true, CQxSingleInstance::kYes, CQxSingleInstance::kEndStart, 1, 1},
        {true, CQxSingleInstance::kNo, CQxSingleInstance::kStartNormally, 1, 0},
        {true, CQxSingleInstance::kCancel, CQxSingleInstance::kEndStart, 1, 0},
        {false, CQxSingleInstance::kYes, CQxSingleInstance::kStartNormally, 0, 0},
    };
    for (const Row& row : rows)
    {
        CQxStartupFields fields;
        fields.m_bAskIfRunning = row.askIfRunning;
        int asked = 0;
        int before;
        {
            std::lock_guard<std::mutex> hold(sink.lock);
            before = sink.activations;
        }
        CQxSingleInstance second(dir);
        EXPECT_EQ(second.ApplyStartRule(fields, L"h:1666", L"ws", L"bob",
                                        [&]
                                        {
                                            ++asked;
                                            return row.answer;
                                        }),
                  row.outcome);
        EXPECT_EQ(asked, row.asked);
        std::lock_guard<std::mutex> hold(sink.lock);
        EXPECT_EQ(sink.activations - before, row.activations);
    }

    // The first instance in its own directory: nothing to ask.
    std::string alone = base + "/alone";
    ASSERT_EQ(mkdir(alone.c_str(), 0700), 0);
    CQxSingleInstance only(alone);
    CQxStartupFields fields;
    fields.m_StartPath = L"//depot/a";
    EXPECT_EQ(only.ApplyStartRule(fields, L"h:1666", L"ws", L"bob", nullptr),
              CQxSingleInstance::kStartNormally);
    EXPECT_FALSE(only.OthersRunning());
}

// What reaches a listener beyond what a sender of this program writes.
TEST_F(SingleInstance, ListenerRefusesBadMessages)
{
    std::string stale = CQxInstanceListener::SocketPath(dir, 999999999);
    MakeDeadSocket(stale);
    CQxSingleInstance first(dir);
    RecordingSink sink;
    ASSERT_TRUE(first.Listen(sink));
    EXPECT_FALSE(std::filesystem::exists(stale)); // its process has gone

    // Ask for an answer with a raw frame; -1 when none came.
    auto send = [&](uint32_t message, const CQxInstanceRequest::Record* record) -> int64_t
    {
        CQxInstanceSocket s =
            CQxInstanceSocket::Connect(CQxInstanceListener::SocketPath(dir, getpid()), 2000);
        if (!s.IsOpen()) return -2;
        unsigned char header[12] = {};
        QxInstanceMessages::PutU32(header, message);
        unsigned char answer[4];
        if (!s.SendAll(header, sizeof header) ||
            (record && !s.SendAll(record->data(), record->size())) ||
            !s.ReceiveAll(answer, sizeof answer))
            return -1;
        return QxInstanceMessages::GetU32(answer);
    };
    CQxInstanceRequest request;
    request.m_Port = L"h:1666";
    request.m_Client = L"ws";
    request.m_User = L"bob";
    request.m_Path = L"//depot/a";
    CQxInstanceRequest::Record record;
    ASSERT_TRUE(request.Pack(record));

    CQxInstanceRequest::Record hostile = record;
    QxInstanceMessages::PutU32(hostile.data() + 12, 0x7FFFFFFF);
    EXPECT_EQ(send(QxInstanceMessages::kSendCommandId, &hostile), 0);
    CQxInstanceRequest::Record takenAlready = record;
    CQxInstanceRequest::SetReplyFlag(takenAlready, 1);
    EXPECT_EQ(send(QxInstanceMessages::kSendCommandId, &takenAlready), 1);
    EXPECT_EQ(send(0x1234, nullptr), -1);
    EXPECT_EQ(send(QxInstanceMessages::kReplyCommandId, nullptr), 0);
    {
        std::lock_guard<std::mutex> hold(sink.lock);
        EXPECT_EQ(sink.offered, 0);
    }

    // A dead socket before the live one is passed over.
    MakeDeadSocket(CQxInstanceListener::SocketPath(dir, 1));
    CQxSingleInstance second(dir);
    EXPECT_TRUE(second.HandOver(request));
    first.StopListening();
    EXPECT_FALSE(std::filesystem::exists(CQxInstanceListener::SocketPath(dir, getpid())));
    EXPECT_FALSE(second.HandOver(request));
    std::lock_guard<std::mutex> hold(sink.lock);
    EXPECT_EQ(sink.taken, std::vector<std::wstring>{L"//depot/a"});
}

// The private directory: made owner-only, and never one that another user
// could have prepared or could enter.
TEST_F(SingleInstance, PrivateDirectory)
{
    const std::string uid = std::to_string(geteuid());
    auto mode = [](const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    std::string tmp = base + "/tmp";
    ASSERT_EQ(mkdir(tmp.c_str(), 01777), 0);
    EXPECT_EQ(CQxRuntimeDir::Prepare(nullptr, tmp), tmp + "/quorl-" + uid);
    EXPECT_EQ(mode(tmp + "/quorl-" + uid), 0700);
    EXPECT_EQ(CQxRuntimeDir::Prepare("", tmp), tmp + "/quorl-" + uid); // again, and empty = unset

    std::string open = base + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((open + "/quorl-" + uid).c_str(), 0755), 0);
    ASSERT_EQ(chmod((open + "/quorl-" + uid).c_str(), 0755), 0);
    EXPECT_EQ(CQxRuntimeDir::Prepare(nullptr, open), "");
    EXPECT_EQ(mode(open + "/quorl-" + uid), 0755); // not taken over

    std::string linked = base + "/linked";
    ASSERT_EQ(mkdir(linked.c_str(), 0700), 0);
    ASSERT_EQ(symlink(dir.c_str(), (linked + "/quorl-" + uid).c_str()), 0);
    EXPECT_EQ(CQxRuntimeDir::Prepare(nullptr, linked), "");

    std::string file = base + "/file";
    ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
    {
        std::ofstream((file + "/quorl-" + uid).c_str()) << "x";
    }
    EXPECT_EQ(CQxRuntimeDir::Prepare(nullptr, file), "");

    // The runtime directory itself must be absolute and private.
    std::string run = base + "/run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    EXPECT_EQ(CQxRuntimeDir::Prepare(run.c_str(), tmp), run + "/quorl");
    EXPECT_EQ(mode(run + "/quorl"), 0700);
    ASSERT_EQ(chmod(run.c_str(), 0711), 0);
    EXPECT_EQ(CQxRuntimeDir::Prepare(run.c_str(), tmp), "");
    EXPECT_EQ(CQxRuntimeDir::Prepare("relative/run", tmp), "");

    // Without a usable directory the instance runs alone.
    const char* was = getenv("XDG_RUNTIME_DIR");
    std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1); // not private: refused
    CQxSingleInstance alone;
    EXPECT_FALSE(alone.OpenRunningLock());
    RecordingSink sink;
    EXPECT_FALSE(alone.Listen(sink));
    saved ? setenv("XDG_RUNTIME_DIR", saved->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
}
} // namespace
