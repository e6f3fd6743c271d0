// The client connection against the scripted server: the exact frames
// it sends, flow control, the ends of a command and its failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CharSetApi.h"
#include "Client.h"
#include "ClientUser.h"
#include "Error.h"
#include "ServerFixture.h"

namespace
{
// Keeps what the connection hands the user.
class RecordingUser : public ClientUser
{
public:
    void HandleError(Error* e) override { errors.push_back(Text(*e)); }
    void Message(Error* e) override { messages.push_back(Text(*e)); }
    void OnFinished() override { ++finished; }

    // Returns a std::string copied from b, so the text outlives the local buffer.
    static std::string Text(const Error& e)
    {
        StrBuf b;
        e.Format(b);
        return b.Text();
    }

    std::vector<std::string> errors, messages;
    int finished = 0;
};

// A request that needs a variable, served from a table of the test's.
void NeedsConfirm(Rpc& rpc, Error& e)
{
    // Asking for the variable is all the handler does. The test sends a request without "confirm",
    // so Need puts its error into e.
    rpc.Need("confirm", &e);
}
// The null row ends the table; AddTable is called without a count.
const RpcFunctionEntry testTable[] = {{"client-Needy", NeedsConfirm}, {nullptr, nullptr}};

using Vars = std::vector<std::pair<std::string, std::string>>;

// Makes recorded frames comparable as whole lists, order included: Configure fixes what the client
// would otherwise take from its surroundings, Stable masks the values that still vary, and
// StandardVars gives the variables expected at the end of a command's frame.
class ClientRpcTest : public ServerFixture
{
protected:
    // A client with every value the standard variables read set.
    void Configure(Client& c)
    {
        // The tests call Configure before Init, because the port has to be known when the
        // connection is opened.
        c.SetPort(Address().c_str());
        c.SetClient("ws");
        c.SetUser("bob");
        c.SetHost("box");
        c.SetCwdNoReload("/home/bob/ws");
        c.SetCharset("none");
    }

    // The names and values of a frame without the values that depend on
    // the host: "sndbuf" and "rcvbuf" are checked for digits.
    static Vars Stable(const Frame& f)
    {
        Vars out;
        for (const auto& [n, v] : f.vars)
            if (n == "sndbuf" || n == "rcvbuf")
            {
                // An empty value would pass the digit check on the next line, so it is ruled out
                // here.
                EXPECT_FALSE(v.empty());
                EXPECT_EQ(v.find_first_not_of("0123456789"), std::string::npos) << n << "=" << v;
                out.emplace_back(n, "N");
            }
            else
                out.emplace_back(n, v);
        return out;
    }

    static Vars StandardVars(const std::string& func)
    {
        // The order of this list matters, since the tests compare it with a frame position by
        // position.
        Vars v = {{"client", "ws"},
                  {"cwd", "/home/bob/ws"},
                  {"host", "box"},
                  {"os", "UNIX"},
                  {"user", "bob"}};
        // Expected only when the code page maps to a positive id, so the list follows the
        // environment the test runs in.
        if (int id = CharSetApi::FromCodePage(); id > 0)
            v.emplace_back("charset", std::to_string(id));
        v.emplace_back("clientCase", "0");
        v.emplace_back("func", func);
        return v;
    }

    std::vector<const Frame*> Named(const std::string& func) const
    {
        // The pointers lead into frames, so the result is good only until frames is cleared or
        // refilled. The tests call this after Finish.
        std::vector<const Frame*> out;
        for (const Frame& f : frames)
            if (f.func == func) out.push_back(&f);
        return out;
    }
};
} // namespace

