// Programs started for the user and the desktop's short answers, with
// harmless programs standing in for viewers and desktop tools, and the
// reaper of the children nobody waits for.
#include "UserProgram.h"

#include "ChildReaper.h"
#include "ProcessSpawn.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The script writes to a relative path, so the file turns up in dir only if the folder was
// applied, and it holds "ws" only if the extra variable arrived.
TEST(UserProgram, StartsDetachedInItsFolderWithItsEnvironment)
{
    char pattern[] = "/tmp/quorl-userprog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // With sh -c, the argument after the script becomes $0, so "--" is not run as a command.
    platform::UserProgram run{{"sh", "-c", "echo \"$QXCLIENT\" > out", "--"}, {"QXCLIENT=ws"}, dir};
    ASSERT_EQ(platform::StartUserProgram(run), 0);
    std::string text;
    // StartUserProgram does not wait for the program, so the test polls for up to 100 * 20 ms = 2
    // s. The file may exist before its text does; an empty line just means another round.
    for (int i = 0; i < 100 && text.empty(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(dir + "/out");
        std::getline(in, text);
    }
    EXPECT_EQ(text, "ws");
    // A program that cannot be found is reported to the caller directly.
    EXPECT_EQ(platform::StartUserProgram({{"quorl-no-such-program"}, {}, {}}), ENOENT);
    std::remove((dir + "/out").c_str());
    rmdir(dir.c_str());
}

TEST(UserProgram, QueriesAnswerTheTrimmedOutputOrNothing)
{
    EXPECT_EQ(platform::QueryDesktop({"printf", "editor.desktop\n\n"}), "editor.desktop");
    // Output of a program that ends with an error is dropped, even though some had arrived.
    EXPECT_EQ(platform::QueryDesktop({"sh", "-c", "echo partial; exit 3"}), "");
    EXPECT_EQ(platform::QueryDesktop({"quorl-no-such-program"}), "");
    // Replaced, neither runs anything.
    int starts = 0;
    platform::SetUserProgramHooks({[&](const platform::UserProgram&) { return ++starts, 0; },
                                   [](const std::vector<std::string>&)
                                   { return std::string("x"); }});
    EXPECT_EQ(platform::StartUserProgram({{"quorl-no-such-program"}, {}, {}}), 0);
    EXPECT_EQ(platform::QueryDesktop({"quorl-no-such-program"}), "x");
    // The hook refers to the local variable starts, so it has to be taken out before this test
    // returns.
    platform::SetUserProgramHooks();
    EXPECT_EQ(starts, 1);
}

// The one reaper: every child handed over is reaped as it ends (a zombie
// would still answer kill), one still running stays counted meanwhile.
TEST(UserProgram, TheReaperReapsEveryChildAsItEnds)
{
    auto spawn = [](const std::string& seconds)
    {
        pid_t pid = 0;
        platform::SpawnIo io;
        EXPECT_EQ(platform::SpawnProcess({"sleep", seconds}, io, pid), 0);
        return pid;
    };
    // Programs other tests started end first.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The count covers the whole process, and the exact numbers below need it to begin at zero.
    while (platform::ChildrenToReap() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(platform::ChildrenToReap(), 0u);
    std::vector<pid_t> quick;
    for (const char* seconds : {"0", "0.1", "0.2", "0.3"})
        quick.push_back(spawn(seconds));
    // Runs far longer than the 10 s deadlines, so it is still alive when the quick ones are
    // checked.
    const pid_t slow = spawn("30");
    for (pid_t pid : quick)
        ASSERT_TRUE(platform::ReapChild(pid));
    ASSERT_TRUE(platform::ReapChild(slow));
    // Signal 0 only asks whether the process exists. ESRCH comes once it has been reaped, not
    // merely ended.
    auto gone = [](pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; };
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::all_of(quick.begin(), quick.end(), gone) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (pid_t pid : quick)
        EXPECT_TRUE(gone(pid)) << pid;
    EXPECT_EQ(platform::ChildrenToReap(), 1u);
    EXPECT_FALSE(gone(slow));
    kill(slow, SIGTERM);
    // Uses what is left of the same 10 s deadline.
    while (!gone(slow) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(gone(slow));
    EXPECT_EQ(platform::ChildrenToReap(), 0u);
    // 0 is no child's pid, so it is refused and not counted.
    EXPECT_FALSE(platform::ReapChild(0));
}
