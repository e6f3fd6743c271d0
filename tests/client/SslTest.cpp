// The secure transport: against the test server in TLS mode (first use of
// a key, trust, a changed key, a replacement), against a plain server,
// between our own listener and client (both ways at once, a plain peer),
// and the credentials: generation, reading rules and config.txt.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "ClientConnection.h"
#include "NetAddress.h"
#include "NetKnownHost.h"
#include "NetSslCredentials.h"
#include "NetSslCredentialsCommand.h"
#include "NetSslEndPoint.h"
#include "ServerFixture.h"
#include "TicketFile.h"

namespace
{
// Drives the TLS transport and its credentials and compares error texts, file modes and
// fingerprints with fixed expectations. The server tests start the scripted server, take the
// peer's fingerprint from Handshake, put it to the trust file through CheckText and read the
// recorded frames after Finish. The listener test generates credentials, listens with them and
// talks to its own client through Pump, while the credential tests work on temporary directories
// alone. KeyDigest computes fingerprints through the openssl command line, so the code under test
// is measured against an independent result.
std::string Text(const Error& e)
{
    return ClientConnection::Text(e);
}

// What the openssl command line makes of a command; its output.
std::string Shell(const std::string& command)
{
    // A command that cannot be started gives an empty string, and the exit status is dropped. A
    // failed openssl call therefore shows up as a mismatch in the caller's comparison.
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// The fingerprint of a certificate's key as the openssl command line
// computes it: SHA-256 of the key's DER form, upper-case pairs and ':'.
std::string KeyDigest(const std::string& cert)
{
    // With -r the digest comes first, followed by a space and the input's name, which is why the
    // loop below stops at the first space. A digest starting 3fa0 becomes 3F:A0.
    std::string hex =
        Shell("openssl x509 -in '" + cert +
              "' -pubkey -noout | openssl pkey -pubin -outform DER | openssl dgst -sha256 -r");
    std::string out;
    for (size_t i = 0; i + 1 < hex.size() && hex[i] != ' '; i += 2)
    {
        if (!out.empty()) out += ':';
        out += char(toupper(hex[i]));
        out += char(toupper(hex[i + 1]));
    }
    return out;
}

// The permission bits including setuid, setgid and sticky, or -1 when stat fails, which equals no
// real mode.
int Mode(const std::string& path)
{
    struct stat s;
    return stat(path.c_str(), &s) ? -1 : int(s.st_mode & 07777);
}

std::string NewDir(const std::string& parent, const char* name, mode_t mode)
{
    std::string d = parent + "/" + name;
    mkdir(d.c_str(), mode);
    // mkdir's mode is cut by the umask, so the exact mode is set again here. With a umask of 077,
    // a directory asked for as 0755 would otherwise come out as 0700 and no longer test the open
    // case.
    chmod(d.c_str(), mode);
    return d;
}

// Moves both windows until everything is sent and expect bytes came.
void Pump(NetTransport* t, const std::string& out, std::string& in, size_t expect,
          std::string& error)
{
    // Sized once and never grown, because the window below keeps raw pointers into it.
    std::string buffer(expect, '\0');
    NetIoWindow io;
    io.sendStart = const_cast<char*>(out.data());
    io.sendEnd = io.sendStart + out.size();
    io.recvEnd = buffer.data();
    io.recvLimit = buffer.data() + expect;
    Error se, re;
    // The transport advances sendStart and recvEnd through io, so the body is empty. The loop ends
    // when both windows are used up or when SendOrReceive returns zero, whichever comes first.
    while ((io.sendStart < io.sendEnd || io.recvEnd < io.recvLimit) && t->SendOrReceive(io, se, re))
    {
    }
    // After an early end this keeps just the bytes that arrived, so the caller's comparison fails
    // on the missing rest.
    in.assign(buffer.data(), size_t(io.recvEnd - buffer.data()));
    error = Text(se) + Text(re);
}

// Adds the trust file to the server fixture. A test must set trust before it calls CheckText,
// Stored or Trust, since all three open the file by that path.
class SslServerTest : public ServerFixture
{
protected:
    // Connects (and handshakes, unless asking for the fingerprint is to
    // do it); the fingerprint the client received.
    std::string Handshake(ClientConnection& c, bool explicitly = true)
    {
        EXPECT_TRUE(c.rpc) << c.connectError.Text();
        // The ASSERT macros need a void function, so a failed connection is reported above and
        // left by hand here, before rpc is dereferenced.
        if (!c.rpc) return "";
        EXPECT_EQ(c.connectError.Length(), 0) << c.connectError.Text();
        Error e;
        // When this is skipped, e stays empty and the PeerFingerprint call below has to run the
        // handshake itself.
        if (explicitly) c.rpc->DoHandshake(e);
        EXPECT_FALSE(e.Test()) << Text(e);
        return c.rpc->PeerFingerprint().Text();
    }

    // Gives the trust file's verdict on a key as text, where an empty result means the key is
    // accepted.
    std::string CheckText(const std::string& host, const std::string& key)
    {
        Error e;
        NetKnownHost::Check(StrPtr(host.c_str()), StrPtr(key.c_str()), StrPtr(trust.c_str()), e);
        // The message leaves the name of the command open and the caller supplies it. It ends up
        // in the closing sentence, "use the 'qx trust' command."
        if (e.Test()) e << "qx trust";
        return Text(e);
    }

    std::string Stored(const std::string& host, const char* user)
    {
        StrBuf path(trust.c_str());
        TicketFile file(&path);
        const char* v = file.TicketFor(StrPtr(host.c_str()), StrPtr(user));
        return v ? v : "<none>";
    }

    // Stores the fingerprint for the host under the marker user.
    bool Trust(const std::string& host, const char* user, const std::string& key, Error& e)
    {
        StrBuf path(trust.c_str());
        TicketFile file(&path);
        // Success needs both a zero result from Store and an empty error.
        return !file.Store(StrPtr(host.c_str()), StrPtr(user), StrPtr(key.c_str()), 0, &e) &&
               !e.Test();
    }

    // Path of the trust file inside the test's directory; the file does not exist until something
    // is stored.
    std::string trust;
};
} // namespace

// Two servers with different keys run one after the other on the same port. The entry under
// "**++**" is the accepted key and the one under "++++++" an announced successor, which a matching
// check moves into the first place.
TEST_F(SslServerTest, FirstUseTrustAChangedKeyAndAReplacement)
{
    trust = dir + "/trust.txt";
    // The test writes neither certificate, so the server has to create them at these paths before
    // KeyDigest reads them.
    std::string cert1 = dir + "/cert1.pem", cert2 = dir + "/cert2.pem";
    StartServer({"--tls-cert", cert1, "--tls-key", dir + "/key1.pem"});
    std::string host, first;
    {
        // The inner scope closes this connection before Finish waits for the server to exit.
        ClientConnection c("ssl:" + Address());
        first = Handshake(c);
        EXPECT_EQ(first, KeyDigest(cert1));
        EXPECT_STREQ(c.rpc->CipherSuite().Text(), "encrypted");
        // The address as the transport reports it serves as the key into the trust file, and its
        // port is reused for the second server.
        host = c.rpc->PeerAddress(NAF_PORT).Text();
        EXPECT_EQ(host, Address());

        EXPECT_EQ(CheckText(host, first),
                  "The authenticity of '" + host +
                      "' can't be established,\n"
                      "this may be your first attempt to connect to this QXPORT.\n"
                      "The fingerprint for the key sent to your client is\n" +
                      first +
                      "\n"
                      "To allow connection use the 'qx trust' command.");
        Error se;
        ASSERT_TRUE(Trust(host, "**++**", first, se)) << Text(se);
        EXPECT_EQ(Mode(trust), 0400);
        EXPECT_EQ(CheckText(host, first), "");

        // The wire exchange, unchanged inside TLS, and a clean TLS close.
        c.Send({{"func", "release"}});
        // The length is given explicitly because the value starts with a NUL byte, which would
        // otherwise end the literal at once.
        c.Send({{"", "a"}, {"bin", std::string("\0\x01\xff", 3)}, {"func", "user-test"}});
        ASSERT_EQ(c.Receive(), 1) << Text(c.receiveError);
        EXPECT_EQ(c.Var("func"), "release");
        c.Send({{"func", "release2"}});
        EXPECT_EQ(c.Receive(), 0);
        EXPECT_FALSE(c.receiveError.Test()) << Text(c.receiveError);
    }
    ASSERT_EQ(Finish(), 0);
    // Stops here on a wrong count, since the lines below index into frames.
    ASSERT_EQ(frames.size(), 3u);
    // Frames are kept in the order they were sent, so the first is the release message, compared
    // byte for byte.
    EXPECT_EQ(frames[0].rawHex, "1111000000"
                                "66756e6300070000007265"
                                "6c6561736500");
    EXPECT_EQ(frames[1].func, "user-test");

    // Another key at the same address.
    StartServer({"--port", host.substr(host.rfind(':') + 1), "--tls-cert", cert2, "--tls-key",
                 dir + "/key2.pem"});
    ClientConnection c("ssl:" + Address());
    // Passing false leaves the handshake to PeerFingerprint, so this path is covered as well as
    // the explicit one.
    std::string second = Handshake(c, false);
    EXPECT_EQ(second, KeyDigest(cert2));
    // Equal keys would make the changed-key checks below meaningless.
    ASSERT_NE(second, first);
    EXPECT_EQ(CheckText(host, second),
              "******* WARNING QXPORT IDENTIFICATION HAS CHANGED! *******\n"
              "It is possible that someone is intercepting your connection\n"
              "to the Tessaryn QXPORT '" +
                  host +
                  "'\n"
                  "If this is not a scheduled key change, then you should contact\n"
                  "your Tessaryn administrator.\n"
                  "The fingerprint for the mismatched key sent to your client is\n" +
                  second +
                  "\n"
                  "To allow connection use the 'qx trust' command.");
    EXPECT_EQ(Stored(host, "**++**"), first) << "a refused key changes nothing";

    // A key announced as the replacement is taken when it comes.
    Error se;
    ASSERT_TRUE(Trust(host, "++++++", second, se)) << Text(se);
    // This check does more than compare: meeting the announced key makes it the accepted one and
    // removes the announcement, as the next two lines confirm.
    EXPECT_EQ(CheckText(host, second), "");
    EXPECT_EQ(Stored(host, "**++**"), second);
    EXPECT_EQ(Stored(host, "++++++"), "<none>");
    // rfind with position 0 is a prefix test. The first key is now the one that no longer matches.
    EXPECT_EQ(CheckText(host, first).rfind("******* WARNING", 0), 0u);
}

TEST_F(SslServerTest, PlainServerAndNoKeyToCheck)
{
    for (bool explicitly : {true, false})
    {
        SCOPED_TRACE(explicitly);
        // The plain server takes the TLS hello for a broken frame and ends.
        StartServer({});
        ClientConnection c("ssl:" + Address());
        ASSERT_TRUE(c.rpc) << c.connectError.Text();
        Error e;
        if (explicitly) c.rpc->DoHandshake(e);
        // Asked for first, the key runs the handshake; nothing to check
        // comes of a failed one, and the next exchange tells why.
        EXPECT_EQ(c.rpc->PeerFingerprint().Length(), 0);
        c.Send({{"func", "user-x"}});
        EXPECT_EQ(c.Receive(), 0);
        // Without an explicit handshake the failure surfaces in the exchange, on the sending or
        // the receiving side, so the send error is taken first and the receive error otherwise.
        if (!explicitly) e = c.sendError.Test() ? c.sendError : c.receiveError;
        std::string text = Text(e);
        EXPECT_EQ(text.rfind("SSL connect to " + Address() + " failed", 0), 0u) << text;
        EXPECT_NE(text.find("\n\tRemove SSL protocol prefix from QXPORT."), std::string::npos)
            << text;
        // Drops the connection before waiting for the server. Its exit status is not compared, as
        // it ended on a broken frame.
        c.rpc.reset();
        Finish();
    }

    // No fingerprint (a plain transport): nothing to check.
    trust = dir + "/trust.txt";
    EXPECT_EQ(CheckText(Address(), ""), "");
}

TEST(NetSslTest, OwnListenerAndClient)
{
    std::string base = std::filesystem::temp_directory_path() / "quorl-ssl-XXXXXX";
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    std::string creds = NewDir(base, "creds", 0700);

    NetSslCredentials made;
    made.SetSslDir(StrPtr(creds.c_str()));
    Error ge;
    NetSslCredentialsCommand::Run(NetSslCredentialsCommand::kGenerate, made, ge);
    ASSERT_FALSE(ge.Test()) << Text(ge);
    EXPECT_EQ(Mode(creds + "/privatekey.txt"), 0600);
    EXPECT_EQ(Mode(creds + "/certificate.txt"), 0600);

    Error e;
    // Port 0 lets the system choose a free port, so the real address can be read no earlier than
    // after Listen.
    std::unique_ptr<NetEndPoint> made_ep(NetEndPoint::Create("ssl:127.0.0.1:0", e));
    // The cast relies on Create returning a NetSslEndPoint for the "ssl:" prefix.
    auto* server = static_cast<NetSslEndPoint*>(made_ep.get());
    EXPECT_EQ(server->ListenCheck(e), -1);
    EXPECT_EQ(Text(e), "Invalid operation for SSL on ssl:127.0.0.1:0.");
    // The same Error is used again for Listen, so the refusal expected above must be cleared
    // first.
    e.Clear();
    // The directory has to be set before Listen, which needs the key and certificate.
    server->Credentials().SetSslDir(StrPtr(creds.c_str()));
    server->Listen(e);
    ASSERT_FALSE(e.Test()) << Text(e);
    StrBuf fp, expires;
    server->Fingerprint(fp);
    // The listener, the generating object and openssl must agree on one fingerprint.
    EXPECT_EQ(std::string(fp.Text()), made.GetFingerprint().Text());
    EXPECT_EQ(std::string(fp.Text()), KeyDigest(creds + "/certificate.txt"));
    server->CertificateExpiration(expires);
    EXPECT_NE(std::string(expires.Text()).find("GMT"), std::string::npos) << expires.Text();
    std::string address = server->Address(NAF_PORT).Text();

    // Both directions at once, more than any socket buffer holds.
    {
        // Each side sends 3 << 20 = 3145728 bytes. If both sent everything before reading, both
        // would block on full socket buffers, so this passes only when the transport moves data
        // both ways in turn.
        std::string toServer(3 << 20, 'c'), toClient(3 << 20, 's');
        // One odd byte in an otherwise uniform text reveals data that was shifted or put in the
        // wrong order.
        toServer[12345] = 'X';
        std::unique_ptr<NetEndPoint> client(NetEndPoint::Create(("ssl:" + address).c_str(), e));
        std::unique_ptr<NetTransport> connected(client->Connect(e));
        ASSERT_TRUE(connected) << Text(e);
        std::string serverGot, serverError, clientGot, clientError;
        // The server side needs its own thread because the handshake and the transfer require both
        // ends to act at the same time.
        std::thread serving(
            [&]
            {
                Error ae;
                std::unique_ptr<NetTransport> accepted(server->Accept(ae));
                if (!accepted) return;
                accepted->CheckPeerProtocol(ae);
                serverError = Text(ae);
                EXPECT_EQ(accepted->PeerFingerprint().Length(), 0);
                Pump(accepted.get(), toClient, serverGot, toServer.size(), serverError);
            });
        Pump(connected.get(), toServer, clientGot, toClient.size(), clientError);
        // Joined before serverGot and serverError are read, as the thread writes both.
        serving.join();
        EXPECT_EQ(serverError, "");
        EXPECT_EQ(clientError, "");
        // Compared with == inside EXPECT_TRUE so that a failure does not print megabytes of text.
        EXPECT_TRUE(serverGot == toServer);
        EXPECT_TRUE(clientGot == toClient);
        EXPECT_EQ(std::string(connected->PeerFingerprint().Text()), fp.Text());
    }

    // A plain client gets one plain exchange that says why, then the end.
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(std::stoi(address.substr(address.rfind(':') + 1))));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes the connection through the listen backlog, so Accept can follow
        // later in the same thread.
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // Nine bytes, five of header and four of text, that do not begin like a TLS hello. The
        // count is explicit because of the NUL bytes.
        ASSERT_EQ(write(s, "\x11\x11\0\0\0func", 9), 9);
        Error ae;
        std::unique_ptr<NetTransport> accepted(server->Accept(ae));
        ASSERT_TRUE(accepted);
        accepted->CheckPeerProtocol(ae);
        EXPECT_EQ(Text(ae), "Failed client connect, server using SSL.\nClient must add SSL "
                            "protocol prefix to QXPORT.");
        Error se, re;
        accepted->Send("why", 3, se);
        EXPECT_FALSE(se.Test()) << Text(se);
        // Its result is not checked; the reads below show that just the first message reached the
        // peer.
        accepted->Send("more", 4, se);
        char buf[16];
        ssize_t n = read(s, buf, sizeof buf);
        // A failed read returns -1, which would turn into a huge length if it were converted
        // unchecked.
        EXPECT_EQ(std::string(buf, size_t(n > 0 ? n : 0)), "why");
        // Closed after the one exchange (a reset, as its input went unread).
        EXPECT_LE(read(s, buf, sizeof buf), 0);
        close(s);
    }
    std::filesystem::remove_all(base);
}

