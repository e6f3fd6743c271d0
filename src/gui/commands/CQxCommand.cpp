/*
 * Carries a server command from its start to its reply. Run takes the server lock, queues the
 * command or refuses it; ExecCommand then connects, sends the arguments batch by batch and hands
 * an asynchronous command on to its reply target. While a call runs, the output callbacks only
 * record what the server said, in members and in the shared server state, and the loop reads those
 * flags afterwards to decide whether to repeat, go on or stop. Password demands are answered
 * between calls by RetryPassword, character-set refusals inside RunServerCall. The connection is
 * closed and the lock given back before the reply is posted, because the command may be deleted
 * from then on.
 */
#include "CQxCommand.h"

#include <chrono>
#include <cstdlib>

#include "CCmd_Login.h"
#include "CGuiClient.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxCommandRunner.h"
#include "Error.h"
#include "Md5Hash.h"
#include "MsgRpc.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxServerLevels.h"
#include "QxServerMessages.h"

namespace
{
// How often one call is repeated after the server refused the character
// set or the password: each answer changes what we send, so a server
// that keeps refusing is not going to accept.
constexpr int kMaxRepeats = 4;

CQxAppState& App()
{
    if (CQxAppState* app = GetAppState()) return *app;
    // Only for code that runs without an installed application (tools).
    static CQxAppState fallback;
    return fallback;
}

bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

// The user's cancel ends the wait with this message, whatever severity
// the transport gives it.
bool IsInterrupt(const Error& e)
{
    return qxmsg::Carries(e, MsgRpc::subsystem, MsgRpc::TcpRecvInterrupted.SubCode());
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

CServerState& QxServerState()
{
    return App().m_ServerState;
}

CQxCommand::CQxCommand(CGuiClient* shared)
{
    m_Args.reserve(30);
    m_NarrowArgs.reserve(30);
    if (shared)
    {
        m_pClient = shared;
        m_SharedClient = true;
    }
    else
        m_pClient = new CGuiClient;
    int sleep = App().m_Settings.m_MultiProcessorSleep.load(std::memory_order_relaxed);
    // An odd setting is stored negated and an even one as it is: 5 becomes -5, 4 stays 4. The
    // variable is global, so constructing a command refreshes it for the others too.
    g_commandDelay.store(sleep & 1 ? -sleep : sleep, std::memory_order_relaxed);
}

CQxCommand::~CQxCommand()
{
    // A command deleted while it waits in the queue must not be started.
    QxServerState().RemoveQueued(this);
    Error ignored;
    // Does nothing more after a finished run on an own connection. For a command that never ran it
    // deletes the connection the constructor made, and for one on a shared connection it takes the
    // command off again.
    ReleaseClient(ignored);
    CQxAppState& app = App();
    if (m_Async && !app.m_ServerState.IsQuitting() && app.HasMainWindow())
        if (CQxAppHost* host = app.GetHost())
            host->UpdateCaption(!m_FatalError && !m_NonFatalError);
}

bool CQxCommand::Init(guiplatform::TargetId replyWnd, bool async, bool holdLock, int serverKey)
{
    m_ReplyWnd = replyWnd;
    m_Async = async;
    m_HoldLock = holdLock;
    // Zero stands for no key; Run then has to find out for itself whether the server is free.
    if (serverKey) SetServerKey(serverKey);
    return true;
}

void CQxCommand::SetServerKey(int key)
{
    m_ServerKey = key;
    m_HasServerKey = true;
}

// May be called more than once in a run: the key is forgotten as it is given back, so a release in
// QuitNow followed by another at the end of the run returns it a single time.
void CQxCommand::ReleaseServerLock()
{
    if (!m_Async) return;
    int key = m_HasServerKey ? m_ServerKey : 0;
    if (m_HasServerKey) App().ReleaseServerLock(key);
    m_ServerKey = 0;
    m_HasServerKey = false;
}

int CQxCommand::AddArg(const std::wstring& arg)
{
    m_Args.push_back(arg);
    return int(m_Args.size());
}

int CQxCommand::AddArg(int arg)
{
    return AddArg(std::to_wstring(arg));
}

void CQxCommand::ClearArgs(int from)
{
    // Only ever shortens the list: with five arguments, 2 keeps the first two, while 5 or a
    // negative value changes nothing.
    if (from >= 0 && size_t(from) < m_Args.size()) m_Args.resize(size_t(from));
}

void CQxCommand::SetFileList(std::vector<std::wstring> files)
{
    m_OwnFiles = std::move(files);
    m_NextFile = 0;
}

// The defaults of the callbacks.

void CQxCommand::OnOutputInfo(char, const std::wstring&, const std::wstring& display)
{
    if (QuitNow()) return;
    PostStatusMsg(display, kStatusWarning);
}

void CQxCommand::OnOutputInfoBytes(char level, const StrPtr& match, const StrPtr& display)
{
    const std::wstring wideMatch = FromServerCharSet(match);
    // The addresses are compared, not the texts: the same object means there is no translation,
    // and one conversion serves both parameters.
    if (&display == &match) return OnOutputInfo(level, wideMatch, wideMatch);
    OnOutputInfo(level, wideMatch, FromServerCharSet(display));
}

void CQxCommand::OnOutputTagged(StrDict*) {}
void CQxCommand::OnOutputText(const std::wstring&, int) {}
bool CQxCommand::HandleSpecificError(const std::wstring&, const std::wstring&)
{
    return false;
}

void CQxCommand::OnErrorPause(const std::wstring& text, Error*)
{
    if (QuitNow()) return;
    PostStatusMsg(text, kStatusError);
}

bool CQxCommand::AllowPasswordRetry()
{
    // A password demand from a server other than the current one must not lead to a prompt or to a
    // login with the current settings, so such a command simply fails.
    return !m_OwnConnection;
}

void CQxCommand::SetOwnConnection(const std::wstring& port, const std::wstring& user)
{
    m_OwnConnection = true;
    m_OwnUser = user;
    m_pClient->SetForeign();
    m_pClient->SetPort(port);
}
void CQxCommand::OnInputData(StrBuf*, Error*) {}
int CQxCommand::OnResolve(ClientMerge*, Error*)
{
    return 0;
}
void CQxCommand::OnPrompt(const StrPtr&, StrBuf&, bool, Error*) {}
void CQxCommand::OnFormDefinition(const std::wstring&) {}
void CQxCommand::OnDiff(FileSys*, FileSys*, int, const char*, Error*) {}
bool CQxCommand::IsQueueable()
{
    return false;
}
void CQxCommand::BeforeRun(bool*) {}
void CQxCommand::AfterRun() {}

bool CQxCommand::AddNextFileArgs()
{
    // Drops the previous batch and keeps the arguments before m_FileArgsStart. A subclass with a
    // file list must set that index behind its fixed arguments, or the command name goes too. 45
    // files are sent as batches of 20, 20 and 5.
    ClearArgs(m_FileArgsStart);
    for (int n = 0; n < kFilesPerCall && m_NextFile < m_OwnFiles.size(); ++n)
        AddArg(m_OwnFiles[m_NextFile++]);
    // The result is the new value of done in CheckMoreFiles: false asks for another server call
    // with the batch just added.
    return false;
}

void CQxCommand::CheckMoreFiles(bool* done)
{
    // Without a file list both sides are 0, so the command is done after one call.
    if (m_NextFile < m_OwnFiles.size())
    {
        if (!*done) *done = AddNextFileArgs();
    }
    else
        *done = true;
}

bool CQxCommand::TakeSubResult(bool started, const CQxCommand& sub, const wchar_t* failText)
{
    if (!started)
    {
        m_FatalError = true;
        m_ErrorText = failText;
        return false;
    }
    // Only the fatal flag is taken over from a sub-command that ran; its error text stays with it.
    m_FatalError = sub.GetError();
    return !m_FatalError;
}

bool CQxCommand::QuitNow()
{
    // A synchronous command never sees the quitting flag here, so the paths that delete the
    // command on quitting cannot reach an object its caller owns.
    if (!m_Async || !QxServerState().IsQuitting()) return false;
    // The lock goes back the first time quitting is noticed, even with m_HoldLock set; later calls
    // only repeat the answer.
    if (!m_QuitSeen)
    {
        m_QuitSeen = true;
        ReleaseServerLock();
    }
    return true;
}

void CQxCommand::PostClientUnknown()
{
    CQxAppState& app = App();
    if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current())
        if (app.GetMainWindow()) bus->Post(app.GetMainWindow(), WM_CLIENT_UNKNOWN, 0, 0);
}

// Starting.

bool CQxCommand::Run()
{
    CServerState& state = QxServerState();
    // With a shared connection or a key from the creator, the right to talk to the server is
    // already settled, so the lock and the queue are passed over.
    if (!m_SharedClient && !m_HasServerKey)
    {
        if (!m_Async)
        {
            // A synchronous command talks to the server beside the lock;
            // it only keeps out of the way of a running operation.
            if (state.IsBusy()) return Refused();
            ExecCommand();
            return true;
        }
        // The busy test and the taking of the key are one step: a command
        // is never started beside another.
        int key = 0;
        if (App().GetServerLock(key))
        {
            SetServerKey(key);
            if (StartWorker()) return true;
            ReleaseServerLock(); // the key this run took
            return Refused();
        }
        if (!IsQueueable()) return Refused();
        // Run answers true although nothing has been sent yet; StartThread takes over when the
        // command leaves the queue.
        state.QueueCommand(this);
        return true;
    }
    if (!m_Async)
    {
        ExecCommand();
        return true;
    }
    // A key the caller gave stays the caller's when the runner refuses.
    return StartWorker() || Refused();
}

bool CQxCommand::StartWorker()
{
    // Once the runner took it, the command may be gone at any moment (its
    // reply handled): nothing here touches it.
    return CQxCommandRunner::Get().Start(this);
}

bool CQxCommand::Refused()
{
    PostStatusMsg(FormatStringResource(IDS_COMMAND_SERVER_BUSY, {m_Name}), kStatusWarning);
    return false;
}

void CQxCommand::StartThread()
{
    // Started from the queue, long after Run answered: no creator waits
    // for the answer, so a command the runner refuses (the program is
    // quitting) gives its key back and is deleted here.
    if (StartWorker()) return;
    ReleaseServerLock();
    delete this;
}

// The connection.

bool CQxCommand::InitConnection()
{
    CQxAppState& app = App();
    CQxSettings& settings = app.m_Settings;
    // Pairs with RemoveCommand in ReleaseClient. Clearing m_ClientReleased records that this is
    // owed, also when the connect below fails.
    m_pClient->PushCommand(this);
    m_ClientReleased = false;
    auto announce = [&]
    {
        m_pClient->SetVersion(app.GetVersionText().c_str());
        m_pClient->Put("prog", "FendoQuorl");
        m_pClient->PutEmpty("enableStreams");
        m_pClient->SetProtocol("enableStreams", "");
    };
    if (m_SharedClient)
    {
        announce();
        return true;
    }
    // Only an own connection chooses its output form here; on a shared one m_UseTagged has no
    // effect.
    if (m_UseTagged)
        m_pClient->UseTaggedOutput();
    else
        m_pClient->UseSpecString();
    // The server's file services may touch only the current client's
    // workspace (a root of "/" refuses them all).
    std::wstring root = app.GetClientRoot();
    if (!root.empty()) m_pClient->SetWorkspaceRoot(CUtf8Text(root).Text());
    // Cancel holds from the connect on: an unreachable server does not
    // keep the command waiting.
    m_pClient->SetKeepAlive(&m_KeepAlive);
    Error e;
    m_pClient->Init(e);
    // A warning already counts as a failed connect. m_Connected stays false, so ReleaseClient
    // deletes the connection without closing it.
    if (e.GetSeverity() > E_INFO)
    {
        m_ErrorText = FormatServerText(ErrorToString(e, EF_NEWLINE));
        m_FatalError = true;
        SleepMs(500);
        return false;
    }
    m_Connected = true;
    announce();
    // Leaves before the settings are compared below, so the client, user and password of another
    // server never get into the settings store.
    if (m_OwnConnection)
    {
        // This run's password belongs to the current server.
        if (!m_OwnUser.empty()) m_pClient->SetUser(m_OwnUser);
        m_pClient->SetPassword(std::wstring());
        return true;
    }

    // A value the connection found that differs from the stored one goes into the settings first;
    // then the settings are read back and their answer is put on the connection. User and password
    // follow the same order, so the settings have the last word on what is sent.
    std::wstring client = AnsiToWide(m_pClient->GetClient());
    if (client != settings.GetClient(true)) settings.SetClient(client, false, true, false);
    m_pClient->SetClient(settings.GetClient(false));

    std::wstring user = FromServerCharSet(m_pClient->GetUser());
    if (user != settings.GetUser(true)) settings.SetUser(user, false, true, false);
    m_pClient->SetUser(settings.GetUser(false));

    std::wstring password = AnsiToWide(m_pClient->GetPassword());
    if (password != settings.GetPassword(true)) settings.SetPassword(password, false, true, false);
    // From the ticket level on an empty password is sent. While the level is unknown the
    // connection keeps the password it found, and the settings are told of it. For older known
    // levels the password comes from the settings.
    int level = app.m_ServerState.m_ServerLevel.load(std::memory_order_relaxed);
    if (level >= kLevelTicketLogin)
        m_pClient->SetPassword(std::wstring()); // the login ticket speaks for us
    else if (level == kLevelUnknown)
        settings.SetPassword(password, true, false, false);
    else
        m_pClient->SetPassword(settings.GetPassword(false));

    settings.SetHost(AnsiToWide(m_pClient->GetHost()));
    return true;
}

// The first call after InitConnection takes the command off the connection, then closes and
// deletes an own one. Later calls find m_pClient null and do nothing. m_ClientReleased starts out
// true, so a command that never ran goes to the second branch, which deletes the connection
// without a RemoveCommand that nothing pushed. A shared connection is neither closed nor deleted.
// A fatal error or a cancel is dealt with here and cleared from e; anything milder is left for the
// caller.
std::wstring CQxCommand::ReleaseClient(Error& e)
{
    if (!m_ClientReleased)
    {
        m_pClient->RemoveCommand();
        if (!m_SharedClient)
        {
            if (m_Connected)
            {
                m_pClient->Close(e);
                m_Connected = false;
            }
            bool cancelled = IsInterrupt(e);
            if (cancelled || (e.GetSeverity() > E_INFO && e.IsFatal()))
            {
                // A cancel is the user's own: a warning, not an error box.
                if (!m_DropReported && !m_QuitSeen)
                    PostStatusMsg(cancelled ? LoadStringResource(IDS_COMMAND_CANCELLED)
                                            : ErrorToString(e, EF_NEWLINE),
                                  cancelled ? kStatusWarning : kStatusError);
                if (cancelled) m_FatalError = true;
                e.Clear(); // reported
            }
            delete m_pClient;
            m_pClient = nullptr;
        }
        m_ClientReleased = true;
    }
    else if (!m_SharedClient && m_pClient)
    {
        delete m_pClient;
        m_pClient = nullptr;
    }
    return m_Name;
}

// The run loop.

std::wstring CQxCommand::TraceLine() const
{
    // This command gets a fixed line, so that its arguments do not appear among the status
    // messages.
    if (m_Name == L"Password") return L"qx passwd";
    std::wstring line = L"qx";
    for (const std::wstring& arg : m_Args)
        line += L" " + arg;
    return line;
}

void CQxCommand::RunServerCall()
{
    for (int repeat = 0;; ++repeat)
    {
        m_CharsetRetry = false;
        // Holds pointers into m_NarrowArgs, which must stay unchanged until the call returns.
        // Element 0 is the function and is passed to Run, so the arguments start at 1.
        std::vector<const char*> texts;
        for (size_t i = 1; i < m_NarrowArgs.size(); ++i)
            texts.push_back(m_NarrowArgs[i].Bytes().c_str());
        if (!texts.empty()) m_pClient->PutArgs(int(texts.size()), texts.data());
        m_pClient->Run(m_NarrowArgs[0].Bytes().c_str());
        CheckConnection();
        if (!m_CharsetRetry || m_FatalError || QuitNow()) return;
        // The first call has repeat 0, so the fourth refusal gives 3 + 1 = 4 and ends the command:
        // four calls at most.
        if (repeat + 1 >= kMaxRepeats)
        {
            m_FatalError = true;
            return;
        }
        m_pClient->SyncCharset();
    }
}

void CQxCommand::CheckConnection()
{
    if (!m_pClient->Dropped()) return;
    // Whatever the server sent before the connection went is partial:
    // the command has failed, and no further batch is sent.
    m_FatalError = true;
    if (m_DropReported || QuitNow()) return;
    // ReleaseClient and the end of ExecCommand check this flag before they report, so one lost
    // connection gives one message.
    m_DropReported = true;
    const Error& why = m_pClient->GetClientObject()->ConnectionError();
    const bool cancelled = IsInterrupt(why);
    if (cancelled)
        m_ErrorText = LoadStringResource(IDS_COMMAND_CANCELLED);
    else if (why.Test())
        m_ErrorText = FormatServerText(ErrorToString(why, EF_NEWLINE));
    PostStatusMsg(m_ErrorText, cancelled ? kStatusWarning : kStatusError);
}

// The whole run, on the caller's thread or on a worker. An asynchronous command with its own
// connection has been handed on or deleted when this returns, so the code that called it must not
// touch the command again.
void CQxCommand::ExecCommand()
{
    CQxAppState& app = App();
    CServerState& state = app.m_ServerState;
    CQxSettings& settings = app.m_Settings;
    auto tracing = [&] { return settings.m_ShowCommandTrace.load(std::memory_order_relaxed) != 0; };

    m_FatalError = false;
    if (!InitConnection())
        PostStatusMsg(m_ErrorText, kStatusError);
    else
    {
        bool done = false;
        // A subclass that sets done here skips the server calls altogether; AfterRun still follows
        // unless the command is fatal.
        BeforeRun(&done);
        while (!done && !QuitNow())
        {
            m_ErrorText.clear();
            // Each pass starts without an error, so a fatal state set in BeforeRun lasts only if
            // done was set with it.
            m_FatalError = false;
            m_NarrowArgs.clear();
            for (const std::wstring& arg : m_Args)
                m_NarrowArgs.push_back(ToServerCharSet(arg));
            // RunServerCall reads element 0 unconditionally, so an empty argument list is given
            // one empty entry.
            if (m_NarrowArgs.empty()) m_NarrowArgs.push_back(ToServerCharSet(L""));
            m_Function = m_Args.empty() ? std::wstring() : m_Args[0];
            if (tracing()) PostStatusMsg(L"Executing " + TraceLine(), kStatusInfo);

            RunServerCall();
            // OnOutputError sets these flags during the call, and they are shared through the
            // server state. At most kMaxRepeats retries follow the first call, so with 4 the
            // server sees the command five times, not counting character-set repeats.
            for (int repeat = 0;
                 !m_DropReported && !QuitNow() && AllowPasswordRetry() &&
                 (state.m_NeedPassword || state.m_PasswordChanged || state.m_PasswordNotAllowed);
                 ++repeat)
            {
                if (repeat >= kMaxRepeats || RetryPassword() != PasswordRetry::kRetry) break;
                state.m_NeedPassword = false;
                state.m_PasswordChanged = false;
                state.m_PasswordNotAllowed = false;
                // The password demand itself made the command fatal. Clearing that lets the
                // repeated call alone decide the result; when the loop breaks off instead, the
                // flag stands and ends the run.
                m_FatalError = false;
                if (tracing()) PostStatusMsg(L"Re-executing " + TraceLine(), kStatusInfo);
                RunServerCall();
            }
            // One failed batch ends the command, and the files after it are not sent.
            if (m_FatalError || QuitNow()) break;
            CheckMoreFiles(&done);
        }
    }

    // Both tests can hold only for an asynchronous command, so deleting it here takes nothing from
    // a caller. QuitNow has already given the key back.
    if (!m_SharedClient && (m_QuitSeen || QuitNow()))
    {
        // The program is closing: no reply, and nobody left to take the
        // command.
        Error ignored;
        ReleaseClient(ignored);
        delete this;
        return;
    }
    // Comes while the connection is open and the key still held, so a subclass can make further
    // server calls in it.
    if (!m_FatalError) AfterRun();
    // The command stays on the shared connection until its destructor calls ReleaseClient; there
    // is no key to return and no reply to send.
    if (m_SharedClient) return;

    if (m_Async && !m_HoldLock) ReleaseServerLock();
    // A run without a fatal error means that no password demand is left open, so the shared flags
    // are reset. From the ticket level on the stored password is erased as well, since the ticket
    // replaces it.
    if (!m_FatalError && AllowPasswordRetry())
    {
        state.m_NeedPassword = false;
        state.m_PasswordChanged = false;
        state.m_PasswordNotAllowed = false;
        if (state.m_ServerLevel.load(std::memory_order_relaxed) >= kLevelTicketLogin)
        {
            settings.SetPassword(std::wstring(), false, true, false);
            settings.SetPassword(std::wstring(), true, false, false);
        }
    }
    Error e;
    ReleaseClient(e);
    // ReleaseClient has cleared a fatal error or a cancel, so only a warning or a plain failure
    // from closing is left to show.
    if (!m_DropReported && (e.GetSeverity() == E_WARN || e.GetSeverity() == E_FAILED))
    {
        std::wstring text = ErrorToString(e, EF_NEWLINE);
        int level = kStatusWarning;
        // By its id; a text that came without one (an old server's
        // line) is read for the name.
        if (e.IdCount() ? qxmsg::IsConnectionReset(e) : Contains(text, L"WSAECONNRESET"))
        {
            m_FatalError = true;
            level = kStatusError;
        }
        PostStatusMsg(text, level);
    }

    // A synchronous command stays its caller's: handing it to a reply
    // target as well would give it two owners.
    if (!m_Async) return;
    // The target and the message are copied out first, because the members may be gone once the
    // payload is posted. Without a bus or a target the unique_ptr still owns the command and
    // deletes it on leaving the function.
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    guiplatform::TargetId target = m_ReplyWnd;
    uint32_t message = m_ReplyMsg;
    uintptr_t self = reinterpret_cast<uintptr_t>(this);
    CQxCommandRunner::Get().NoteHandedOn(this);
    std::unique_ptr<guiplatform::MessagePayload> payload(this);
    // From here on the command is the bus's (or already deleted).
    if (bus && target) bus->Post(target, message, self, 0, std::move(payload));
    CQxCommandRunner::Get().NoteReplyPosted();
}

// Follows the end of ExecCommand for a run that threw: the same order of connection, key and
// reply, but without AfterRun and without resetting the password flags.
void CQxCommand::FailRun(const std::wstring& text)
{
    m_FatalError = true;
    m_ErrorText = text;
    // The exception may have come after ExecCommand released the connection; the flag prevents a
    // second release.
    if (!m_SharedClient && !m_ClientReleased)
    {
        Error ignored;
        try
        {
            ReleaseClient(ignored);
        }
        catch (...)
        {
            // The connection is gone with the run; only its end matters.
        }
    }
    // The composite command that owns the connection learns of the failure through GetError; no
    // reply is sent from here.
    if (m_SharedClient) return;
    if (m_Async && (m_QuitSeen || QxServerState().IsQuitting()))
    {
        ReleaseServerLock();
        delete this;
        return;
    }
    PostStatusMsg(text, kStatusError);
    if (!m_Async) return;
    if (!m_HoldLock) ReleaseServerLock();
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    guiplatform::TargetId target = m_ReplyWnd;
    uint32_t message = m_ReplyMsg;
    uintptr_t self = reinterpret_cast<uintptr_t>(this);
    CQxCommandRunner::Get().NoteHandedOn(this);
    std::unique_ptr<guiplatform::MessagePayload> payload(this);
    if (bus && target) bus->Post(target, message, self, 0, std::move(payload));
    CQxCommandRunner::Get().NoteReplyPosted();
}

// Recognised server errors.

void CQxCommand::OnOutputError(char, const std::wstring& match, const std::wstring& display)
{
    // A text recognised below normally returns at once, so the order of the tests counts, and
    // HandleSpecificError sees only what falls through them all.
    if (QuitNow()) return;
    CQxAppState& app = App();
    CServerState& state = app.m_ServerState;
    CQxSettings& settings = app.m_Settings;

    // These server messages are matched by their text: the numbers the
    // server gives them are its own and listed nowhere the client could
    // rely on, and servers before structured messages send text alone.
    if (Contains(match, L"Tessaryn password") || Contains(match, L"please login"))
    {
        state.m_NeedPassword = true;
        PostStatusMsg(display, kStatusWarning);
        m_ErrorText = LoadStringResource(IDS_SERVER_NEEDS_PASSWORD);
        m_FatalError = true;
        return;
    }
    if (Contains(match, L"Password not allowed at this server security level"))
    {
        state.m_PasswordNotAllowed = true;
        m_ErrorText = display;
        m_FatalError = true;
        return;
    }
    if (Contains(match, L"Password must be set ") ||
        Contains(match, L"server requires the password to be reset"))
    {
        m_FatalError = true;
        // Without a main window nobody can be asked; the message then falls through to the general
        // handling below with the command already fatal.
        if (app.HasMainWindow())
        {
            m_ErrorText = display;
            PostStatusMsg(display, kStatusWarning);
            // Waits for the user inside the server's callback. With a new password the flag makes
            // ExecCommand log in and repeat the call, although the command is marked fatal for
            // now.
            if (AskPasswordChange())
            {
                m_pClient->SetPassword(settings.GetPassword(false));
                state.m_PasswordChanged = true;
            }
            return;
        }
    }
    if (Contains(match, L"Unicode clients require a unicode enabled server."))
    {
        state.m_UnicodeMode = false;
        // RunServerCall sees this once the call has returned, sets the connection's character set
        // anew and sends the call again.
        m_CharsetRetry = true;
        return;
    }
    if (Contains(match, L"Unicode server permits only unicode enabled clients."))
    {
        state.m_UnicodeMode = true;
        // Without a character set to switch to, a repeat would only be refused again, so the
        // command ends here.
        if (settings.GetCharset(false).empty())
        {
            m_ErrorText = L"Unicode server permits only unicode enabled clients.  You must set "
                          L"QXCHARSET to use this server";
            PostStatusMsg(m_ErrorText, kStatusWarning);
            m_FatalError = true;
        }
        else
            m_CharsetRetry = true;
        return;
    }
    if (Contains(match, L"Request too large") && Contains(match, L"maxresults"))
    {
        if (display != match) PostStatusMsg(display, kStatusWarning);
        // Keeps the part before the first semicolon: "Request too large (over 1000); see 'help
        // maxresults'." becomes "Request too large (over 1000)". Without a semicolon the whole
        // text is kept.
        std::wstring text = match.substr(0, match.find(L';'));
        text += LoadStringResource(IDS_MAXRESULTS_PART1) + settings.GetUser(false) +
                LoadStringResource(IDS_MAXRESULTS_PART2);
        PostStatusMsg(text, kStatusError);
        m_FatalError = true;
        return;
    }
    if (Contains(match, L"You don't have permission") ||
        Contains(match, L"no permission for operation"))
    {
        // Leaves the command not fatal, so the remaining file batches are still sent.
        if (m_IgnorePermissionError) return;
        PostStatusMsg(display, kStatusWarning);
        m_FatalError = true;
        return;
    }
    if (Contains(match, L"Client template (-t) only allowed for new client"))
    {
        PostStatusMsg(LoadStringResource(IDS_CLIENT_TEMPLATE_NEW_ONLY), kStatusWarning);
        m_FatalError = true;
        return;
    }
    if (Contains(match, L"Must create client ") ||
        Contains(match, L" - use 'client' command to create it."))
    {
        PostClientUnknown();
        m_FatalError = true;
        return;
    }

    // With this setting on, an error that got this far closes the program, except for the two
    // texts about files not opened or not in the view. The message is posted, so the callback does
    // not wait for the exit.
    if (app.m_bExitOnError.load(std::memory_order_relaxed) &&
        !Contains(match, L" not opened on this client") && !Contains(match, L" not in client view"))
        if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current())
            if (app.GetMainWindow()) bus->Post(app.GetMainWindow(), WM_COMMAND, ID_APP_EXIT, 0);
    int level = state.m_ServerLevel.load(std::memory_order_relaxed);
    // An unknown level is not judged, since nothing is known yet about the server's age.
    if (level > kLevelUnknown && level < kLevelSupported)
    {
        PostStatusMsg(LoadStringResource(IDS_SERVER_TOO_OLD), kStatusError);
        m_FatalError = true;
        return;
    }
    if (Contains(match, L"Purely numeric name not allowed")) m_NonFatalError = true;
    if (!HandleSpecificError(match, display)) PostStatusMsg(display, kStatusWarning);
}

