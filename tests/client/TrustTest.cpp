// The trust command against the test server in TLS mode: asking, adding,
// listing, a replacement key, a changed key, removal, option rules, and a
// plain connection that needs no trust; the trust file stays owner-only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "ClientApi.h"
#include "ClientConnection.h"
#include "ClientUser.h"
#include "ServerFixture.h"
#include "TicketFile.h"

namespace
{
// Stands in for the person at the terminal: a prompt gets the prepared answer, and what is shown
// is kept apart by kind, so a test can tell output from messages and see whether a question was
// asked.
struct TrustUser : ClientUser
{
    void Prompt(const StrPtr& prompt, StrBuf& reply, int, Error*) override
    {
        asked += prompt.Text();
        reply.Set(answer.c_str());
    }
    void OutputText(const char* data, int length) override { text.append(data, size_t(length)); }
    // Each message gets a newline here, which is why the expected texts end in one.
    void Message(Error* e) override { messages += ClientConnection::Text(*e) + "\n"; }

    std::string answer, asked, text, messages;
};

class TrustTest : public ServerFixture
{
protected:
    struct Outcome
    {
        int failed;
        std::string text, messages, asked;
    };

    // "trust" with the arguments on a connection of its own.
    Outcome Trust(const std::vector<const char*>& args, const std::string& answer = "",
                  const char* prefix = "ssl:", const char* command = "trust")
    {
        // Everything is built anew for each call, so nothing but the trust file carries over from
        // one command to the next.
        TrustUser ui;
        ui.answer = answer;
        ClientApi api(&ui);
        api.SetPort((prefix + Address()).c_str());
        api.SetUser("alice");
        api.SetCharset("none");
        api.GetClientObject()->SetTrustFile(StrPtr(trust.c_str()));
        api.IgnorePasswdSetting();
        Error e;
        api.Init(e);
        EXPECT_FALSE(e.Test()) << ClientConnection::Text(e);
        // The arguments have to be in place before Run. The pointers belong to the caller's
        // vector, which outlives the call.
        api.GetClientObject()->SetArgv(int(args.size()), args.data());
        api.Run(command);
        Error closing;
        int failed = api.Close(closing);
        return {failed, ui.text, ui.messages, ui.asked};
    }

    // Looks the key up in the file itself, not through the command under test. The trusted key is
    // kept under the user **++** and the replacement under ++++++.
    std::string Stored(const char* user)
    {
        StrBuf path(trust.c_str());
        TicketFile file(&path);
        const char* v = file.TicketFor(StrPtr(Address().c_str()), StrPtr(user));
        return v ? v : "<none>";
    }

    // Gives -1 when there is no file, which a test uses to show that none was written. The mask
    // drops the file type and keeps the permission bits.
    int Mode()
    {
        struct stat s;
        return stat(trust.c_str(), &s) ? -1 : int(s.st_mode & 07777);
    }

    std::string Display() { return "'ssl:" + Address() + "' (" + Address() + ")"; }

    std::string trust;
};
} // namespace