TEST(NetSslCredentialsTest, ConfigLines)
{
    std::string base = std::filesystem::temp_directory_path() / "quorl-sslcfg-XXXXXX";
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    const std::string ex = "Certificate config.txt: invalid EX value \"";
    // The limit keeps the lifetime in seconds within a signed 32-bit integer: 24855 * 86400 =
    // 2147472000 fits below 2147483647, while 24856 * 86400 = 2147558400 does not.
    const std::string exTail = "\", must be number > 0 and <= 24855 days.";
    // Expected state after parsing, with 730 and 86400 as the defaults. "EX=0" and "EX=ten" leave
    // the default in place, but 24856 is stored although it is reported. The mixed row shows that
    // comments, blanks around names and values, a carriage return, lines without '=' and unknown
    // names cause no error.
    struct Row
    {
        const char* config;
        std::string error;
        int expire, units;
    } rows[] = {
        {"UNITS=weeks\n",
         "Certificate config.txt: invalid UNITS value, must be either secs, mins, hours, or days.",
         730, 86400},
        {"EX=0\n", ex + "0" + exTail, 730, 86400},
        {"EX=ten\n", ex + "ten" + exTail, 730, 86400},
        {"EX=24856\n", ex + "24856" + exTail, 24856, 86400},
        {"EX=24855\n", "", 24855, 86400},
        {"# EX=0\n  EX = 10 \r\nUNITS= mins\nno equals here\nNOPE=1\n", "", 10, 60},
        {"", "", 730, 86400},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.config);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is parsed; opening it again truncates the previous row's text.
        std::ofstream(base + "/config.txt") << r.config;
        // A new object for each row, so that no value carries over from the row before.
        NetSslCredentials c;
        c.SetSslDir(StrPtr(base.c_str()));
        Error e;
        c.ParseConfig(e);
        EXPECT_EQ(Text(e), r.error);
        EXPECT_EQ(c.Expire(), r.expire);
        EXPECT_EQ(c.Units(), r.units);
    }
    std::filesystem::remove(base + "/config.txt");
    NetSslCredentials none;
    none.SetSslDir(StrPtr(base.c_str()));
    Error e;
    none.ParseConfig(e);
    EXPECT_FALSE(e.Test()) << "no config.txt is no error";
    std::filesystem::remove_all(base);
}