// Password demands.

template <class Fn> void CQxCommand::WithBusyLowered(Fn fn)
{
    CServerState& state = QxServerState();
    // Run refuses a synchronous command without a key while the server is busy. The login, or
    // whatever the main window starts to change the password, would be refused on account of the
    // very operation that waits for it, so the flag is lowered meanwhile.
    bool lowered = !m_HasServerKey && !m_Async && state.IsBusy();
    if (lowered) state.SetBusyFlag(false);
    fn();
    if (lowered) state.SetBusyFlag(true);
}

bool CQxCommand::AskPasswordChange()
{
    CQxAppState& app = App();
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    if (!bus) return false;
    intptr_t answer = 0;
    // Send waits for the main window's handler, and only an answer of 1 counts as a changed
    // password.
    WithBusyLowered(
        [&]
        { answer = bus->Send(app.GetMainWindow(), WM_PASSWORD_MUST_CHANGE, 1, GetServerKey()); });
    return answer == 1;
}

bool CQxCommand::AskPassword(std::wstring& password, bool& keep)
{
    CQxAppState& app = App();
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    CQxAppHost* host = app.GetHost();
    if (!bus || !host) return false;
    // The dialog needs the main window as its parent. The user-interface
    // thread itself cannot wait for it to appear.
    while (!app.HasMainWindow())
    {
        // On the user-interface thread the wait would block the window it waits for; after
        // shutdown or on quitting no window is going to come.
        if (bus->IsUiThread() || bus->IsShutDown() || app.m_ServerState.IsQuitting()) return false;
        SleepMs(100);
    }
    bool ok = false;
    // The lambda writes to locals through references, which works because this call returns only
    // after the dialog has ended.
    if (!bus->RunOnUiThreadAndWait([&] { ok = host->AskPassword(password, keep); })) return false;
    return ok;
}

