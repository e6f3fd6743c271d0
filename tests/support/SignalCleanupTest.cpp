/*
 * Exercises the clean-up list and the echo switch with real signals and a pseudo-terminal. Child
 * forks, runs a set-up body and waits until the new process reports ready; Kill then sends signals
 * and collects the wait status. The parent judges by that status and by which files remain,
 * because a failed check inside the child wouldn't reach it. Exit code 255 means the clean-up
 * ended the process, 7 the program's own handler, and 90 to 93 a step in the child that failed.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "EchoOff.h"
#include "SignalCleanup.h"

// Each case runs in a child process: Install changes the process's
// signal handling for good, and the clean-up ends the process.
namespace
{
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The address given to Add comes back here. It is also what Remove is handed to find the entry, so
// both calls use the same pointer.
void RemoveFile(void* path)
{
    unlink(static_cast<const char*>(path));
}

void OwnHandler(int)
{
    _exit(7);
}

struct Child
{
    pid_t pid = -1;
    int ready[2] = {-1, -1};

    // Runs body in a child, which writes one byte on `ready` when it is
    // set up and then waits to be signalled.
    template <class Body> void Start(Body body)
    {
        ASSERT_EQ(pipe(ready), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            close(ready[0]);
            body();
            char c = 1;
            if (write(ready[1], &c, 1) != 1) _exit(90);
            for (;;)
                pause();
        }
        // With its copy of the write end closed, the parent's read returns 0 if the child dies
        // during set-up, instead of waiting for good.
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
    }

    // Sends the signals in order and answers the wait status.
    int Kill(std::initializer_list<int> signals)
    {
        for (int sig : signals)
        {
            kill(pid, sig);
            // Gives the child time to act on one signal before the next, as signals sent together
            // may be taken in another order.
            usleep(50000);
        }
        int status = 0;
        // Blocks until the child ends, so the list must include a signal that ends it.
        waitpid(pid, &status, 0);
        return status;
    }
};

// Built in the parent before the fork, so both processes know the same paths; the files themselves
// are made by the child. The parent's destructor removes whatever is left.
struct TempFiles
{
    std::string dir;
    std::string a, b;
    TempFiles()
    {
        char tmpl[] = "/tmp/cleanupXXXXXX";
        dir = mkdtemp(tmpl);
        a = dir + "/a.tmp";
        b = dir + "/b.tmp";
    }
    ~TempFiles()
    {
        unlink(a.c_str());
        unlink(b.c_str());
        rmdir(dir.c_str());
    }
    void Make() const
    {
        for (const std::string* p : {&a, &b})
            close(open(p->c_str(), O_CREAT | O_WRONLY, 0600));
    }
    // Installs the clean-up and puts the removal of both files on it.
    void Arm() const
    {
        SignalCleanup& list = SignalCleanup::Global();
        list.Install();
        Make();
        // The list gets bare pointers into the strings a and b. They stay valid because the
        // child's copy of this object lives until the process ends.
        list.Add(RemoveFile, const_cast<char*>(a.c_str()));
        list.Add(RemoveFile, const_cast<char*>(b.c_str()));
    }
};

bool ExitedWith(int status, int code)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}
} // namespace

TEST(SignalCleanup, EachSignalRunsTheListAndEndsTheProcess)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
    {
        TempFiles files;
        Child child;
        child.Start(
            [&]
            {
                files.Arm();
                // Another thread started afterwards must not take the signal.
                std::thread(
                    []
                    {
                        for (;;)
                            pause();
                    })
                    .detach();
            });
        int status = child.Kill({sig});
        EXPECT_TRUE(ExitedWith(status, 255)) << "signal " << sig << " status " << status;
        EXPECT_FALSE(Exists(files.a)) << sig;
        EXPECT_FALSE(Exists(files.b)) << sig;
    }
}

TEST(SignalCleanup, RemovedEntriesAndDisabledListDoNotRun)
{
    TempFiles files;
    Child child;
    child.Start(
        [&]
        {
            files.Arm();
            SignalCleanup::Global().Remove(const_cast<char*>(files.a.c_str()));
        });
    EXPECT_TRUE(ExitedWith(child.Kill({SIGTERM}), 255));
    EXPECT_TRUE(Exists(files.a));
    EXPECT_FALSE(Exists(files.b));

    TempFiles kept;
    Child second;
    second.Start(
        [&]
        {
            kept.Arm();
            SignalCleanup::Global().Disable();
        });
    EXPECT_TRUE(ExitedWith(second.Kill({SIGTERM}), 255));
    EXPECT_TRUE(Exists(kept.a));
    EXPECT_TRUE(Exists(kept.b));
}

TEST(SignalCleanup, ProgramHandlerAndIgnoredInterruptStay)
{
    // A handler the program installed first keeps SIGINT.
    TempFiles files;
    Child child;
    child.Start(
        [&]
        {
            // Has to precede Install, which then finds SIGINT taken and leaves it alone.
            signal(SIGINT, OwnHandler);
            SignalCleanup::Global().Install();
            files.Make();
            SignalCleanup::Global().Add(RemoveFile, const_cast<char*>(files.a.c_str()));
        });
    EXPECT_TRUE(ExitedWith(child.Kill({SIGINT}), 7));
    EXPECT_TRUE(Exists(files.a));

    // After IgnoreInterrupt a SIGINT does nothing; SIGTERM still cleans up.
    TempFiles second;
    Child other;
    other.Start(
        [&]
        {
            SignalCleanup::Global().Install();
            SignalCleanup::Global().IgnoreInterrupt();
            second.Make();
            SignalCleanup::Global().Add(RemoveFile, const_cast<char*>(second.a.c_str()));
        });
    // The ignored SIGINT leaves the child waiting; the SIGTERM after it is what lets the wait in
    // Kill return.
    int status = other.Kill({SIGINT, SIGTERM});
    EXPECT_TRUE(ExitedWith(status, 255)) << status;
    EXPECT_FALSE(Exists(second.a));
}

TEST(EchoOff, TurnsEchoOffAndBackOnAndSurvivesAnInterrupt)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave = ptsname(master);
    int tty = open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    // The echo flag belongs to the terminal device, so the parent sees through tty what the child
    // has set.
    auto echoing = [&]
    {
        termios t;
        EXPECT_EQ(tcgetattr(tty, &t), 0);
        return (t.c_lflag & ECHO) != 0;
    };
    ASSERT_TRUE(echoing());

    // In scope: off; after: back on.
    Child child;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    child.Start(
        [&]
        {
            dup2(tty, STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            {
                EchoOff off;
                if (echoing()) _exit(91);
            }
            if (!echoing()) _exit(92);
            // Interrupted while off: the clean-up restores echo.
            SignalCleanup::Global().Install();
            // On the heap and not deleted: a local would be destroyed when the body returns,
            // putting echo back on before the signal arrives.
            new EchoOff;
            if (echoing()) _exit(93);
        });
    close(out[1]);
    EXPECT_TRUE(ExitedWith(child.Kill({SIGINT}), 255));
    EXPECT_TRUE(echoing());
    char buf[8] = {};
    EXPECT_EQ(read(out[0], buf, sizeof(buf)), 2); // one newline from each
    EXPECT_STREQ(buf, "\n\n");
    close(out[0]);

    // Standard input not a terminal: nothing happens, nothing is written.
    Child plain;
    int quiet[2];
    ASSERT_EQ(pipe(quiet), 0);
    plain.Start(
        [&]
        {
            int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            dup2(quiet[1], STDOUT_FILENO);
            {
                EchoOff off;
            }
            // SIGKILL would discard buffered output, so flushing first lets the read below catch a
            // stray newline.
            fflush(stdout);
        });
    // While the parent held this end open, the read below would block instead of seeing end of
    // file.
    close(quiet[1]);
    plain.Kill({SIGKILL});
    EXPECT_EQ(read(quiet[0], buf, sizeof(buf)), 0);
    close(quiet[0]);
    close(tty);
    close(master);
}
