// The trace at the highest net and rpc levels over a login, a ticket
// login and a password change: neither password, nor the digest that
// stands for it, nor the ticket shows anywhere in it.
#include <gtest/gtest.h>

#include <deque>

#include "ClientApi.h"
#include "ClientUser.h"
#include "Md5Hash.h"
#include "QxDebugConfig.h"
#include "RpcTransport.h"
#include "ServerFixture.h"
#include "Tunables.h"
#include "WorkspaceClient.h"

namespace
{
// Answers prompts from a prepared queue and keeps errors apart from other output, so a run can be
// checked for both.
struct AnsweringUser : ClientUser
{
    void Prompt(const StrPtr&, StrBuf& reply, int, Error*) override
    {
        // The reply is set before the answer is popped, since the text belongs to the front
        // element. With no answers left, the reply is empty and the test does not hang waiting for
        // input.
        reply.Set(answers.empty() ? "" : answers.front().c_str());
        if (!answers.empty()) answers.pop_front();
    }
    void OutputError(const char* text) override { errors += text; }
    void OutputInfo(char, const char* text) override { infos += text; }
    std::deque<std::string> answers;
    std::string errors, infos;
};

// Gives the digest in the letter case asked for, whichever case FinalHex uses. The trace is
// searched by exact text, so both forms have to be looked for.
std::string Md5(const std::string& text, bool upper)
{
    Md5Hash md5;
    md5.Update(text.data(), text.size());
    StrBuf hex;
    md5.FinalHex(hex);
    std::string s = hex.Text();
    for (char& c : s)
        c = char(upper ? toupper(c) : tolower(c));
    return s;
}

class NetTraceSecretsTest : public ServerFixture
{
};
} // namespace

TEST_F(NetTraceSecretsTest, NoSecretAtAnyLevel)
{
    const std::string password = "Hunter2Secret", next = "N3wSecretWord";
    std::string depot = dir + "/depot.json";
    std::ofstream(depot) << "{\"users\": [{\"name\": \"alice\", \"password\": \"" << password
                         << "\"}]}";
    // Three connections, one for each of the commands run below.
    StartServer({"--depot", depot, "--connections", "3"});

    std::string trace;
    QxDebugConfig config;
    config.SetHook(
        [](void* d, StrBuf* line) { static_cast<std::string*>(d)->append(line->Text()); }, &trace);
    config.Install();
    // The levels are raised before the first command so that the login itself is traced.
    Tunables::Set(DT_NET, 9);
    Tunables::Set(DT_RPC, 9);
    std::string ticketFile = dir + "/tickets";
    // Each command gets a new client and a new connection, so only the ticket file carries the
    // login from one to the next. Errors are checked in every run, because a failed command might
    // never have sent its secret.
    auto run = [&](const char* command, std::deque<std::string> answers)
    {
        AnsweringUser ui;
        ui.answers = answers;
        ClientApi api(&ui);
        PointAtWorkspace(api, Address(), ticketFile, dir);
        Error e;
        api.Init(e);
        EXPECT_FALSE(e.Test()) << command;
        api.Run(command);
        Error closing;
        api.Close(closing);
        EXPECT_EQ(ui.errors, "") << command;
        return ui.infos;
    };
    EXPECT_NE(run("login", {password}).find("logged in"), std::string::npos);
    std::ifstream in(ticketFile);
    std::string stored((std::istreambuf_iterator<char>(in)), {});
    // The ticket is the 32 characters after the last colon, which skips the colon in the port and
    // leaves out the line end. A shorter or empty file fails the size check below instead of
    // giving a weak search text.
    std::string ticket = stored.substr(stored.rfind(':') + 1, 32);
    ASSERT_EQ(ticket.size(), 32u) << stored;
    run("depots", {}); // answered by the ticket
    // Three prompts are answered: the old password, then the new one twice.
    EXPECT_NE(run("passwd", {password, next, next}).find("Password updated"), std::string::npos);
    Tunables::Set(DT_NET, 0);
    Tunables::Set(DT_RPC, 0);
    EXPECT_EQ(Finish(), 0);

    // Without dumps in the trace, the searches below would pass for nothing.
    ASSERT_NE(trace.find("NetBuffer snd"), std::string::npos) << "the byte dumps were on";
    for (const std::string& secret : {password, next, Md5(password, true), Md5(password, false),
                                      Md5(next, true), Md5(next, false), ticket})
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret << " in the trace";
}

// The masking itself, on message pieces as the byte dumps see them.
TEST(NetTraceMaskTest, MasksSecretValuesOnly)
{
    // Encodes one variable: name, NUL, four length bytes with the lowest first, value, NUL. A 300
    // byte value has the length bytes 2C 01 00 00.
    auto var = [](const std::string& name, const std::string& value)
    {
        std::string v = name + '\0';
        unsigned n = unsigned(value.size());
        for (int i = 0; i < 4; ++i)
            v += char((n >> (8 * i)) & 0xFF);
        return v + value + '\0';
    };
    // kept must survive the masking and hidden must be absent afterwards. A data value is masked
    // when its function is client-SetPassword or when maskData is set, but not for
    // client-WriteFile. The last row keeps 8 bytes: the name, its NUL and two of the four length
    // bytes.
    struct Row
    {
        std::string bytes;
        bool maskData;
        std::string kept, hidden;
    } rows[] = {
        {var("token", "SECRET1") + var("user", "alice"), false, "alice", "SECRET1"},
        {var("data", "TICKET42") + var("func", "client-SetPassword"), false, "client-SetPassword",
         "TICKET42"},
        {var("data", "filecontent") + var("func", "client-WriteFile"), false, "filecontent",
         "SECRETX"},
        {var("data", "PASSWORDDIGEST") + var("func", "srv-pw"), true, "srv-pw", "PASSWORDDIGEST"},
        {var("ticket", "T") + var("password", std::string(300, 'p')), false, "ticket", "ppp"},
        {std::string("xtoken") + '\0' + "abc", false, "xtoken", "\x01"}, // not a variable start
        {var("token", "CUT").substr(0, 8), false, "token", "CUT"},       // a piece cut in the value
    };
    for (const Row& r : rows)
    {
        std::string shown = r.bytes;
        RpcTransport::MaskSecrets(shown, r.maskData);
        // Masking overwrites in place, so the sizes and positions shown in a dump stay true.
        EXPECT_EQ(shown.size(), r.bytes.size());
        EXPECT_NE(shown.find(r.kept), std::string::npos) << r.kept;
        EXPECT_EQ(shown.find(r.hidden), std::string::npos) << r.hidden;
    }
}
