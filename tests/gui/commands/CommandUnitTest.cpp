// The parts of the command layer that need no server: text conversions,
// the recognised server errors, the bridge's message sorting and the
// character-set synchronisation.
#include "CommandFixture.h"

#include "CCmd_Password.h"
#include "CGuiClientUser.h"
#include "CharSetApi.h"
#include "Error.h"
#include "MsgOs.h"
#include "MsgRpc.h"
#include "QxServerMessages.h"

namespace
{
// The base command with its retry flag in view; counts what reaches it.
struct ProbeCommand : CQxCommand
{
    using CQxCommand::CQxCommand;
    bool CharsetRetry() const { return m_CharsetRetry; }
    // The base handler is not called here, so an info line that reaches the command ends in infos
    // and has no further effect.
    void OnOutputInfo(char, const std::wstring& m, const std::wstring&) override
    {
        infos.push_back(m);
    }
    // The text is recorded first and then handed to the base class, whose recognition of server
    // errors is what the table test below examines.
    void OnOutputError(char l, const std::wstring& m, const std::wstring& d) override
    {
        errors.push_back(m);
        CQxCommand::OnOutputError(l, m, d);
    }
    std::vector<std::wstring> infos, errors;
};

// The two middle arguments stay zero, so the ids made here differ only in severity, subsystem and
// number.
MessageId Msg(int severity, int subsystem, int number, const char* fmt)
{
    return {MessageId::Make(severity, 0, 0, subsystem, number), fmt};
}
} // namespace

TEST_F(CommandFixture, ServerTextFollowsUnicodeMode)
{
    // The locale's codeset is fixed so that the half of the test without Unicode mode gives the
    // same bytes on every machine.
    CharSetApi::SetLocaleCodeset("ISO-8859-1");
    app.m_ServerState.m_UnicodeMode = true;
    EXPECT_EQ(ToServerCharSet(L"\u00e9").Bytes(), "\xC3\xA9");
    EXPECT_EQ(FromServerCharSet("\xC3\xA9"), L"\u00e9");
    // Plain text is narrowed as it is; one other character, however late,
    // sends the whole text through the encoder.
    const std::wstring plain(100, L'a');
    EXPECT_EQ(ToServerCharSet(plain).Bytes(), std::string(100, 'a'));
    EXPECT_EQ(ToServerCharSet(plain + L"\u00e9").Bytes(), std::string(100, 'a') + "\xC3\xA9");
    // A lone high surrogate has no UTF-8 form, so the encoder puts U+FFFD in its place, which is
    // EF BF BD. The 100 plain characters before it must survive unchanged.
    EXPECT_EQ(ToServerCharSet(plain + wchar_t(0xD800)).Bytes(),
              std::string(100, 'a') + "\xEF\xBF\xBD");
    app.m_ServerState.m_UnicodeMode = false;
    // With Unicode mode off the same character takes the locale's codeset: one byte E9 instead of
    // the two bytes C3 A9.
    EXPECT_EQ(ToServerCharSet(L"\u00e9").Bytes(), "\xE9");
    EXPECT_EQ(FromServerCharSet("\xE9"), L"\u00e9");
    EXPECT_EQ(ToServerCharSet(L"\u20ac").Bytes(), "?"); // not in Latin-1
    EXPECT_EQ(FromServerCharSet(""), L"");
    // The cast gives the null pointer the type of a narrow string; null must read as empty text.
    EXPECT_EQ(FromServerCharSet(static_cast<const char*>(nullptr)), L"");
    // The codeset chosen at the top is given up again, so that it does not outlast this test.
    CharSetApi::SetLocaleCodeset(nullptr);
}

TEST(PasswordCommand, TrimAndCheckAscii)
{
    struct Row
    {
        std::wstring in, out;
        bool ascii;
    } rows[] = {
        {L"  secret \t", L"secret", true},
        {L"", L"", true},
        {L" caf\u00e9 ", L"caf\u00e9", false},
        {L"a b", L"a b", true},
    };
    // Each row is copied because TrimAndCheckAscii trims its argument in place; the second check
    // compares that changed text with the expected one. Trimming does not depend on the verdict: "
    // café " loses its outer spaces although the result is false, and the space inside "a b"
    // stays.
    for (Row row : rows)
    {
        EXPECT_EQ(CCmd_Password::TrimAndCheckAscii(row.in), row.ascii) << Utf8FromWide(row.out);
        EXPECT_EQ(row.in, row.out);
    }
}

