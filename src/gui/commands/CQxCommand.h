// CQxCommand: the base of every server command. It holds the arguments,
// the connection (its own CGuiClient, or one shared by a composite
// command), the reply target and message, the server-lock key and the
// error state, and receives the server's output through virtual
// callbacks that its connection's CGuiClientUser calls.
//
// Life: the creator builds it, calls Init and the subclass's Run (which
// sets the arguments and calls CQxCommand::Run). A synchronous command
// runs on the caller's thread and belongs to the caller. An asynchronous
// one runs under the server lock on a worker that CQxCommandRunner
// starts. From the moment Run answers true it has one owner at a time:
// its creator while it waits in the queue (deleting it takes it out of
// the queue), then its worker, then, once the reply is posted with the
// command as payload, the reply target, which takes it from the message
// and deletes it. A reply whose target is gone is dropped and the
// command deleted with it; at quitting the worker deletes it unreplied,
// and a queued command the runner refuses then is deleted as it leaves
// the queue.
// A command whose Run answered false was refused: the server was busy
// and it may not wait, or the runner is stopping. It belongs to its
// creator still, nothing of it ran, a key it took itself is given back
// (one its creator gave stays the creator's) and a status line says
// that the server is busy.
//
// Threads: the creator's thread until Run, then the thread that runs it;
// the members are not locked.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CServerState.h"
#include "MessageBus.h"
#include "QxKeepAlive.h"
#include "QxServerText.h"

class CGuiClient;
class ClientMerge;
class Error;
class FileSys;
class StrBuf;
class StrDict;
class StrPtr;

class CQxCommand : public guiplatform::MessagePayload, public CQxQueuedCommand
{
public:
    // Files per server call of a command over a file list.
    static constexpr int kFilesPerCall = 20;

    // With a connection the command runs on it and leaves it open;
    // without one it makes and owns its own.
    explicit CQxCommand(CGuiClient* shared = nullptr);
    ~CQxCommand() override;
    CQxCommand(const CQxCommand&) = delete;
    CQxCommand& operator=(const CQxCommand&) = delete;

    // Called right after construction; a non-zero key is one the caller
    // took (and, with holdLock, gives back itself).
    virtual bool Init(guiplatform::TargetId replyWnd, bool async, bool holdLock = false,
                      int serverKey = 0);
    // A synchronous sub-command that owner runs on its own worker, under
    // owner's key.
    bool InitUnder(const CQxCommand& owner) { return Init(0, false, false, owner.GetServerKey()); }
    // Before Run: the command goes to that port as that user (empty: the
    // library's own) and leaves the settings store, the server state and
    // this run's password alone; for lists of another server.
    void SetOwnConnection(const std::wstring& port, const std::wstring& user);

    // The server's output. match is the message without translation, the
    // one to compare; display the one to show (the same without a
    // message language).
    virtual void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display);
    // The same line in the server's character set, before it is made
    // wide (display the same object as match without a message
    // language). The default converts it and calls OnOutputInfo; a
    // command that keeps a large output as it came takes it here.
    virtual void OnOutputInfoBytes(char level, const StrPtr& match, const StrPtr& display);
    virtual void OnOutputTagged(StrDict* record);
    virtual void OnOutputText(const std::wstring& text, int length);
    // Recognises the server errors every command shares (password and
    // login demands, Unicode refusals, permission, unknown client ...).
    virtual void OnOutputError(char level, const std::wstring& match, const std::wstring& display);
    // True when the subclass has dealt with an error the base does not
    // know; false shows it as a warning.
    virtual bool HandleSpecificError(const std::wstring& match, const std::wstring& display);
    virtual void OnErrorPause(const std::wstring& text, Error* e);
    virtual bool AllowPasswordRetry();
    virtual void OnInputData(StrBuf* buf, Error* e);
    virtual int OnResolve(ClientMerge* merger, Error* e);
    virtual void OnPrompt(const StrPtr& prompt, StrBuf& reply, bool noEcho, Error* e);
    // The server sent a form definition beside its output.
    virtual void OnFormDefinition(const std::wstring& definition);
    // The server asks for two files to be compared.
    virtual void OnDiff(FileSys* f1, FileSys* f2, int doPage, const char* flags, Error* e);
    // True: started without a key while the server is busy, the command
    // waits in the queue; false: Run refuses it.
    virtual bool IsQueueable();
    virtual bool AddNextFileArgs();
    virtual void BeforeRun(bool* done);
    virtual void AfterRun();
    virtual void CheckMoreFiles(bool* done);

    int AddArg(const std::wstring& arg);
    int AddArg(int arg);
    void ClearArgs(int from = 0);
    const std::vector<std::wstring>& GetArgs() const { return m_Args; }

    // Starts the command. False when it was refused (see above): the
    // server is busy and it may not wait, or the runner is stopping.
    bool Run();

    int GetServerKey() const { return m_HasServerKey ? m_ServerKey : 0; }
    bool HasServerKey() const { return m_HasServerKey; }
    void SetServerKey(int key) override;
    // Drops the key without giving it back: the one who took it for this
    // synchronous command (the wait for the server) gives it back.
    void ForgetServerKey()
    {
        m_ServerKey = 0;
        m_HasServerKey = false;
    }
    // An asynchronous command gives its key back; a synchronous one
    // leaves that to its caller.
    void ReleaseServerLock();

    bool GetError() const { return m_FatalError; }
    bool GetNonFatalError() const { return m_NonFatalError; }
    bool GetTriggerFailed() const { return m_TriggerFailed; }
    void SetTriggerFailed() { m_TriggerFailed = true; }
    bool GetPasswordCancelled() const { return m_PasswordCancelled; }
    const std::wstring& GetErrorText() const { return m_ErrorText; }
    std::vector<std::wstring>& GetStrList() { return m_StrList; }
    uint32_t GetReplyMsg() const { return m_ReplyMsg; }
    void SetReplyMsg(uint32_t message) { m_ReplyMsg = message; }
    guiplatform::TargetId GetReplyWnd() const { return m_ReplyWnd; }
    bool IsAsync() const { return m_Async; }
    const std::wstring& GetName() const { return m_Name; }
    const std::wstring& GetFunction() const { return m_Function; }
    CGuiClient* GetClient() const { return m_pClient; }
    bool HitMaxFileSeeks() const { return m_HitMaxFileSeeks; }
    void SetHitMaxFileSeeks(bool hit) { m_HitMaxFileSeeks = hit; }
    void SetIgnorePermissionError(bool ignore) { m_IgnorePermissionError = ignore; }
    void SetUseTagged(bool tagged) { m_UseTagged = tagged; }
    // The library's error behind the OnOutputError call in progress, for
    // commands that recognise an error by its message id; null otherwise.
    const Error* GetCurrentError() const { return m_pCurrentError; }
    void SetCurrentError(const Error* e) { m_pCurrentError = e; }

    // Kept for the caller's reply handler.
    int m_CallerValue = 0;
    intptr_t m_CallerItem = 0;
    std::wstring m_CallerText;

    // The steps of a run; see the .cpp.
    void ExecCommand();
    // Ends a run that threw out of ExecCommand as a failed one: the
    // error shown, the connection and an asynchronous command's key
    // given back, the reply sent (or the command deleted at quitting).
    void FailRun(const std::wstring& text);
    bool InitConnection();
    std::wstring ReleaseClient(Error& e);
    // From the queue: hands the command to CQxCommandRunner, which runs
    // ExecCommand on a worker of its own (or deletes it when the runner
    // refuses it).
    void StartThread() override;
    // The run's cancel flag, given by the runner before the worker starts.
    void SetCancelFlag(std::shared_ptr<const std::atomic<bool>> cancel)
    {
        m_KeepAlive.SetCancelFlag(std::move(cancel));
    }
    void PostClientUnknown();

    // The trace line of the run ("qx" and the arguments).
    std::wstring TraceLine() const;