TEST(NetSslCredentialsTest, DirectoryAndFileRules)
{
    std::string base = std::filesystem::temp_directory_path() / "quorl-sslcred-XXXXXX";
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    // Reads with a new object each time, so the answer depends on the directory's present state
    // and not on an earlier read.
    auto read = [](const std::string& d)
    {
        NetSslCredentials c;
        c.SetSslDir(StrPtr(d.c_str()));
        Error e;
        c.ReadCredentials(e);
        return Text(e);
    };
    const std::string insecure = "QXSSLDIR directory or key and certificate files not secure.";

    EXPECT_EQ(read(""), "QXSSLDIR not defined or does not reference a valid directory.");
    EXPECT_EQ(read(base + "/missing"),
              "QXSSLDIR not defined or does not reference a valid directory.");
    std::string open = NewDir(base, "open", 0755);
    // The directory is empty as well, so this also shows that its mode is judged before the
    // missing files are.
    EXPECT_EQ(read(open), insecure);

    std::string good = NewDir(base, "good", 0700);
    EXPECT_EQ(read(good), "Either privatekey.txt or certificate.txt files do not exist.");
    NetSslCredentials gen;
    gen.SetSslDir(StrPtr(good.c_str()));
    Error e;
    gen.GenerateCredentials(e);
    ASSERT_FALSE(e.Test()) << Text(e);
    EXPECT_EQ(read(good), "");
    // A second generation refuses to overwrite the existing pair.
    gen.GenerateCredentials(e);
    EXPECT_EQ(Text(e), "QXSSLDIR contains credentials, please remove key and certificate files.");
    // Read permission for the group on the key is enough to have the pair refused; the mode is put
    // back below for the fingerprint command.
    chmod((good + "/privatekey.txt").c_str(), 0640);
    EXPECT_EQ(read(good), insecure);
    chmod((good + "/privatekey.txt").c_str(), 0600);

    // The fingerprint command prints what the reading side computes.
    FILE* out = tmpfile();
    NetSslCredentials shown;
    shown.SetSslDir(StrPtr(good.c_str()));
    Error se;
    NetSslCredentialsCommand::Run(NetSslCredentialsCommand::kFingerprint, shown, se, out);
    // The command left the file position at the end of its output, so it must go back before
    // reading.
    rewind(out);
    char line[256] = {};
    ASSERT_TRUE(fgets(line, sizeof line, out));
    fclose(out);
    EXPECT_EQ(std::string(line), "Fingerprint: " + KeyDigest(good + "/certificate.txt") + "\n");

    // A certificate that starts tomorrow, and a key that is not RSA.
    std::string later = NewDir(base, "later", 0700);
    std::ofstream(later + "/config.txt") << "SV=1\n";
    NetSslCredentials tomorrow;
    tomorrow.SetSslDir(StrPtr(later.c_str()));
    Error te;
    // Generating with a future start succeeds; it is the reading side that refuses the date range.
    tomorrow.GenerateCredentials(te);
    ASSERT_FALSE(te.Test()) << Text(te);
    EXPECT_EQ(read(later), "Certificate date range invalid.");

    std::string ec = NewDir(base, "ec", 0700);
    Shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" +
          ec + "/privatekey.txt' -out '" + ec +
          "/certificate.txt' -days 1 -subj /CN=x 2>/dev/null");
    // Both modes are tightened so that the permission rule does not answer before the key type is
    // looked at.
    chmod((ec + "/privatekey.txt").c_str(), 0600);
    chmod((ec + "/certificate.txt").c_str(), 0600);
    EXPECT_EQ(read(ec), "Fail load key, not of type RSA.");
    std::filesystem::remove_all(base);
}
