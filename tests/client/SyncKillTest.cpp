// A sync of new files killed with SIGKILL at random moments: every file
// is then either absent or complete, and the next sync into the same
// folders leaves no temporary file behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <random>

#include "ClientApi.h"
#include "ClientUser.h"
#include "ServerFixture.h"
#include "WorkspaceClient.h"

namespace
{
namespace fs = std::filesystem;

// Forks a real client that syncs a set of files from the scripted server, kills it after a short
// delay and then walks the workspace to see what is left. Scenario builds the server's replies
// from PathOf and DataOf, and SyncInChild runs server, child and cleanup for one round. The rounds
// share one workspace, and a last run is left to finish. The empty output callbacks keep the
// client's messages out of the test log.
struct QuietUser : ClientUser
{
    void OutputError(const char*) override {}
    void OutputInfo(char, const char*) override {}
};

class SyncKillTest : public ServerFixture
{
protected:
    // With DataOf's sizes this makes 4828920 bytes in all, so that a transfer lasts long enough
    // for a kill to interrupt it.
    static constexpr int kFiles = 240;

    // Spreads the files over four folders: number 5 becomes d1/f5.
    static std::string PathOf(const std::string& ws, int i)
    {
        return ws + "/d" + std::to_string(i % 4) + "/f" + std::to_string(i);
    }
    // The size is 20001 + i bytes, different for each file, so the size alone tells whether file i
    // is whole.
    static std::string DataOf(int i)
    {
        return std::string(20000 + size_t(i), char('a' + i % 26)) + "\n";
    }

    // The scenario: every file in one reply, then the release.
    std::string Scenario(const std::string& ws)
    {
        std::string sends;
        for (int i = 0; i < kFiles; ++i)
        {
            // The data's final newline is cut off and written as a JSON escape instead, since a
            // raw line break is not allowed inside a JSON string.
            std::string p = PathOf(ws, i);
            sends += "{\"send\": {\"func\": \"client-OpenFile\", \"path\": \"" + p +
                     "\", \"handle\": \"sync\"}}, {\"send\": {\"func\": \"client-WriteFile\", "
                     "\"handle\": "
                     "\"sync\", \"data\": \"" +
                     DataOf(i).substr(0, DataOf(i).size() - 1) +
                     "\\n\"}}, {\"send\": {\"func\": \"client-CloseFile\", \"handle\": \"sync\", "
                     "\"commit\": "
                     "\"\"}}, ";
        }
        return WriteScenario(
            "{\"protocol\": {\"level\": 40}, \"strict\": false, \"steps\": [{\"expect\": "
            "\"user-sync\", \"reply\": [" +
            sends + "\"release\"]}]}");
    }

    // The sync in a child process; killed after killAfterMs (or never, for -1).
    void SyncInChild(const std::string& ws, int killAfterMs)
    {
        StartServer({"--scenario", Scenario(ws)});
        std::string address = Address();
        // The server is started before the fork so that the child inherits its address and the
        // parent keeps its pid.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            QuietUser ui;
            ClientApi api(&ui);
            PointAtWorkspace(api, address, dir + "/tickets", ws);
            Error e;
            api.Init(e);
            api.Run("sync");
            Error closing;
            api.Close(closing);
            // Leaves without returning into the test, which would otherwise go on in the child and
            // run TearDown there, removing the shared directory.
            _exit(0);
        }
        if (killAfterMs >= 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
            kill(child, SIGKILL);
        }
        int status;
        // The child must be gone before the caller scans the workspace, or files could still
        // change.
        waitpid(child, &status, 0);
        // The server may still be waiting for its lost client, so it is told to stop before Finish
        // waits for it.
        kill(pid, SIGTERM);
        Finish();
    }
};
} // namespace

TEST_F(SyncKillTest, KilledSyncLeavesWholeFilesAndNextSyncSweeps)
{
    std::string ws = dir + "/ws";
    fs::create_directories(ws);
    // The fixed seed repeats the same delays in every run, though where a kill lands still depends
    // on timing.
    std::mt19937 random(1234);
    bool sawStray = false;
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        // The delay lies between 150 and 549 milliseconds.
        SyncInChild(ws, 150 + int(random() % 400));
        for (auto& e : fs::recursive_directory_iterator(ws))
        {
            if (!e.is_regular_file()) continue;
            std::string name = e.path().filename().string();
            if (name.rfind(".tmp") == name.size() - 4)
            {
                sawStray = true;
                continue;
            }
            int i = std::stoi(name.substr(1));
            EXPECT_EQ(fs::file_size(e.path()), DataOf(i).size()) << e.path();
        }
    }
    // Runs to the end in the same workspace, over whatever the killed rounds left there.
    SyncInChild(ws, -1);
    size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(ws))
        if (e.is_regular_file())
        {
            ++files;
            EXPECT_EQ(e.path().filename().string()[0], 'f') << e.path() << " survived the sync";
        }
    EXPECT_EQ(files, size_t(kFiles));
    if (!sawStray) GTEST_LOG_(INFO) << "no kill landed inside a transfer";
}
