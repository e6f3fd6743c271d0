// The message, prompt and account services against the scripted server:
// the console client's output, prompt answers with their digests, login
// tickets and the Crypto answer drawn from a ticket file, and the
// exchanges that only echo or report.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include "ClientApi.h"
#include "ClientUser.h"
#include "Mangler.h"
#include "Md5Hash.h"
#include "ServerFixture.h"
#include "TicketFile.h"

namespace
{
// Gives the digest as hex text. Where calls are nested in the tests, the outer one hashes that hex
// text and not the raw digest bytes.
std::string Md5(const std::string& text)
{
    Md5Hash md5;
    md5.Update(text.data(), text.size());
    StrBuf hex;
    md5.FinalHex(hex);
    return hex.Text();
}

// A user that answers prompts from a list and keeps what it is told.
struct ScriptedUser : ClientUser
{
    // Writes each call into one shared string, so that a test can compare the order of the calls
    // and the life of the handle in a single step.
    struct Recorder : ClientProgress
    {
        explicit Recorder(std::string& log) : log(log) {}
        // Logged as well, so that a test sees that the handle was deleted and after which call.
        ~Recorder() override { log += "deleted "; }
        void Description(const StrPtr& t, int units) override
        {
            log += "desc:" + std::string(t.Text()) + "/" + std::to_string(units) + " ";
        }
        void Total(long t) override { log += "total:" + std::to_string(t) + " "; }
        int Update(long p) override
        {
            log += "update:" + std::to_string(p) + " ";
            return 0;
        }
        void Done(int how) override { log += "done:" + std::to_string(how) + " "; }
        // Refers to the progress string of the ScriptedUser that made it, so a Recorder must not
        // outlive that user.
        std::string& log;
    };

    void Prompt(const StrPtr& prompt, StrBuf& reply, int noEcho, Error*) override
    {
        asked.push_back({prompt.Text(), noEcho});
        // Once the list is used up the reply is empty, so a prompt too many shows in asked instead
        // of reading past the end.
        reply.Set(next < replies.size() ? replies[next++].c_str() : "");
    }
    void OutputInfo(char level, const char* text) override
    {
        infos += std::string(1, level) + text + "\n";
    }
    void OutputError(const char* text) override { errors += text; }
    ClientProgress* NewProgress(int type) override
    {
        progress += "new" + std::to_string(type) + " ";
        // Nothing in this class deletes the handle; that is left to the caller, and the progress
        // test checks that it happens.
        return new Recorder(progress);
    }

    std::vector<std::string> replies;
    size_t next = 0;
    std::vector<std::pair<std::string, int>> asked;
    std::string infos, errors, progress;
};

// Runs commands through a ClientApi in the test's own process. Expected answers are mostly written
// into the server's scenario, so a wrong one shows in the result of Finish, while Var and FramesOf
// serve the checks made on the recorded frames.
class ServicesTest : public ServerFixture
{
protected:
    // Takes a port chosen beforehand: digest answers include the server's address, so the scenario
    // can only be written once the port is known.
    void StartAt(int fixed, const std::string& scenario)
    {
        StartServer({"--port", std::to_string(fixed), "--scenario", WriteScenario(scenario)});
        ASSERT_EQ(port, fixed);
    }

    // One command on a connection of its own; Close's result.
    int RunCommand(ScriptedUser& ui, const char* command)
    {
        // A new ClientApi for each command, so a ticket can pass from one command to the next
        // through the ticket file.
        ClientApi api(&ui);
        api.SetPort(Address().c_str());
        api.SetUser("alice");
        api.SetClient("ws");
        api.SetCharset("none");
        // Kept in the test's directory, so the tickets of the user who runs the tests are neither
        // read nor changed.
        api.SetTicketFile((dir + "/tickets").c_str());
        api.IgnorePasswdSetting();
        Error e;
        api.Init(e);
        EXPECT_FALSE(e.Test());
        api.Run(command);
        Error closing;
        return api.Close(closing);
    }