TEST_F(CommandFixture, RecognisedServerErrors)
{
    // The "Request too large" row expects this user name in its status line, so it must be set
    // before the loop.
    app.m_Settings.SetUser(L"bob", false, false, false);
    struct Row
    {
        const wchar_t* match;
        bool fatal;
        int level; // of the status line, -1 none
        const wchar_t* shown;
        bool needPassword, notAllowed, charsetRetry, nonFatal;
    } rows[] = {
        {L"Tessaryn password (QXPASSWD) invalid or unset.\n", true, 2, L"Tessaryn password", true,
         false, false, false},
        {L"Password not allowed at this server security level, use 'qx login'.\n", true, -1, L"",
         false, true, false, false},
        {L"Unicode clients require a unicode enabled server.\n", false, -1, L"", false, false, true,
         false},
        {L"Unicode server permits only unicode enabled clients.\n", true, 2,
         L"You must set QXCHARSET", false, false, false, false},
        {L"Request too large (over 1000); see 'qx help maxresults'.\n", true, 3, L"user bob may",
         false, false, false, false},
        {L"You don't have permission for this operation.\n", true, 2, L"permission", false, false,
         false, false},
        {L"Client template (-t) only allowed for new client.\n", true, 2,
         L"client template can only", false, false, false, false},
        {L"Client 'x' unknown - use 'client' command to create it.\n", true, -1, L"", false, false,
         false, false},
        {L"Purely numeric name not allowed - '12'.\n", false, 2, L"Purely numeric", false, false,
         false, true},
        {L"//depot/x - no such file(s).\n", false, 2, L"no such file", false, false, false, false},
    };
    for (const Row& row : rows)
    {
        // These flags belong to the application, not to the command, so a row that sets one would
        // spoil the next row's check unless both are cleared. The command's own flags need no
        // reset, as each row makes a new command.
        app.m_ServerState.m_NeedPassword = false;
        app.m_ServerState.m_PasswordNotAllowed = false;
        window.status.clear();
        window.other.clear();
        ProbeCommand command;
        command.OnOutputError('3', row.match, row.match);
        // The status lines travel over the bus, so the window must not be examined before the
        // pending messages are delivered.
        bus.DispatchPending();
        std::string name = Utf8FromWide(row.match);
        EXPECT_EQ(command.GetError(), row.fatal) << name;
        EXPECT_EQ(command.GetNonFatalError(), row.nonFatal) << name;
        EXPECT_EQ(command.CharsetRetry(), row.charsetRetry) << name;
        EXPECT_EQ(app.m_ServerState.m_NeedPassword.load(), row.needPassword) << name;
        EXPECT_EQ(app.m_ServerState.m_PasswordNotAllowed.load(), row.notAllowed) << name;
        // A level of -1 demands that the status pane stays empty, which covers errors that are
        // recognised and set a flag but show nothing, such as the charset retry.
        if (row.level < 0)
            EXPECT_TRUE(window.status.empty()) << name;
        else
            EXPECT_TRUE(window.HasStatus(row.level, row.shown)) << name;
    }
    // The unknown client also tells the main window.
    EXPECT_EQ(window.other.size(), 1u);
}

// The same text makes a fatal error with a status line of level 2 in the table above; with the
// ignore flag set it must leave neither.
TEST_F(CommandFixture, PermissionErrorsCanBeIgnored)
{
    ProbeCommand command;
    command.SetIgnorePermissionError(true);
    command.OnOutputError('3', L"You don't have permission for this operation.\n", L"x");
    bus.DispatchPending();
    EXPECT_FALSE(command.GetError());
    EXPECT_TRUE(window.status.empty());
}

// The messages are fed to the client's user interface as the library would do it, and sorting goes
// by message id. The three of subsystem 7 become status lines, the failed one as an error and the
// warning as plain information. Only the line of subsystem 6 reaches the command, yet the command
// still learns that a trigger failed.
TEST_F(CommandFixture, TriggerMessagesGoToTheStatusPaneNotTheCommand)
{
    CGuiClient client;
    ProbeCommand command(&client);
    client.PushCommand(&command);

    Error output;
    output.AddId(Msg(E_INFO, 7, 362, "trigger said hello"));
    client.GetUi()->Message(&output);

    Error failed;
    failed.AddId(Msg(E_FAILED, 7, 47, "'check' validation failed: no"));
    client.GetUi()->Message(&failed);

    Error warned;
    warned.AddId(Msg(E_WARN, 7, 48, "submit validation warned"));
    client.GetUi()->Message(&warned);

    Error plain;
    plain.AddId(Msg(E_INFO, 6, 1, "an ordinary line"));
    client.GetUi()->Message(&plain);

    bus.DispatchPending();
    EXPECT_EQ(command.infos, std::vector<std::wstring>({L"an ordinary line"}));
    EXPECT_TRUE(command.errors.empty());
    EXPECT_TRUE(command.GetTriggerFailed());
    EXPECT_TRUE(window.HasStatus(kStatusInfo, L"trigger said hello"));
    EXPECT_TRUE(window.HasStatus(kStatusError, L"validation failed"));
    EXPECT_TRUE(window.HasStatus(kStatusInfo, L"submit validation warned"));
    // The client holds a pointer to a local command that is declared after it and so destroyed
    // before it; the command has to be taken off first.
    client.RemoveCommand();
}

