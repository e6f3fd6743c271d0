// A hostile server that changes the file system between its file-service
// calls (the sequences of the test server's --hostile switch): nothing
// in the folder beside the workspace (nor the ticket) changes, and the
// user is shown an error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "ClientApi.h"
#include "ClientUser.h"
#include "ServerFixture.h"
#include "WorkspaceClient.h"
#include "WorkspaceGuard.h"

namespace
{
namespace fs = std::filesystem;

struct ErrorUser : ClientUser
{
    void OutputError(const char* text) override { errors += text; }
    void OutputInfo(char, const char*) override {}
    std::string errors;
};

// Kind, mode, time and content (or link target) of everything below a folder.
std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
    {
        struct stat st;
        lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtime) + " ";
        if (S_ISLNK(st.st_mode))
            what += fs::read_symlink(e.path()).string();
        else if (S_ISREG(st.st_mode))
        {
            std::ifstream in(e.path(), std::ios::binary);
            what += std::string(std::istreambuf_iterator<char>(in), {});
        }
        out[fs::relative(e.path(), root).string()] = what;
    }
    return out;
}

// The settings the client stores (a port's character set, found by the
// probe) go to a folder of this test's own: a port another test's server
// used before must not carry its stored answer into the probe row.
class HostileServerTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        {
            if (const char* was = getenv(name)) saved.emplace_back(name, was);
            setenv(name, (dir + "/settings").c_str(), 1);
        }
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CONFIG_DIRS");
        for (auto& [name, value] : saved)
            setenv(name.c_str(), value.c_str(), 1);
        ServerFixture::TearDown();
    }
    std::vector<std::pair<std::string, std::string>> saved;
};
} // namespace

TEST_F(HostileServerTest, NothingOutsideChangesAndTheUserIsTold)
{
    struct Row
    {
        const char* sequence;
        bool rootIsSlash;
        bool probe; // the sequence answers the silent discovery
        const char* error;
    } rows[] = {
        {"swap-folder", false, false, "is not inside permitted filesystem path"},
        {"swap-folder-commit", false, false, "is not inside permitted filesystem path"},
        {"swap-folder-between", false, false, "is not inside permitted filesystem path"},
        {"link-merge", false, false, "is not a regular file"},
        {"merge-in-temp", false, false, "is not inside permitted filesystem path"},
        {"ticket-folder-moved", false, false, "is not inside permitted filesystem path"},
        {"root-slash", true, false, "is the root of the file system"},
        {"discovery", false, true, "not run while the server is being probed"},
        {"fifo", false, false, "is not a regular file"},
    };
    // Both ways of opening folders: openat2 and the walk by hand.
    for (int walk = 0; walk < 2; ++walk)
        for (const Row& r : rows)
        {
            WorkspaceGuard::ForceComponentWalk(walk);
            SCOPED_TRACE(std::string(r.sequence) + (walk ? " (walk)" : ""));
            std::string ws = dir + "/ws", outside = dir + "/outside",
                        ticket = ws + "/secret/tickets";
            fs::remove_all(ws);
            fs::remove_all(outside);
            fs::create_directories(ws + "/secret");
            fs::create_directories(outside);
            std::ofstream(outside + "/f") << "precious\n";
            chmod((outside + "/f").c_str(), 0640);
            std::ofstream(ticket) << "127.0.0.1:1=alice:TICKET\n";
            struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
            utimes((outside + "/f").c_str(), old);
            utimes(ticket.c_str(), old);
            mkfifo((ws + "/fifo").c_str(), 0600);
            auto before = Snapshot(outside);
            auto ticketBefore = Snapshot(ws + "/secret");

            StartServer({"--hostile", std::string(r.sequence) + "=" + dir});
            ErrorUser ui;
            ClientApi api(&ui);
            PointAtWorkspace(api, Address(), ticket, r.rootIsSlash ? "/" : ws, !r.probe);
            Error e;
            api.Init(e);
            std::string shown = ui.errors;
            if (r.probe)
            {
                StrBuf text;
                e.Format(text);
                shown += text.Text();
            }
            else
            {
                EXPECT_FALSE(e.Test());
                api.Run("sync");
            }
            shown += ui.errors;
            Error closing;
            api.Close(closing);
            Finish();

            EXPECT_EQ(Snapshot(outside), before);
            if (fs::exists(ws + "/secret"))
                EXPECT_EQ(Snapshot(ws + "/secret"), ticketBefore);
            else
                ADD_FAILURE() << "the ticket's folder was moved away";
            EXPECT_NE(shown.find(r.error), std::string::npos) << shown;
            frames.clear();
            record.clear();
            WorkspaceGuard::ForceComponentWalk(0);
        }
}
