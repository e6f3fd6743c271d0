// Programs started for the user and the desktop's short answers, with
// harmless programs standing in for viewers and desktop tools.
#include "UserProgram.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

TEST(UserProgram, StartsDetachedInItsFolderWithItsEnvironment)
{
    char pattern[] = "/tmp/quorl-userprog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    platform::UserProgram run{{"sh", "-c", "echo \"$QXCLIENT\" > out", "--"}, {"QXCLIENT=ws"}, dir};
    ASSERT_EQ(platform::StartUserProgram(run), 0);
    std::string text;
    for (int i = 0; i < 100 && text.empty(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(dir + "/out");
        std::getline(in, text);
    }
    EXPECT_EQ(text, "ws");
    EXPECT_EQ(platform::StartUserProgram({{"quorl-no-such-program"}, {}, {}}), ENOENT);
    std::remove((dir + "/out").c_str());
    rmdir(dir.c_str());
}

TEST(UserProgram, QueriesAnswerTheTrimmedOutputOrNothing)
{
    EXPECT_EQ(platform::QueryDesktop({"printf", "editor.desktop\n\n"}), "editor.desktop");
    EXPECT_EQ(platform::QueryDesktop({"sh", "-c", "echo partial; exit 3"}), "");
    EXPECT_EQ(platform::QueryDesktop({"quorl-no-such-program"}), "");
    // Replaced, neither runs anything.
    int starts = 0;
    platform::SetUserProgramHooks({[&](const platform::UserProgram&) { return ++starts, 0; },
                                   [](const std::vector<std::string>&)
                                   { return std::string("x"); }});
    EXPECT_EQ(platform::StartUserProgram({{"quorl-no-such-program"}, {}, {}}), 0);
    EXPECT_EQ(platform::QueryDesktop({"quorl-no-such-program"}), "x");
    platform::SetUserProgramHooks();
    EXPECT_EQ(starts, 1);
}
