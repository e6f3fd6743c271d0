/*
 * Drives one server connection: Init connects and settles the character set, SendCommand queues a
 * command's ClientUser in a small ring and invokes the function, and WaitForCommands dispatches
 * server requests until commands are released. The ring's head names the user object that the
 * requests being served belong to. Variables pass through transVars and transFnames, which are the
 * client itself while no translation is on. Errors are counted across commands, and a dropped
 * connection still lets each waiting command finish.
 */
#include "Client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CharSetApi.h"
#include "CharSetCvt.h"
#include "ClientEnvSeam.h"
#include "ClientServices.h"
#include "ClientTrust.h"
#include "ClientUser.h"
#include "GlobalCharSet.h"
#include "IgnoreRules.h"
#include "MsgClient.h"
#include "MsgRpc.h"
#include "MsgServer.h"
#include "RpcTransport.h"
#include "TransDict.h"

namespace
{
// The stored text carries a four-character marker in front.
const char kLibraryVersion[] = "@(#)QXAPI/NTX86/2015.1/1054991";
constexpr int kVersionMarker = 4;

const StrPtr kEmpty("", 0);
} // namespace

// Local names on this host are case-sensitive.
std::atomic<int> Client::clientCase{0};

// Both dictionaries start as the client itself, which means no conversion; later code compares
// them with this to tell whether there is a separate object to clear or delete. The settings must
// exist before GetCwd, whose lookup may need them.
Client::Client(EnvSettings* e)
    : Rpc(&ownService), transVars(this), transFnames(this), env(e), ownsEnv(!e)
{
    if (!env) env = ClientEnvNew();
    ClientEnvLoadConfig(env, GetCwd());
    ownService.AddTable(ClientServices::table);
    ownService.SetProtocol("cmpfile", kEmpty);
    ownService.SetProtocol("client", "78");
}

Client::~Client()
{
    // This still uses env, so it has to come before the settings are deleted.
    ClearTranslation();
    CloseRootFolders();
    delete ignore;
    if (ownsEnv) ClientEnvDelete(env);
}

const char* Client::GetLibraryVersion() const
{
    return kLibraryVersion + kVersionMarker;
}

// Connecting.

void Client::ApplyCharset(const StrPtr& name, Error& e)
{
    int id = CharSetApi::IdOf(name.Text());
    if (id < 0)
    {
        e.AddId(MsgClient::UnknownCharset) << name;
        return;
    }
    SetTranslation(id, -2, -2, -2);
}

void Client::Init(Error& e)
{
    errors = 0;
    fatals = 0;
    firstSend = 0;
    dropped = false;

    // With a configured name the question is settled before connecting; an empty one leaves
    // charsetPending set, and the server is asked after the handshake.
    if (charsetPending)
    {
        StrBuf name(GetCharset());
        if (name.Length())
        {
            charsetPending = 0;
            ApplyCharset(name, e);
        }
    }
    if (e.GetSeverity() >= E_WARN)
    {
        e.AddId(MsgClient::ConnectFailed);
        return;
    }

    ownService.SetEndpoint(GetPort().Text(), e);
    if (e.GetSeverity() < E_WARN) Connect(e);
    if (e.GetSeverity() >= E_WARN)
    {
        e.AddId(MsgClient::ConnectFailed);
        return;
    }
    Handshake(e);
    if (e.GetSeverity() >= E_WARN) return;

    if (!charsetPending) return;

    // No character set configured: ask the server, silently.
    {
        ClientUserNULL quiet(&e);
        // SendCommand puts "prog" only when one is set, so the library version stands in for it
        // here.
        if (!prog.Length()) Put("prog", StrPtr(GetLibraryVersion()));
        SetProbing(true);
        SendCommand("discover", &quiet);
        WaitForCommands(nullptr);
        SetProbing(false);
    }
    // A server that does not know "discover" is no failure: once cleared, the error lets the code
    // below choose from serverUnicode as it stands.
    if (e.FirstIdIs(MsgServer::UnknownCommand))
    {
        e.Clear();
        errors = 0;
    }
    if (e.FirstIdIs(MsgRpc::HostKeyUnknown) || e.FirstIdIs(MsgRpc::HostKeyChanged))
    {
        // The key is not trusted yet: decide the character set next time.
        e.Clear();
        errors = 0;
    }
    else if (e.GetSeverity() < E_WARN)
    {
        charset.Set(serverUnicode ? "auto" : "none");
        if (charsetVarName.Length()) ClientEnvStore(env, charsetVarName.Text(), charset, e);
        // Failing to store the choice does not fail Init; the character set is still applied to
        // this connection.
        e.Clear();
        errors = 0;
        charsetPending = 0;
        ApplyCharset(charset, e);
    }
    if (e.GetSeverity() >= E_WARN) Close(e);
}