TEST_F(CommandFixture, CharsetSynchronisation)
{
    CGuiClient client;
    // No character set: a port change turns Unicode mode on, the
    // synchronisation off again.
    client.SetPort(L"127.0.0.1:1");
    EXPECT_FALSE(app.m_ServerState.m_UnicodeMode.load());

    // The same port change as before, now with a valid character set: the synchronisation it
    // starts must leave Unicode mode on.
    app.m_Settings.SetCharset(L"utf8", false, false, false);
    client.SetPort(L"127.0.0.1:1");
    EXPECT_TRUE(app.m_ServerState.m_UnicodeMode.load());

    // Unknown and unsupported names are reported and erased.
    struct Row
    {
        const wchar_t* charset;
        int string;
    } rows[] = {{L"klingon", IDS_CHARSET_UNKNOWN}, {L"koi8-r", IDS_CHARSET_UNSUPPORTED}};
    for (const Row& row : rows)
    {
        window.status.clear();
        window.other.clear();
        app.m_Settings.SetCharset(row.charset, false, false, false);
        client.SyncCharset();
        bus.DispatchPending();
        EXPECT_EQ(app.m_Settings.GetCharset(false), L"") << row.string;
        EXPECT_FALSE(app.m_ServerState.m_UnicodeMode.load());
        // The whole vector is compared, so exactly these two messages must arrive, the
        // character-set notice before the status text.
        EXPECT_EQ(window.other, std::vector<uint32_t>({WM_CHARSET_UNKNOWN, WM_STATUS_TEXT}));
        // The resource text has %1 where the name goes. Adding 2 steps over those two characters,
        // so the fixed tail is checked here and the inserted name on its own below.
        std::wstring text = host.strings[row.string];
        EXPECT_TRUE(window.HasStatus(kStatusError, text.substr(text.find(L"%1") + 2)));
        EXPECT_TRUE(window.HasStatus(kStatusError, row.charset));
    }
}

// This client never connected, so no server level was announced. The values set beforehand are
// distinctive ones, which would show if missing protocol fields were written over them as zeros.
TEST_F(CommandFixture, ProtocolWithoutALevelLeavesTheServerStateAlone)
{
    app.m_ServerState.m_ServerLevel = 33;
    app.m_ServerState.m_SecurityLevel = 2;
    app.m_ServerState.m_NoCase = true;
    CGuiClient client;
    client.ReadServerProtocol();
    EXPECT_EQ(app.m_ServerState.m_ServerLevel.load(), 33);
    EXPECT_EQ(app.m_ServerState.m_SecurityLevel.load(), 2);
    EXPECT_TRUE(app.m_ServerState.m_NoCase.load());
}

// A reset connection is known by the library's network message and its
// system error name, not by the text.
TEST(ServerMessages, ConnectionResetByItsId)
{
    struct Row
    {
        const MessageId* id;
        const char* name;
        bool reset;
    } rows[] = {
        {&MsgOs::Net, "WSAECONNRESET", true},
        {&MsgOs::Net, "WSAECONNREFUSED", false},
        {&MsgOs::Sys, "WSAECONNRESET", false},
    };
    // Both parts must match: the network message with another error name is no reset, and neither
    // is the right name under the system message.
    for (const Row& r : rows)
    {
        Error e;
        e.AddId(*r.id) << "read"
                       << "socket" << r.name;
        EXPECT_EQ(qxmsg::IsConnectionReset(e), r.reset) << r.name;
    }
    // An interrupted receive is found by its subsystem and subcode, but must not be taken for a
    // reset connection.
    Error interrupted;
    interrupted.AddId(MsgRpc::TcpRecvInterrupted);
    EXPECT_TRUE(
        qxmsg::Carries(interrupted, MsgRpc::subsystem, MsgRpc::TcpRecvInterrupted.SubCode()));
    EXPECT_FALSE(qxmsg::IsConnectionReset(interrupted));
}