protected:
    // The command's own list: the worker sends it kFilesPerCall files per
    // call, and nobody else reads or changes it while the command runs.
    void SetFileList(std::vector<std::wstring> files);

    int m_ServerKey = 0;
    bool m_HasServerKey = false;
    bool m_HoldLock = false;
    bool m_Async = false;
    bool m_SharedClient = false;
    bool m_UseTagged = true;
    bool m_Connected = false;
    bool m_ClientReleased = true;
    std::wstring m_Name = L"Command base class";
    std::wstring m_Function = L"Function unassigned";
    CGuiClient* m_pClient = nullptr;
    guiplatform::TargetId m_ReplyWnd = 0;
    uint32_t m_ReplyMsg = 0;
    QxKeepAlive m_KeepAlive;
    std::vector<std::wstring> m_Args;
    std::vector<CNarrowText> m_NarrowArgs;
    int m_FileArgsStart = 0;
    size_t m_NextFile = 0;
    std::vector<std::wstring> m_OwnFiles;
    std::vector<std::wstring> m_StrList;
    bool m_HitMaxFileSeeks = false;
    bool m_FatalError = false;
    bool m_NonFatalError = false;
    bool m_TriggerFailed = false;
    bool m_PasswordCancelled = false;
    bool m_IgnorePermissionError = false;
    bool m_OwnConnection = false;
    std::wstring m_OwnUser;
    std::wstring m_ErrorText;
    bool m_CharsetRetry = false;
    const Error* m_pCurrentError = nullptr;

    // After a sub-command's run: when it did not start this command is
    // fatal with failText, else it takes the sub-command's fatal state.
    // True when this command is not fatal.
    bool TakeSubResult(bool started, const CQxCommand& sub, const wchar_t* failText);

    // The application's quitting flag, for an asynchronous command: the
    // command then gives its key back and its output is ignored.
    bool QuitNow();

private:
    enum class PasswordRetry
    {
        kRetry,
        kNoRetry,
    };

    // One server call with the narrow arguments, repeated after a
    // character-set refusal.
    void RunServerCall();
    // After a call: a connection that cannot carry another call ends the
    // command.
    void CheckConnection();
    PasswordRetry RetryPassword();
    PasswordRetry LoginAndRetry(const std::wstring& password);
    bool AskPassword(std::wstring& password, bool& keep);
    // Sends the password-must-change message to the main window; true
    // when the user set a new password.
    bool AskPasswordChange();
    // While this command runs synchronously without a key on the
    // caller's behalf, the busy flag is lowered around fn.
    template <class Fn> void WithBusyLowered(Fn fn);
    // True when the runner took the command.
    bool StartWorker();
    // The busy status line; false, for Run to answer.
    bool Refused();

    std::thread::id m_ThreadId;
    bool m_QuitSeen = false;
    bool m_DropReported = false;
};

// The server state and settings of the installed application.
CServerState& QxServerState();