int Client::Close(Error& e)
{
    Invoke("release2");
    Disconnect();
    // An error the caller brought in is kept; only otherwise does e take the connection's error.
    if (e.GetSeverity() >= E_WARN) return 1;
    e = ConnectionError();
    return e.GetSeverity() >= E_WARN || errors ? 1 : 0;
}

int Client::Dropped()
{
    return dropped || ReceiveError().GetSeverity() >= E_WARN || SendError().GetSeverity() >= E_WARN
               ? 1
               : 0;
}

const Error& Client::ConnectionError()
{
    if (SendError().GetSeverity() >= E_WARN) return SendError();
    return ReceiveError();
}

void Client::MarkDropped(const Error& why)
{
    // The first reason is kept; later calls change nothing.
    if (dropped) return;
    dropped = true;
    // Nothing more goes out on this connection, "release2" included:
    // the server may be in the middle of a request we did not serve.
    if (SendError().GetSeverity() < E_WARN)
    {
        SendError() = why;
        SendError().OwnTexts();
    }
}

// Commands.

void Client::PutStandardVars(ClientUser* ui)
{
    // Values put through transVars are converted while translation is on; those given to Put go
    // out as they are.
    char buf[24];
    transVars->Put("client", GetClient());
    transVars->Put("cwd", GetCwd());
    if (GetInitRoot().Length())
        transVars->Put("initroot", GetInitRoot());
    else
        Put("host", GetHost());
    if (GetLanguage().Length()) transVars->Put("language", GetLanguage());
    Put("os", GetOs());
    transVars->Put("user", GetUser());
    if (unicode)
    {
        PutEmpty("unicode");
        std::snprintf(buf, sizeof buf, "%d", contentCharset);
        Put("charset", buf);
    }
    else if (int id = CharSetApi::FromCodePage(); id > 0)
    {
        std::snprintf(buf, sizeof buf, "%d", id);
        Put("charset", buf);
    }
    std::snprintf(buf, sizeof buf, "%d", GetClientCase());
    Put("clientCase", buf);
    if (ui)
        if (int p = ui->HasProgressIndicator())
        {
            std::snprintf(buf, sizeof buf, "%d", p);
            Put("progress", buf);
        }
}

