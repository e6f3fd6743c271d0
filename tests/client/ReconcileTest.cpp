// The reconcile services against the scripted server: known files
// compared with the workspace, new files found (plainly and in summary)
// without ignored files or anything behind a link out of the workspace,
// and parallel transfers that start only the program the user named, a
// few at a time, with the password in their environment alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "ClientApi.h"
#include "ClientConnection.h"
#include "ClientUser.h"
#include "ServerFixture.h"

namespace
{
struct RecordingUser : ClientUser
{
    void HandleError(Error* e) override { errors += ClientConnection::Text(*e) + "\n"; }
    std::string errors;
};

class ReconcileTest : public ServerFixture
{
protected:
    // One "transfer" command on a connection of its own; Close's result.
    int Transfer(RecordingUser& ui, const std::string& program)
    {
        ClientApi api(&ui);
        api.SetPort(Address().c_str());
        api.SetUser("alice");
        api.SetClient("ws");
        api.SetCharset("none");
        api.SetPassword("sekrit");
        api.GetClientObject()->SetParallelProgram(StrPtr(program.c_str()));
        Error e;
        api.Init(e);
        EXPECT_FALSE(e.Test()) << ClientConnection::Text(e);
        api.Run("transfer");
        Error closing;
        return api.Close(closing);
    }

    std::string Ran()
    {
        std::ifstream in(dir + "/ran.txt");
        std::stringstream s;
        s << in.rdbuf();
        std::filesystem::remove(dir + "/ran.txt");
        return s.str();
    }
};
} // namespace

TEST_F(ReconcileTest, ParallelReceiveStartsOnlyTheNamedProgram)
{
    std::string program = dir + "/transmit.sh";
    std::ofstream(program) << "#!/bin/sh\n"
                              "echo \"$* pw=$QXPASSWD\" >> \"$(dirname \"$0\")/ran.txt\"\n"
                              "case \"$*\" in *fail*) exit 3;; esac\n";
    chmod(program.c_str(), 0700);
    StartServer(
        {"--scenario", std::string(QUORL_TEST_DATA) + "/receive-files.json", "--connections", "7"});
    std::string who = "-p " + Address() + " -u alice -c ws ";

    // Two children, each with the values in order; nothing answered.
    RecordingUser ui;
    EXPECT_EQ(Transfer(ui, program), 0) << ui.errors;
    std::string line = who + "transmit -t tok1 -b 5 -r pw=sekrit\n";
    EXPECT_EQ(Ran(), line + line);

    // A failed child counts an error and sends the confirmation.
    RecordingUser failing;
    EXPECT_EQ(Transfer(failing, program), 1);
    EXPECT_EQ(Ran(), who + "-Zproxyload transmit -t fail pw=sekrit\n");

    struct Case
    {
        const char* what;
        std::string program, error;
    } refused[] = {
        {"too many", program,
         "Parallel file transfer refused: the server asked for 20 processes, at most 8 are "
         "allowed.\n"},
        {"bad number", program, "Parallel file transfer refused: 'scanSize' is not a number.\n"},
        {"peer 0", "", ""},
        {"no program", "transmit.sh",
         "Parallel file transfer refused: no transfer program is set by absolute path.\n"},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.what);
        RecordingUser u;
        EXPECT_EQ(Transfer(u, c.program), c.error.empty() ? 0 : 1);
        EXPECT_EQ(u.errors, c.error);
        EXPECT_EQ(Ran(), "") << "nothing started";
    }
    EXPECT_EQ(Finish(), 0);
    for (const Frame& f : frames)
        for (const auto& [name, value] : f.vars)
            EXPECT_EQ(value.find("sekrit"), std::string::npos) << f.func << " " << name;
}

// Three reconciles over one workspace: the known files' states, the new
// files (none ignored, none behind the link out), then the summary walk
// with and without skipCurrent.
TEST_F(ReconcileTest, FindsEditedMissingAndNewFiles)
{
    namespace fs = std::filesystem;
    std::string ws = dir + "/ws";
    fs::create_directories(ws + "/sub/a/b");
    fs::create_directories(ws + "/known");
    fs::create_directories(dir + "/outside/deep");
    auto write = [](const std::string& path, const std::string& text)
    { std::ofstream(path) << text; };
    write(ws + "/.qxignore", "*.log\n");
    write(ws + "/debug.log", "noise\n");
    write(ws + "/edited.txt", "new content\n");
    write(ws + "/same.txt", "same\n");
    write(ws + "/touched.txt", "changed, same time\n");
    write(ws + "/new.txt", "new\n");
    write(ws + "/sub/a/b/new.txt", "deep\n");
    write(ws + "/sub/a/b/skip.txt", "outside the view\n");
    write(ws + "/known/k.txt", "k\n");
    write(dir + "/outside/secret.txt", "secret\n");
    write(dir + "/outside/deep/secret2.txt", "secret\n");
    fs::create_directory_symlink("../outside", ws + "/out");
    struct stat st;
    ASSERT_EQ(stat((ws + "/touched.txt").c_str(), &st), 0);

    std::ifstream in(std::string(QUORL_TEST_DATA) + "/reconcile.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string scenario = std::regex_replace(text.str(), std::regex("@WS@"), ws);
    scenario = std::regex_replace(scenario, std::regex("@TIME@"), std::to_string(st.st_mtime));
    StartServer({"--scenario", WriteScenario(scenario)});

    RecordingUser ui;
    ClientApi api(&ui);
    api.SetPort(Address().c_str());
    api.SetUser("alice");
    api.SetClient("ws");
    api.SetCharset("none");
    api.SetWorkspaceRoot(ws.c_str());
    api.SetIgnoreFile(".qxignore");
    api.IgnorePasswdSetting();
    Error e;
    api.Init(e);
    ASSERT_FALSE(e.Test()) << ClientConnection::Text(e);
    for (int i = 0; i < 3; ++i)
        api.Run("reconcile");
    Error closing;
    EXPECT_EQ(api.Close(closing), 0) << ui.errors;
    EXPECT_EQ(Finish(), 0) << ui.errors;
    for (const Frame& f : frames)
        for (const auto& [name, value] : f.vars)
            EXPECT_EQ(value.find("outside"), std::string::npos) << f.func << " " << name;
}