// Finds the password first, by asking when the server demanded one and from the settings
// otherwise, and then uses it as the server's level requires: as a digest below the ticket level,
// through a login from there on.
CQxCommand::PasswordRetry CQxCommand::RetryPassword()
{
    CQxAppState& app = App();
    CServerState& state = app.m_ServerState;
    CQxSettings& settings = app.m_Settings;
    int security = state.m_SecurityLevel.load(std::memory_order_relaxed);
    int level = state.m_ServerLevel.load(std::memory_order_relaxed);
    std::wstring password;
    bool remember = false;

    if (state.m_NeedPassword)
    {
        bool keep = false;
        if (!AskPassword(password, keep))
        {
            // The command stays fatal from the demand itself, so giving up here ends the run.
            m_PasswordCancelled = true;
            state.m_NeedPassword = false;
            return PasswordRetry::kNoRetry;
        }
        // At security level 2 the stored password is erased and never remembered, whatever the
        // user ticked. At level 0 or 1 with a ticket server it is erased only when the user chose
        // not to keep it.
        if (security > 1 || (!keep && level >= kLevelTicketLogin))
        {
            settings.SetPassword(std::wstring(), true, true, true);
            // Never setenv while other threads may read the environment:
            // the library reads QXPASSWD through the settings store's
            // environment, which the erase above has emptied.
        }
        remember = security > 1 ? false : keep;
    }
    else
    {
        // Worked out before the flags are cleared. A refusal because of the security level
        // outweighs a change noted earlier.
        bool changed = !state.m_PasswordNotAllowed && state.m_PasswordChanged;
        state.m_PasswordNotAllowed = false;
        state.m_PasswordChanged = false;
        // Must be read before the next line, which may erase it from the settings.
        password = settings.GetPassword(false);
        if (security > 1) settings.SetPassword(std::wstring(), true, false, false);
        // A password the user has just changed goes straight to a login, whatever the server's
        // level.
        if (changed) return LoginAndRetry(password);
    }

    if (level < kLevelTicketLogin)
    {
        // Old servers take the password's digest in place of a login.
        CNarrowText narrow = ToServerCharSet(password);
        Md5Hash md5;
        md5.Update(narrow.Bytes().data(), narrow.Bytes().size());
        StrBuf hex;
        md5.FinalHex(hex);
        password = FromServerCharSet(hex);
        settings.SetPassword(password, true, remember, remember);
        m_pClient->SetPassword(password);
        return PasswordRetry::kRetry;
    }
    return LoginAndRetry(password);
}

CQxCommand::PasswordRetry CQxCommand::LoginAndRetry(const std::wstring& password)
{
    bool failed = true;
    {
        // The login goes to the port and user of this command's connection, not to those in the
        // settings. The inner block destroys the login command before the call is repeated.
        CCmd_Login login;
        login.GetClient()->SetPort(AnsiToWide(m_pClient->GetPort()));
        login.GetClient()->SetUser(FromServerCharSet(m_pClient->GetUser()));
        login.Init(0, false, m_HasServerKey, GetServerKey());
        WithBusyLowered([&] { login.Run(password); });
        failed = login.GetError();
    }
    // Emptied whether or not the login succeeded, so a repeated call relies on the login alone.
    m_pClient->SetPassword(std::wstring());
    return failed ? PasswordRetry::kNoRetry : PasswordRetry::kRetry;
}