TEST_F(TrustTest, AskAddListReplaceAndRemove)
{
    trust = dir + "/trust.txt";
    // Every call of Trust takes one connection, and this test makes 14 of them. Adding or removing
    // a call means changing the number too.
    StartServer(
        {"--tls-cert", dir + "/cert.pem", "--tls-key", dir + "/key.pem", "--connections", "14"});

    // An unknown key stops the first command before it is sent.
    Outcome o = Trust({}, "", "ssl:", "info");
    EXPECT_EQ(o.failed, 1);
    EXPECT_EQ(o.messages.rfind("The authenticity of '" + Address() + "' can't be established,", 0),
              0u)
        << o.messages;
    EXPECT_NE(o.messages.find("To allow connection use the 'qx trust' command."),
              std::string::npos);

    // Unknown: the key is shown and the question asked; "no" keeps nothing.
    o = Trust({}, "no");
    EXPECT_EQ(o.failed, 1);
    std::string shown = "The fingerprint of the server of your QXPORT setting\n" + Display() +
                        " is not known.\nThat fingerprint is ";
    ASSERT_EQ(o.text.rfind(shown, 0), 0u) << o.text;
    // The key is what follows the known text, without the newline at the end. It is kept to
    // compare with what later commands store and list.
    std::string key = o.text.substr(shown.size(), o.text.size() - shown.size() - 1);
    // 64 hex digits and 31 colons make 95.
    EXPECT_EQ(key.size(), 95u) << "SHA-256 as 32 pairs joined by ':'";
    EXPECT_EQ(o.asked, "Are you sure you want to establish trust (yes/no)? ");
    EXPECT_EQ(Stored("**++**"), "<none>");

    // "yes" stores it; the file is the owner's alone.
    o = Trust({}, "yes");
    EXPECT_EQ(o.failed, 0) << o.messages;
    EXPECT_EQ(o.text, shown + key + "\nAdded trust for QXPORT " + Display() + "\n");
    EXPECT_EQ(Stored("**++**"), key);
    // Not even the owner may write, yet the later commands must still be able to change what is
    // stored.
    EXPECT_EQ(Mode(), 0400);

    o = Trust({});
    EXPECT_EQ(o.text, "Trust already established.\n");
    // No question is asked once the stored key matches the server's.
    EXPECT_EQ(o.asked, "");
    EXPECT_EQ(Trust({"-l"}).text, Address() + " " + key + "\n");

    // A replacement key, listed apart from the trusted one.
    o = Trust({"-r", "-i", "AA:BB"});
    EXPECT_EQ(o.failed, 0) << o.messages;
    EXPECT_EQ(o.text, "Added trust for QXPORT " + Display() + "\n");
    // The fingerprint given with -i is stored as it stands, without being compared with the
    // server's key.
    EXPECT_EQ(Stored("++++++"), "AA:BB");
    EXPECT_EQ(Stored("**++**"), key);
    EXPECT_EQ(Trust({"--replacement", "--status"}).text, Address() + " AA:BB\n");

    // A changed key needs the force option.
    o = Trust({"-i", "CC:DD"});
    // The server keeps its key; storing a wrong one over it makes the next command see a mismatch,
    // as if the server's key had changed.
    EXPECT_EQ(Stored("**++**"), "CC:DD");
    o = Trust({"-y"});
    EXPECT_EQ(o.failed, 1);
    EXPECT_EQ(o.messages.rfind("******* WARNING QXPORT IDENTIFICATION HAS CHANGED! *******", 0), 0u)
        << o.messages;
    EXPECT_EQ(o.text, "Can't trust mismatched QXPORT key without the '-f' force option.\n");
    // Without force, even -y leaves the old entry in place.
    EXPECT_EQ(Stored("**++**"), "CC:DD");
    o = Trust({"-y", "-f"});
    EXPECT_EQ(o.failed, 0) << o.messages;
    EXPECT_EQ(o.text, "Added trust for QXPORT " + Display() + "\n");
    EXPECT_EQ(Stored("**++**"), key);
    // The mode is checked again because the file has been rewritten several times since.
    EXPECT_EQ(Mode(), 0400);

    // Removal, of the replacement and then of the trusted key.
    EXPECT_EQ(Trust({"-r", "-d"}).text, "Removed trust for QXPORT " + Display() + "\n");
    EXPECT_EQ(Stored("++++++"), "<none>");
    o = Trust({"--delete"});
    EXPECT_EQ(o.failed, 0) << o.messages;
    EXPECT_EQ(Stored("**++**"), "<none>");
    EXPECT_EQ(Trust({"-l"}).text, "");

    // Refused automatically: the file stays as it is.
    o = Trust({"-n"});
    EXPECT_EQ(o.failed, 1) << o.text << o.messages;
    EXPECT_EQ(Stored("**++**"), "<none>");
    EXPECT_EQ(Finish(), 0);
    // Looked at after Finish, when the server is done. The info command of the first step would
    // show up here too had it been sent.
    for (const Frame& f : frames)
        EXPECT_EQ(f.func.rfind("user-", 0), std::string::npos) << "trust runs locally: " << f.func;
}

TEST_F(TrustTest, OptionRulesAndPlainConnections)
{
    trust = dir + "/trust.txt";
    StartServer({"--connections", "4"});
    std::string usage = "qx [ -p port ] trust [ -y -n -d -l -f -r -i <fingerprint> ]\n"
                        "\tOnly one of -y -n -d -l -i is allowed.\n"
                        "\tUse qx trust -h for detailed help.\n";
    // The first three rows show that the options are checked before the kind of connection: over a
    // plain one they still get the usage text. The last has nothing wrong with it, so it gets a
    // notice and does not count as failed.
    struct Case
    {
        std::vector<const char*> args;
        std::string messages;
        int failed;
    } cases[] = {
        {{"-l", "-d"}, usage + "\nToo many options on command!\n", 1},
        {{"-y", "-i", "AA"}, usage + "\nToo many options on command!\n", 1},
        {{"-q"}, usage + "\nInvalid option: -q.\n", 1},
        {{}, "Only SSL connections require trust\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.messages);
        // The empty prefix makes the connection a plain one.
        Outcome o = Trust(c.args, "", "");
        EXPECT_EQ(o.messages, c.messages);
        EXPECT_EQ(o.failed, c.failed);
        EXPECT_EQ(o.text, "");
    }
    EXPECT_EQ(Mode(), -1) << "nothing written";
    EXPECT_EQ(Finish(), 0);
}
