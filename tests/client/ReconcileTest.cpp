// The reconcile services against the scripted server: parallel
// transfers start only the program the user named, a few at a time, with
// the password in their environment alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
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
    StartServer({"--scenario", std::string(QUORL_TEST_DATA) + "/receive-files.json",
                 "--connections", "7"});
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