    std::string Var(const Frame& f, const std::string& name) const
    {
        for (const auto& [n, v] : f.vars)
            if (n == name) return v;
        // Lets a test tell a variable that was not sent from one that was sent empty.
        return "<absent>";
    }

    std::vector<const Frame*> FramesOf(const std::string& func) const
    {
        std::vector<const Frame*> out;
        for (const Frame& f : frames)
            if (f.func == func) out.push_back(&f);
        return out;
    }
};

// Quotes a text for use in a scenario. Only '"' and '\' are escaped, so the text must hold no
// control characters.
std::string Json(const std::string& s)
{
    std::string out = "\"";
    for (char c : s)
        out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}
} // namespace

// The console client prints the server's lines as a terminal user sees
// them: levels as leading dots, tagged records one variable a line, a
// warning on standard error that does not fail the command.
TEST_F(ServicesTest, ConsoleClientPrintsInfo)
{
    StartServer({"--scenario", std::string(QUORL_TEST_DATA) + "/info.json"});
    std::string out = dir + "/out", err = dir + "/err";
    platform::SpawnIo io;
    // Files and not pipes: the child cannot block on a full pipe while the test sits in
    // WaitProcess.
    io.out = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    io.err = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t child = -1;
    ASSERT_EQ(platform::SpawnProcess(
                  {QUORL_CONSOLE, "-p", Address(), "-u", "alice", "-c", "ws", "info"}, io, child),
              0);
    close(io.out);
    close(io.err);
    EXPECT_EQ(platform::WaitProcess(child), 0);
    EXPECT_EQ(Finish(), 0);
    std::ifstream o(out), r(err);
    std::stringstream so, sr;
    so << o.rdbuf();
    sr << r.rdbuf();
    // Both streams are compared whole, so an extra line, or the warning on the wrong stream, fails
    // the test.
    EXPECT_EQ(so.str(), "User name: alice\n"
                        "Server address: 127.0.0.1:1666\n"
                        "... Server version: Tessaryn/TEST\n"
                        "... clientName ws\n"
                        "... ... otherLock bob\n"
                        "\n");
    EXPECT_EQ(sr.str(), "just a note\n");
}