void Client::SendCommand(const char* cmd, ClientUser* ui)
{
    Unsettle(); // a setting may have changed since the last command
    if (!firstSend)
    {
        firstSend = 1;
        if (!GetInitRoot().Length()) SetConnectionVar("host", GetHost());
        SetConnectionVar("port", GetPort());
    }

    // The slot is filled before ringTail moves. A command that returns early, for "trust" or a
    // refused key, leaves ringTail alone, so the next command reuses the slot.
    ring[ringTail] = ui;
    if (ui)
    {
        ui->SetClient(this);
        ui->SetEnviro(env);
        if (outputCharset) ui->SetOutputCharset(outputCharset);
    }

    if (cmd && !strcmp(cmd, "trust"))
    {
        RunTrust(ui);
        return;
    }

    // Checked until it succeeds once, and before the command is invoked, so a refused key keeps
    // the command from being sent.
    if (!serverKeyOk)
    {
        Error trust;
        CheckKnownHost(trust, GetTrustFile());
        if (trust.GetSeverity() >= E_WARN)
        {
            trust << "qx trust";
            if (ui) ui->Message(&trust);
            ++errors;
            Clear();
            return;
        }
        serverKeyOk = true;
    }

    if (prog.Length()) Put("prog", prog);
    StrBuf function("user-");
    function.Append(cmd ? cmd : "help");
    PutStandardVars(ui);
    Invoke(function.Text());

    // One slot stays free so that a full ring differs from an empty one. With head 0 and tail 3,
    // next is 0: the command in slot 0 is finished first, head becomes 1, and only then does tail
    // wrap to 0. If slot 0 holds a null user, the wait covers all the commands queued before this
    // one.
    int next = (ringTail + 1) % kRing;
    if (next == ringHead) WaitForCommands(ring[ringHead]);
    ringTail = next;

    if (!commandFinished) WaitForCommands(nullptr);
}

void Client::RunTrust(ClientUser* ui)
{
    // The arguments put for the command are read back as if received.
    Error e;
    LoopbackMessage(e);
    std::vector<StrPtr> args;
    for (int i = 0; !e.Test() && i < PositionalCount(); ++i)
        args.push_back(*PositionalArgs(i));
    // Gives the trust command somewhere to write when the caller passed no user object.
    ClientUser fallback;
    ClientUser& user = ui ? *ui : fallback;
    if (!e.Test()) ClientTrust::Run(*this, user, int(args.size()), args.data(), e);
    if (e.GetSeverity() >= E_WARN)
    {
        user.Message(&e);
        ++errors;
    }
}

void Client::WaitForCommands(ClientUser* ui)
{
    while (ringHead != ringTail)
    {
        // A dropped connection delivers nothing more for the commands
        // still waiting: reading on would wait for a server that waits
        // for us.
        bool wasDropped = dropped;
        // Each pass finishes one command. After a drop the dispatch is skipped but the pass goes
        // on, so the remaining user objects still get OnFinished.
        if (!wasDropped) Dispatch(kUntilRelease, ownService.Dispatcher());
        // The roots' descriptors and settings serve one command: the next
        // one opens the roots by their names again.
        CloseRootFolders();
        Unsettle();
        commandFinished = 1;
        ClientUser* done = ring[ringHead];
        // The fatal client error was handed over when it happened.
        if (Dropped() && done && (wasDropped || !dropped))
        {
            Error why = ConnectionError();
            if (!why.FirstIdIs(MsgRpc::TcpRecvInterrupted)) done->Message(&why);
        }
        if (done) done->OnFinished();
        ring[ringHead] = nullptr;
        ringHead = (ringHead + 1) % kRing;
        // Stops at the first finished command with this user object, even if the same object was
        // queued again.
        if (ui && done == ui) break;
    }
}

ClientUser* Client::CurrentUi()
{
    return ring[ringHead];
}

void Client::SetArgv(int argc, const char* const* argv)
{
    for (int i = 0; i < argc; ++i)
        transVars->Put(StrPtr("", 0), StrPtr(argv[i]));
}

void Client::Confirm(const StrPtr& function)
{
    if (ServerLevel() < 6) PutStandardVars(CurrentUi());
    EchoReceivedVars();
    StrBuf name(function); // the request's bytes go when a reply nests
    Invoke(name.Text());
}

void Client::ResetVarCaches()
{
    // transFnames may be the same object as transVars; the second test keeps it from being cleared
    // twice.
    if (transVars != this) transVars->Clear();
    if (transFnames != this && transFnames != transVars) transFnames->Clear();
}

void Client::DoPut(const StrPtr& name, const StrPtr& value)
{
    // A value put directly replaces what transVars holds under that name, which would otherwise be
    // out of date.
    if (transVars != this) transVars->Remove(name);
    Rpc::DoPut(name, value);
}

LastChance* Client::HandledObject(const StrPtr& name, Error& e)
{
    LastChance* object = handles.ObjectOf(name, &e);
    if (!object) ReportHandlerError(e);
    return object;
}