TEST_F(ClientRpcTest, FirstMessagesThenLaterCallsWithoutOnceOnlyVariables)
{
    StartServer({"--scenario", WriteScenario(R"({"steps": [
        {"expect": "user-info", "reply": ["release"]},
        {"expect": "user-info", "reply": ["release2"]},
        {"expect": "release2", "reply": ["close"]}]})")});
    Client c;
    Configure(c);
    // Set before Init, because it belongs to the protocol message: the first frame must carry it
    // between "client" and "host".
    c.SetProtocol("tag", "yes");
    Error e;
    c.Init(e);
    ASSERT_FALSE(e.Test()) << RecordingUser::Text(e);
    c.SetProg("qtest");
    // "version" and the argument given to SetArgv are expected in the first user-info only, while
    // "prog" must be in both.
    c.Put("version", "1.2");
    RecordingUser ui;
    const char* args[] = {"-s"};
    c.SetArgv(1, args);
    c.Run("info", &ui);
    c.Run("info", &ui);
    EXPECT_EQ(ui.finished, 2);
    EXPECT_EQ(c.Close(e), 0) << RecordingUser::Text(e);
    EXPECT_EQ(Finish(), 0);

    // One protocol frame, two user-info and the closing release2 make four. ASSERT stops the test
    // here, before the frames are read by index.
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0].func, "protocol");
    EXPECT_EQ(Stable(frames[0]), (Vars{{"cmpfile", ""},
                                       {"client", "78"},
                                       {"tag", "yes"},
                                       {"host", "box"},
                                       {"port", Address()},
                                       {"sndbuf", "N"},
                                       {"rcvbuf", "N"},
                                       {"func", "protocol"}}));
    EXPECT_EQ(Named("protocol").size(), 1u) << "one protocol message per connection";

    // An argument travels as a variable with an empty name, here between "version" and "prog".
    Vars first = {{"version", "1.2"}, {"", "-s"}, {"prog", "qtest"}};
    for (auto& v : StandardVars("user-info"))
        first.push_back(v);
    EXPECT_EQ(frames[1].vars, first);

    Vars later = {{"prog", "qtest"}};
    for (auto& v : StandardVars("user-info"))
        later.push_back(v);
    EXPECT_EQ(frames[2].vars, later);

    // The close: exactly {func=release2}.
    EXPECT_EQ(frames.back().rawHex, "1212000000"
                                    "66756e63000800000072656c656173653200");
}

TEST_F(ClientRpcTest, Flush1IsAnsweredWithTheSameVariables)
{
    StartServer({"--scenario", WriteScenario(R"({"steps": [
        {"expect": "user-info", "reply": [
            {"flush1": {"himark": "2000", "fseq": "345", "rseq": "2"}, "wait": true},
            {"flush1": {"fseq": "60"}, "wait": true},
            "release"]}]})")});
    Client c;
    Configure(c);
    Error e;
    c.Init(e);
    RecordingUser ui;
    c.Run("info", &ui);
    EXPECT_EQ(c.Close(e), 0) << RecordingUser::Text(e);
    EXPECT_EQ(Finish(), 0);

    auto answers = Named("flush2");
    ASSERT_EQ(answers.size(), 2u);
    Vars got = answers[0]->vars;
    // Only the set of variables counts for this answer, so it is sorted by name before the
    // comparison.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Vars{{"fseq", "345"}, {"func", "flush2"}, {"himark", "2000"}, {"rseq", "2"}}));
    // The second flush1 had no "himark" or "rseq", so the answer must not carry them over from the
    // first.
    EXPECT_EQ(answers[1]->vars, (Vars{{"fseq", "60"}, {"func", "flush2"}}));
    EXPECT_TRUE(Named("flush1").empty()) << "the client never asks for flow control itself";
    EXPECT_EQ(c.BytesOutstanding(), 0);
}