// What each kind of prompt is answered with. Every row runs on one
// connection, so that the prompt memories carry from row to row.
TEST_F(ServicesTest, PromptAnswerRules)
{
    const int fixed = FreePort();
    const std::string peer = "127.0.0.1:" + std::to_string(fixed);
    const std::string P = Md5("s3cret");
    // Sixteen characters. The truncated row replies with these and "XYZ", so a client that did not
    // cut there would send another digest.
    const std::string cut = "0123456789abcdef";
    // Memory 1 holds the last digest prompt's password digest.
    StrBuf key, scrambled;
    {
        Md5Hash md5;
        // The key material is the row's "mangle" value, its user and the digest left by the
        // truncated row. Moving or changing that row changes the key the last row needs.
        std::string material = "m1alice" + Md5(cut);
        md5.Update(material.data(), material.size());
        md5.FinalHex(key);
        Mangler mangler;
        Error e;
        mangler.ScrambleText(StrPtr("s3cret"), key, scrambled, &e);
    }
    // One prompt and its outcome: noEcho is what the user's Prompt must be passed, sent is the
    // data the server must get. The digest and mangle rows expect 1 without a "noecho" variable,
    // while a prompt that merely names a password expects 0 and is hashed all the same.
    struct Row
    {
        const char* label;
        std::string vars; // beside func, data and confirm
        std::string prompt;
        std::string reply; // empty: the user is not asked
        int noEcho;
        std::string sent;
    } rows[] = {
        {"no echo", "\"noecho\": \"\"", "Enter password: ", "s3cret", 1, P},
        {"text names a password", "", "Enter PassWord: ", "s3cret", 0, P},
        {"plain question", "", "Describe it: ", "plain words", 0, "plain words"},
        {"digest, asked without echo", "\"digest\": \"\"", "Secret: ", "s3cret", 1, Md5(P + peer)},
        {"salted digest", "\"digest\": \"abc\"", "Secret: ", "s3cret", 1,
         Md5(Md5(P + "abc") + peer)},
        {"truncated digest", "\"digest\": \"\", \"truncate\": \"\"", "Secret: ", cut + "XYZ", 1,
         Md5(Md5(cut) + peer)},
        {"no prompt repeats the last reply", "\"noprompt\": \"\", \"noecho\": \"\"", "Again: ", "",
         0, Md5(cut + "XYZ")},
        {"mangled", "\"mangle\": \"m1\", \"user\": \"alice\"", "Token: ", "s3cret", 1,
         scrambled.Text()},
    };

    std::string steps;
    auto prompt = [](const Row& r)
    {
        // The row's vars are pasted in as finished JSON members, so they have to be valid JSON as
        // they stand. The answer comes back under the name in "confirm".
        std::string m = "{\"send\": {\"func\": \"client-Prompt\", \"data\": " + Json(r.prompt) +
                        ", \"confirm\": \"srv-pw\"";
        if (!r.vars.empty()) m += ", " + r.vars;
        return m + "}}";
    };
    // The steps form a chain: user-login is answered with prompt 0, the answer to row i with
    // prompt i + 1, and the last answer with "release". Eight rows give nine steps.
    steps += "{\"expect\": \"user-login\", \"reply\": [" + prompt(rows[0]) + "]}";
    const int n = int(sizeof rows / sizeof rows[0]);
    for (int i = 0; i < n; ++i)
        steps += ", {\"expect\": \"srv-pw\", \"vars\": {\"data\": " + Json(rows[i].sent) +
                 "}, \"reply\": [" + (i + 1 < n ? prompt(rows[i + 1]) : "\"release\"") + "]}";
    StartAt(fixed, "{\"protocol\": {\"level\": 40}, \"steps\": [" + steps + "]}");

    ScriptedUser ui;
    // Only rows that ask put a reply on the list, which keeps it in step with the calls of Prompt:
    // seven replies for eight rows.
    for (const Row& r : rows)
        if (!r.reply.empty()) ui.replies.push_back(r.reply);
    RunCommand(ui, "login");
    EXPECT_EQ(Finish(), 0) << "a reply differed from the rules";

    size_t asked = 0;
    for (const Row& r : rows)
    {
        if (r.reply.empty()) continue;
        ASSERT_LT(asked, ui.asked.size()) << r.label;
        EXPECT_EQ(ui.asked[asked].first, r.prompt) << r.label;
        EXPECT_EQ(ui.asked[asked].second, r.noEcho) << r.label;
        ++asked;
    }
    // Catches a prompt beyond those expected, such as one for the "noprompt" row.
    EXPECT_EQ(asked, ui.asked.size());
    // A digest answer says which address it was bound to.
    std::vector<const Frame*> answers = FramesOf("srv-pw");
    ASSERT_EQ(answers.size(), size_t(n));
    // Answer 3 belongs to the first digest row and answer 0 to a password sent without a digest
    // request.
    EXPECT_EQ(Var(*answers[3], "daddr"), peer);
    EXPECT_EQ(Var(*answers[0], "daddr"), "<absent>");
}