void Client::ReportHandlerError(Error& e)
{
    // Anything below a warning stays in e, uncounted. Without a current user object the error is
    // counted and cleared but shown to nobody.
    if (e.GetSeverity() < E_WARN) return;
    ++errors;
    if (ClientUser* ui = CurrentUi()) ui->HandleError(&e);
    e.Clear();
    promptMemory2.Clear();
}

// Protocol variables.

const char* Client::GetProtocol(const char* name)
{
    // All answers share one buffer, so the text lasts only until the next call that finds a value.
    if (!std::strcmp(name, "server2") || !std::strcmp(name, "server"))
        std::snprintf(protocolText, sizeof protocolText, "%d", ServerLevel());
    else if (!std::strcmp(name, "security"))
        std::snprintf(protocolText, sizeof protocolText, "%d", security);
    else if (!std::strcmp(name, "unicode"))
        std::snprintf(protocolText, sizeof protocolText, "%d", serverUnicode ? 1 : 0);
    else if (!std::strcmp(name, "nocase") && nocase)
        std::snprintf(protocolText, sizeof protocolText, "%d", 1);
    else
        return nullptr;
    return protocolText;
}

void Client::SetProtocol(const char* name, const char* value)
{
    ownService.SetProtocol(name, StrPtr(value ? value : ""));
}

void Client::SetProtocolV(const char* text)
{
    ownService.SetProtocolPair(StrPtr(text ? text : ""));
}

// Translation.

void Client::ClearTranslation()
{
    // File names go first, while transVars can still be compared: a shared dictionary is then
    // deleted only once, by the next line.
    if (transFnames != this && transFnames != transVars) delete transFnames;
    if (transVars != this) delete transVars;
    transVars = transFnames = this;
    delete dialogCvt;
    delete dialogRevCvt;
    dialogCvt = dialogRevCvt = nullptr;
    unicode = false;
    outputCharset = contentCharset = 0;
    ClientEnvUseCharSet(env, 0);
}

void Client::SetTranslation(int output, int content, int fnames, int dialog)
{
    charsetPending = 0;
    ClearTranslation();
    // content is resolved before fnames, which copies it; the other way round fnames could pick up
    // -2. For example (5, -2, -2, -2) gives 5 for all four, while (5, 0, -2, -2) gives content 0,
    // dialog 5 and fnames 0.
    if (content == -2) content = output;
    if (dialog == -2) dialog = output;
    if (fnames == -2) fnames = content;

    if (!output && !content && !fnames && !dialog)
    {
        contentCharset = 0;
        // ClearTranslation has reset the client's own state, but not this global setting.
        GlobalCharSet::Set(0);
        return;
    }
    unicode = true;
    ClientEnvUseCharSet(env, output);
    contentCharset = content;
    outputCharset = output;
    GlobalCharSet::Set(fnames);
    // The current directory and the configuration found from it are read again, now that the
    // environment uses the new character set.
    cwd.Clear();
    Unsettle();
    ClientEnvLoadConfig(env, GetCwd());

    // When no converter exists for the pair, transVars stays the client and values pass
    // unconverted. File names in the same character set share the dictionary instead of getting a
    // second one.
    if (output)
        if (CharSetCvt* cvt = CharSetCvt::NewForPair(CharSetApi::Utf8, output))
        {
            transVars = new TransDict(this, cvt);
            if (fnames == output) transFnames = transVars;
        }
    // With fnames 0 this is skipped, and file names stay unconverted even while other variables
    // are translated.
    if (fnames && fnames != output)
        if (CharSetCvt* cvt = CharSetCvt::NewForPair(CharSetApi::Utf8, fnames))
            transFnames = new TransDict(this, cvt);
    if (dialog)
        if ((dialogCvt = CharSetCvt::NewForPair(CharSetApi::Utf8, dialog)))
            dialogRevCvt = dialogCvt->Reverse();
}