// A request the client cannot serve ends the command with the fatal
// client error, and the connection carries nothing more: not the next
// command, not even "release2".
TEST_F(ClientRpcTest, FailedRequestsDropTheConnection)
{
    struct Case
    {
        const char* name;
        const char* reply;
        const char* first; // the oldest message the user sees
    };
    const Case cases[] = {
        {"unknown function", R"({"send": {"func": "client-Bogus"}})",
         "Internal function 'client-Bogus' unregistered!"},
        {"missing variable", R"({"send": {"func": "client-Needy", "handle": "h"}})",
         "Required parameter 'confirm' not set!"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // The counts below are for one round, so the frames of the round before must go.
        frames.clear();
        StartServer({"--scenario", WriteScenario(std::string(R"({"steps": [
            {"expect": "user-info", "reply": [)") +
                                                 k.reply + R"(, "release"]}]})")});
        Client c;
        // Added in both rounds. The table has no row for "client-Bogus", so that request still
        // fails as unknown.
        c.Service()->AddTable(testTable);
        Configure(c);
        Error e;
        c.Init(e);
        RecordingUser ui;
        c.Run("info", &ui);
        ASSERT_EQ(ui.errors.size(), 1u);
        // rfind with position 0 tests for a prefix: the fatal text has to come first, and the
        // cause may stand anywhere in the text.
        EXPECT_EQ(ui.errors[0].rfind("Fatal client error; disconnecting!", 0), 0u) << ui.errors[0];
        EXPECT_NE(ui.errors[0].find(k.first), std::string::npos) << ui.errors[0];
        EXPECT_TRUE(ui.messages.empty()) << "reported once";
        EXPECT_EQ(c.Dropped(), 1);
        EXPECT_EQ(c.GetFatals(), 1);

        // This Run must send nothing, which shows below as a single user-info frame for two calls.
        c.Run("info", &ui);
        EXPECT_EQ(c.Close(e), 1);
        EXPECT_EQ(Finish(), 0);
        EXPECT_EQ(Named("user-info").size(), 1u);
        EXPECT_TRUE(Named("release2").empty());
    }
}

TEST_F(ClientRpcTest, ServerGoneIsReportedAsDropped)
{
    StartServer({"--scenario", WriteScenario(R"({"steps": [
        {"expect": "user-info", "reply": ["drop"]}]})")});
    Client c;
    Configure(c);
    Error e;
    c.Init(e);
    RecordingUser ui;
    c.Run("info", &ui);
    // A lost server reaches the user through Message, unlike the fatal client error in the test
    // above, which comes through HandleError.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Partner exited unexpectedly.");
    // The command still counts as finished once, although no "release" came.
    EXPECT_EQ(ui.finished, 1);
    EXPECT_EQ(c.Dropped(), 1);
    EXPECT_EQ(c.Close(e), 1);
    // Close gives the same cause in its Error as the user was shown during the command.
    EXPECT_EQ(RecordingUser::Text(e), "Partner exited unexpectedly.");
    Finish();
    EXPECT_TRUE(Named("release2").empty());
}

TEST_F(ClientRpcTest, ServerPropertiesAndRefusedConnection)
{
    StartServer({"--level", "45", "--security", "2", "--nocase", "--unicode", "--scenario",
                 WriteScenario(R"({"steps": [{"expect": "user-info", "reply": ["release"]}]})")});
    Client c;
    Configure(c);
    Error e;
    c.Init(e);
    RecordingUser ui;
    EXPECT_EQ(c.GetProtocol("nocase"), nullptr) << "nothing known before the first answer";
    c.Run("info", &ui);
    // The value of --level is found under "server2", and the options without a value read as "1".
    EXPECT_STREQ(c.GetProtocol("server2"), "45");
    EXPECT_STREQ(c.GetProtocol("security"), "2");
    EXPECT_STREQ(c.GetProtocol("nocase"), "1");
    EXPECT_STREQ(c.GetProtocol("unicode"), "1");
    // A property the server did not name gives null, not an empty text.
    EXPECT_EQ(c.GetProtocol("other"), nullptr);
    c.Close(e);
    EXPECT_EQ(Finish(), 0);

    // Nobody listens there now.
    Client gone;
    // Address still names the port of the server that Finish has ended, so Init has to fail here.
    Configure(gone);
    Error refused;
    gone.Init(refused);
    StrBuf text;
    refused.Format(text);
    EXPECT_NE(std::string(text.Text()).find("Connect to server failed; check $QXPORT."),
              std::string::npos)
        << text.Text();
}