// Login: the password is sent as its digest, the ticket goes into the
// ticket file under the connection's own address; the next connection
// answers the server's challenge from it. A server naming another
// address neither plants a ticket there nor reads one from there.
TEST_F(ServicesTest, LoginTicketAnswersCrypto)
{
    const int fixed = FreePort();
    const std::string peer = "127.0.0.1:" + std::to_string(fixed);
    const std::string ticket = "0123456789ABCDEF0123456789ABCDEF";
    const std::string other = "FEDCBA9876543210FEDCBA9876543210";
    {
        StrBuf path;
        path.Set((dir + "/tickets").c_str());
        TicketFile planted(&path);
        Error e;
        // Stored before the login under a name that the last challenge will use. A client that
        // went by that name would answer with this ticket and give a different token.
        planted.Store(StrPtr("other.example:1666"), StrPtr("alice"), StrPtr(other.c_str()), 0, &e);
        ASSERT_FALSE(e.Test());
    }
    auto crypto = [&](const std::string& token, const std::string& address)
    {
        return "{\"send\": {\"func\": \"client-Crypto\", \"token\": \"" + token +
               "\", \"confirm\": \"srv-tok\", \"serverAddress\": \"" + address + "\"}}";
    };
    // Of the two client-SetPassword requests, the one naming evil.example must leave no ticket and
    // the one naming peer must be stored. The two later connections get one challenge each, and
    // both tokens are expected as Md5(Md5(challenge + ticket) + peer), even where the challenge
    // names other.example.
    std::string scenario =
        "{\"protocol\": {\"level\": 40}, \"steps\": ["
        "{\"expect\": \"user-login\", \"reply\": [{\"send\": {\"func\": \"client-Prompt\", "
        "\"data\": \"Enter password: \", \"noecho\": \"\", \"confirm\": \"srv-pw\"}}]},"
        "{\"expect\": \"srv-pw\", \"vars\": {\"data\": \"" +
        Md5("s3cret") +
        "\"}, \"reply\": ["
        "{\"send\": {\"func\": \"client-SetPassword\", \"data\": "
        "\"EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE\", "
        "\"data2\": \"login\", \"user\": \"alice\", \"serverAddress\": \"evil.example:1666\"}},"
        "{\"send\": {\"func\": \"client-SetPassword\", \"data\": \"" +
        ticket +
        "\", "
        "\"data2\": \"login\", \"user\": \"alice\", \"serverAddress\": \"" +
        peer +
        "\"}},"
        "\"release\"]},"
        "{\"expect\": \"user-info\", \"reply\": [" +
        crypto("T0K3N", peer) +
        "]},"
        "{\"expect\": \"srv-tok\", \"vars\": {\"token\": \"" +
        Md5(Md5("T0K3N" + ticket) + peer) + "\", \"daddr\": \"" + peer +
        "\"}, \"reply\": [\"release\"]},"
        "{\"expect\": \"user-info\", \"reply\": [" +
        crypto("SECOND", "other.example:1666") +
        "]},"
        "{\"expect\": \"srv-tok\", \"vars\": {\"token\": \"" +
        Md5(Md5("SECOND" + ticket) + peer) + "\"}, \"reply\": [\"release\"]}]}";
    StartAt(fixed, scenario);

    ScriptedUser login;
    login.replies = {"s3cret"};
    EXPECT_EQ(RunCommand(login, "login"), 0);
    // These users have no reply to give, so the answers to the challenges have to come from the
    // stored ticket.
    ScriptedUser first, second;
    EXPECT_EQ(RunCommand(first, "info"), 0);
    EXPECT_EQ(RunCommand(second, "info"), 0);
    EXPECT_EQ(Finish(), 0) << "an answer differed";

    StrBuf path;
    path.Set((dir + "/tickets").c_str());
    // Each lookup below uses a TicketFile of its own, so none can draw on what an earlier one has
    // loaded.
    TicketFile tickets(&path);
    const char* stored = tickets.TicketFor(StrPtr(peer.c_str()), StrPtr("alice"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored), ticket);
    TicketFile again(&path);
    EXPECT_EQ(again.TicketFor(StrPtr("evil.example:1666"), StrPtr("alice")), nullptr);
    TicketFile untouched(&path);
    // The ticket stored at the start must come through the login and both challenges unchanged.
    const char* kept = untouched.TicketFor(StrPtr("other.example:1666"), StrPtr("alice"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(kept), other);
}

// Pings are echoed with a bounded padding, progress handles live from
// their first request to "done", and an error line without "warning"
// fails the command.
TEST_F(ServicesTest, PingProgressAndErrorCount)
{
    StartServer(
        {"--scenario",
         WriteScenario(
             "{\"protocol\": {\"level\": 40}, \"steps\": ["
             "{\"expect\": \"user-sync\", \"reply\": [{\"send\": {\"func\": \"client-Ping\", "
             "\"fileSize\": \"5000000\", \"value\": \"v\", \"blockCount\": \"2\", \"token\": "
             "\"t\", "
             "\"tag\": \"x\", \"time\": \"9\"}}]},"
             "{\"expect\": \"dm-Ping\", \"vars\": {\"value\": \"v\", \"tag\": \"x\", \"time\": "
             "\"9\"}, \"reply\": ["
             "{\"send\": {\"func\": \"client-Progress\", \"handle\": \"p1\", \"type\": \"1\", "
             "\"desc\": \"Sending\", \"units\": \"3\", \"total\": \"100\"}},"
             "{\"send\": {\"func\": \"client-Progress\", \"handle\": \"p1\", \"update\": \"50\"}},"
             "{\"send\": {\"func\": \"client-Progress\", \"handle\": \"p1\", \"done\": \"0\"}},"
             "{\"send\": {\"func\": \"client-OutputError\", \"data\": \"failed here\\n\"}},"
             "\"release\"]}]}")});
    ScriptedUser ui;
    // RunCommand returns what Close returns, here 1 for the single client-OutputError line.
    EXPECT_EQ(RunCommand(ui, "sync"), 1) << "an error line fails the command";
    EXPECT_EQ(Finish(), 0);
    std::vector<const Frame*> pings = FramesOf("dm-Ping");
    ASSERT_EQ(pings.size(), 1u);
    // The request asks for a fileSize of 5000000, but the padding stops at 1000000 characters.
    EXPECT_EQ(Var(*pings[0], "desc"), std::string(1000000, 'b'));
    EXPECT_EQ(Var(*pings[0], "confirm"), "<absent>");
    // Three requests with handle "p1" make a single "new", and "deleted" comes last. The request's
    // "done" of 0 reaches Done as 1.
    EXPECT_EQ(ui.progress, "new1 desc:Sending/3 total:100 update:50 done:1 deleted ");
    EXPECT_EQ(ui.errors, "failed here\n");
}

// The server's values go into the user's single sign-on command one
// argument each: blanks, quotes and shell characters stay inside it.
TEST_F(ServicesTest, SsoValuesStayWholeArguments)
{
    // The blank in the script's name means the command has to quote it, so the quoting in the
    // setting itself is tested too.
    std::string script = dir + "/sso tool";
    // The script prints the number of its arguments and then each one, with '|' after every item.
    // The unnamed stream is closed at the end of the statement; a script still open for writing
    // could fail to start.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\"\n";
    chmod(script.c_str(), 0755);
    // If the value were split at its blanks, the argument count would change; if a shell ran the
    // part after ';', the file pwned would appear.
    const std::string hostile = "a b\" ;touch " + dir + "/pwned";
    StartServer(
        {"--scenario",
         WriteScenario(
             "{\"protocol\": {\"level\": 40}, \"steps\": ["
             "{\"expect\": \"user-login\", \"reply\": [{\"send\": {\"func\": \"client-SSO\", "
             "\"confirm\": \"srv-sso\", \"ssoArgs\": " +
             Json(hostile) +
             "}}]},"
             "{\"expect\": \"srv-sso\", \"vars\": {\"status\": \"pass\"}, \"reply\": "
             "[\"release\"]}]}")});
    // Set in this process, because the client runs here and not in a child. It is unset after the
    // command so that later tests do not see it.
    setenv("QXLOGINSSO", ("\"" + script + "\" -u %ssoArgs% %QXPORT% %unknown%").c_str(), 1);
    ScriptedUser ui;
    RunCommand(ui, "login");
    unsetenv("QXLOGINSSO");
    EXPECT_EQ(Finish(), 0);
    std::vector<const Frame*> answers = FramesOf("srv-sso");
    ASSERT_EQ(answers.size(), 1u);
    // Four arguments: "-u", the whole value of ssoArgs, the address for %QXPORT%, and %unknown%
    // left as written because nothing supplies it.
    EXPECT_EQ(Var(*answers[0], "sso"), "4|-u|" + hostile + "|" + Address() + "|%unknown%|");
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
}
