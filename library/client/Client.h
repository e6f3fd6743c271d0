// Client: the client side of one connection to a Tessaryn server. It is
// an Rpc over its own RpcService with the table of client services,
// carries the connection settings (each looked up in the environment on
// first use while it is not set), converts command variables between
// the user's character set and the server's UTF-8, and sends commands
// as "user-" messages while it dispatches the server's requests to the
// ClientUser of the command being served.
//
// Callers go through ClientApi. One thread uses a Client at a time.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HandleTable.h"
#include "Rpc.h"
#include "RpcService.h"
#include "StrBuf.h"

class CharSetCvt;
class ClientUser;
class FileSys;
class EnvSettings;
class IgnoreRules;
class TransDict;

// Holds the service so that it is built before the Rpc over it and
// outlives it.
struct ClientServiceHolder
{
    RpcService ownService;
};

class Client : private ClientServiceHolder, public Rpc
{
public:
    static constexpr int kRing = 4; // slots; at most three commands outstanding

    // Without settings of its own the client makes and owns them.
    explicit Client(EnvSettings* env = nullptr);
    ~Client() override;

    int TraceKind() override { return 0; }

    // Connects (character set, endpoint, transport, handshake) and, when
    // no character set is configured, asks the server in a silent
    // "discover" command.
    void Init(Error& e);
    // "release2", then disconnects. 1 when e or the connection holds a
    // warning or worse or any error was counted.
    int Close(Error& e);

    // Sends "user-" + cmd ("user-help" for null) with the standard
    // variables; the first command of a connection, and the first after
    // a change of user or password, is waited for at once.
    void SendCommand(const char* cmd, ClientUser* ui);
    // Dispatches until that command (null: every command) has finished.
    void WaitForCommands(ClientUser* ui);
    void Run(const char* cmd, ClientUser* ui)
    {
        SendCommand(cmd, ui);
        WaitForCommands(nullptr);
    }

    // The arguments as positional variables, converted like the others.
    void SetArgv(int argc, const char* const* argv);

    // Output, content, file names, dialog; -2 copies another id; all 0
    // turns translation off.
    void SetTranslation(int output, int content = -2, int fnames = -2, int dialog = -2);
    bool IsUnicode() const { return unicode; }
    int GetOutputCharset() const { return outputCharset; }

    // "server2"/"server", "security", "unicode", "nocase"; null for
    // anything else (and for "nocase" when the server did not say so).
    const char* GetProtocol(const char* name);
    void SetProtocol(const char* name, const char* value);
    void SetProtocolV(const char* text);

    // 1 when the connection can carry no further call: a receive error,
    // a send error, or a command ended with a fatal client error.
    int Dropped();
    // The send error when it is a warning or worse, else the receive error.
    const Error& ConnectionError();
    // Marks the connection unusable: nothing more is sent on it, and
    // the commands still outstanding get no more dispatching.
    void MarkDropped(const Error& why);

    // Answers a request: the standard variables again below level 6,
    // the request's variables but "func" and "data", then the function.
    void Confirm(const StrPtr& function);
    ClientUser* CurrentUi();
    void ResetVarCaches();
    // Where handlers read converted variables and file names.
    StrDict* Translated() { return transVars; }
    StrDict* TranslatedFnames() { return transFnames; }
    CharSetCvt* DialogToClient() const { return dialogCvt; }
    CharSetCvt* DialogToServer() const { return dialogRevCvt; }
    HandleTable& Handles() { return handles; }

    int GetErrors() const { return errors; }
    void IncrementErrors() { ++errors; }
    int GetFatals() const { return fatals; }
    void IncrementFatals() { ++fatals; }
    // The error rule of the services: a warning or worse is counted,
    // handed to the command's HandleError and cleared, and prompt
    // memory 2 is forgotten.
    void ReportHandlerError(Error& e);
    // The object a multi-request exchange keeps under a handle name;
    // when there is none, the lookup's error goes through the error rule
    // and the answer is null.
    LastChance* HandledObject(const StrPtr& name, Error& e);

    // Server properties from its "protocol" message.
    int XfilesLevel() const { return xfiles; }
    void SetXfilesLevel(int level) { xfiles = level; }
    bool ServerNoCase() const { return nocase; }
    void SetServerNoCase(bool on) { nocase = on; }
    int SecurityLevel() const { return security; }
    void SetSecurityLevel(int level) { security = level; }
    bool ServerUnicode() const { return serverUnicode; }
    void SetServerUnicode(bool on) { serverUnicode = on; }
    bool ServerKeyChecked() const { return serverKeyOk; }
    void SetServerKeyChecked() { serverKeyOk = true; }
    void SetSyncTime(int t) { syncTime = t; }
    int SyncTime() const { return syncTime; }

    // Prompt memories: 1 the digest of the last digest prompt's
    // password, 2 the last reply given to a prompt.
    StrBuf& PromptMemory1() { return promptMemory1; }
    StrBuf& PromptMemory2() { return promptMemory2; }

    // Settings: a getter of an empty value looks the environment up.
    const StrPtr& GetCharset();
    const StrPtr& GetClient();
    const StrPtr& GetClientNoHost();
    const StrPtr& GetClientPath();
    const StrPtr& GetCwd();
    const StrPtr& GetHost();
    const StrPtr& GetOs();
    const StrPtr& GetPort();
    const StrPtr& GetUser();
    const StrPtr& GetPassword();
    const StrPtr& GetPassword2() const { return password2; }
    const StrPtr& GetLanguage();
    const StrPtr& GetTicketFile();
    const StrPtr& GetTrustFile();
    const StrPtr& GetLoginSSO();
    const StrPtr& GetZeroSync();
    const StrPtr& GetIgnoreFile();
    const StrPtr& GetInitRoot();
    const StrPtr& GetConfig();
    const StrPtr& GetEnviroFile();
    const StrPtr& GetProg() const { return prog; }
    const StrPtr& GetServerAddress() const { return serverAddress; }
    const StrPtr& GetTicketKey() const { return ticketKey; }
    const char* GetLibraryVersion() const;

    void SetCharset(const StrPtr& v) { charset = v; }
    void SetClient(const StrPtr& v) { client = v; }
    void SetCwd(const StrPtr& v);
    void SetCwdNoReload(const StrPtr& v)
    {
        cwd = v;
        Unsettle();
    }
    void SetHost(const StrPtr& v) { host = v; }
    void SetIgnoreFile(const StrPtr& v) { ignoreFile = v; }
    void SetLanguage(const StrPtr& v) { language = v; }
    void SetPassword(const StrPtr& v);
    void SetPort(const StrPtr& v) { port = v; }
    void SetProg(const StrPtr& v) { prog = v; }
    void SetTicketFile(const StrPtr& v)
    {
        ticketFile = v;
        Unsettle();
    }
    void SetTrustFile(const StrPtr& v)
    {
        trustFile = v;
        Unsettle();
    }
    // The program the server may start for parallel transfers, by
    // absolute path; none set refuses them.
    void SetParallelProgram(const StrPtr& v) { parallelProgram = v; }
    const StrPtr& GetParallelProgram() const { return parallelProgram; }
    void SetUser(const StrPtr& v);
    void SetServerAddress(const StrPtr& v) { serverAddress = v; }
    void SetTicketKey(const StrPtr& v) { ticketKey = v; }
    void SetPassword2(const StrPtr& v) { password2 = v; }
    void SetEnviroFile(const StrPtr& v);
    void IgnorePasswdSetting() { flags |= kNoPasswdSetting; }
    // The C-text forms; null counts as empty.
    void SetCharset(const char* v) { SetCharset(StrPtr(v ? v : "")); }
    void SetClient(const char* v) { SetClient(StrPtr(v ? v : "")); }
    void SetCwd(const char* v) { SetCwd(StrPtr(v ? v : "")); }
    void SetCwdNoReload(const char* v) { SetCwdNoReload(StrPtr(v ? v : "")); }
    void SetHost(const char* v) { SetHost(StrPtr(v ? v : "")); }
    void SetIgnoreFile(const char* v) { SetIgnoreFile(StrPtr(v ? v : "")); }
    void SetLanguage(const char* v) { SetLanguage(StrPtr(v ? v : "")); }
    // Unlike the StrPtr form, leaves the second password alone.
    void SetPassword(const char* v);
    void SetPort(const char* v) { SetPort(StrPtr(v ? v : "")); }
    void SetProg(const char* v) { SetProg(StrPtr(v ? v : "")); }
    void SetTicketFile(const char* v) { SetTicketFile(StrPtr(v ? v : "")); }
    void SetUser(const char* v) { SetUser(StrPtr(v ? v : "")); }
    void SetEnviroFile(const char* v) { SetEnviroFile(StrPtr(v ? v : "")); }

    // Each writes through the environment store, then sets the value.
    void StoreCharset(const StrPtr& v, Error& e);
    void StoreClient(const StrPtr& v, Error& e);
    void StoreHost(const StrPtr& v, Error& e);
    void StoreIgnoreFile(const StrPtr& v, Error& e);
    void StoreLanguage(const StrPtr& v, Error& e);
    void StorePassword(const StrPtr& v, Error& e);
    void StorePort(const StrPtr& v, Error& e);
    void StoreUser(const StrPtr& v, Error& e);

    EnvSettings* GetEnv() const { return env; }
    // Made on first use, kept for the connection's life.
    IgnoreRules* GetIgnore();

    // Where the server may have files written, read or removed: the
    // workspace root when one is set, else the client path, else the
    // current directory (';' separates several).
    const StrPtr& GetWorkspaceRoot();
    void SetWorkspaceRoot(const StrPtr& v)
    {
        workspaceRoot = v;
        Unsettle();
    }
    void SetWorkspaceRoot(const char* v) { SetWorkspaceRoot(StrPtr(v ? v : "")); }
    int GetContentCharset() const { return contentCharset; }

    // How a service touches the file a request names.
    enum FileAccess
    {
        kFileThrough = 0,    // content or mode: a link in the last place is followed
        kFileLinkItself = 1, // replaced or removed: the link itself is what changes
        kFileMayBeTemp = 2,  // a copy for a diff, match or merge: the temporary folder too
    };
    // The file object for the request's path variable (through the
    // file-name dictionary) of the wire type: the command's kind of
    // file, the request's character set, the absolute path. Refused,
    // by the error rule, with null: a ticket or trust file, or a path
    // that does not resolve under the workspace root. A missing path
    // variable leaves its fatal error in e.
    FileSys* FileForRequest(const char* pathVar, const StrPtr* type, int access, Error& e);
    // The same check of a path already in local form; 0 with the
    // refusal in e. resolved gets the absolute, normalised path.
    int CheckFilePath(const StrPtr& path, int access, int isLink, StrBuf& resolved, Error& e);
    // Removes the folders left empty above the file, up to (never
    // including) the workspace root the file lies under.
    void RemoveEmptyDirsAbove(const StrPtr& path);
    // Anchors a checked file object (its path as CheckFilePath gave it):
    // the parent folder is opened from the workspace root without
    // following a link, and the object acts relative to it from then on.
    // With create the missing folders are made. A missing folder leaves
    // an anchor that refers to nothing. Refused, by the error rule, with
    // 0: a link or file in the way, or a ticket or trust file (or one of
    // its folders) by identity.
    int AnchorFile(FileSys* f, int access, int create, Error& e);
    // Whether the anchored file's path still leads to the folder it was
    // anchored in; 0 with the refusal in e when the folder was moved or
    // replaced (by a link, say) since.
    int StillAnchored(FileSys* f, Error& e);
    // Temporary files the client made for a handle: the only files in
    // the temporary folder a request may name.
    void NoteOwnTemp(const StrPtr& path);
    void ForgetOwnTemp(const StrPtr& path);
    // Removes, once per folder and connection, what killed runs left of
    // temporary files in the anchored file's folder.
    void SweepStaleTemps(FileSys* f);
    // While set, every file service is refused (a probe of the server
    // asks only for protocol and message services).
    void SetProbing(bool on) { probing = on; }
    // 1 with the refusal reported when file services may not run now.
    int RefusesFileServices(Error& e);

    // The client-case value sent as "clientCase": 0 local names are
    // case-sensitive (this host), 1 they are compared without case.
    static int GetClientCase() { return clientCase.load(std::memory_order_relaxed); }
    static void SetClientCase(int v) { clientCase.store(v, std::memory_order_relaxed); }

protected:
    void DoPut(const StrPtr& name, const StrPtr& value) override;

private:
    // The "trust" command, run here on the arguments put for it.
    void RunTrust(ClientUser* ui);
    enum
    {
        kNoPasswdSetting = 0x100,
    };

    void PutStandardVars(ClientUser* ui);
    void ClearTranslation();
    // The environment's value of the variable into field when it is empty.
    const StrPtr& Lookup(StrBuf& field, const char* variable);
    void ApplyCharset(const StrPtr& name, Error& e);
    // A ticket stored for this connection's port or peer, never for an
    // address only the server named.
    void FindTicket(const StrPtr& user);
    bool TicketKeyTrusted(const StrPtr& key);

    HandleTable handles;
    StrDict* transVars;
    StrDict* transFnames;
    CharSetCvt* dialogCvt = nullptr;
    CharSetCvt* dialogRevCvt = nullptr;
    int charsetPending = 1;
    int outputCharset = 0;
    int contentCharset = 0;
    bool unicode = false;

    ClientUser* ring[kRing] = {};
    int ringHead = 0;
    int ringTail = 0;
    int commandFinished = 0;
    bool serverKeyOk = false;
    bool dropped = false;
    int errors = 0;
    int fatals = 0;

    int xfiles = -1;
    bool nocase = false;
    int security = 0;
    bool serverUnicode = false;

    StrBuf charset, client, clientPath, cwd, host, os, prog, port, serverAddress, user;
    StrBuf password, password2, ticketKey, language, ticketFile, trustFile;
    StrBuf parallelProgram;
    StrBuf promptMemory1, promptMemory2;
    StrBuf loginSSO, zeroSync, ignoreFile, charsetVarName, initRoot;
    StrBuf configName, enviroFile;
    bool userLooked = false;

    EnvSettings* env;
    bool ownsEnv;
    IgnoreRules* ignore = nullptr;
    StrBuf workspaceRoot;
    int flags = 0;

    // The ticket and trust files by identity: the files, their folders
    // inside the workspace, and (folder, name) where each lives.
    using FileId = std::pair<dev_t, ino_t>;
    void NoteSecrets();
    // The check of CheckFilePath; real gets where the name really is (a
    // link in the last place not followed).
    // A file's folder opened during its check, for the anchoring to take
    // over: the descriptor (closed with the object unless taken) and what
    // the file's name held then.
    struct CheckedFolder
    {
        CheckedFolder() = default;
        CheckedFolder(const CheckedFolder&) = delete;
        CheckedFolder& operator=(const CheckedFolder&) = delete;
        ~CheckedFolder();
        int fd = -1;
        bool fileExists = false;
        FileId file = {};
        // What the file was found to be, noted on the file object.
        unsigned mode = 0;
        int64_t size = 0;
    };
    int CheckPath(const StrPtr& path, int access, int isLink, StrBuf& resolved, StrBuf& real,
                  Error& e, CheckedFolder* folder = nullptr);
    // Opens the folder of a normalised path beneath the deepest real root
    // it names, never through a link: when that works and the last place
    // holds no link, the path is its own real form and no walk is needed.
    bool OpenLinkFree(const StrBuf& resolved, CheckedFolder& folder);
    int AnchorReal(FileSys* f, const StrBuf& real, int create, Error& e,
                   CheckedFolder* folder = nullptr);
    // The identity of an anchored file's folder: as noted at anchoring,
    // else asked of its descriptor; 0 when it cannot be had.
    int AnchoredFolder(FileSys* f, FileId& id);
    // What the file checks of a running command take as given: settled
    // at its first file and let go when it ends or a setting they come
    // from changes, so that no file looks the settings up again.
    struct Settled
    {
        const StrPtr* root = nullptr; // what GetWorkspaceRoot answers
        bool roots = false;           // realRoots
        bool secrets = false;         // realSecrets
        bool noted = false;           // NoteSecrets has run
    };
    Settled settled;
    bool CommandRunning() const { return ringHead != ringTail; }
    void Unsettle() { settled = Settled(); }
    // The workspace roots and the temporary folder resolved, kept while
    // their names and the current folder stay the same.
    const std::vector<std::string>& RealRoots();
    // The temporary folder resolved, kept while its name and the current
    // folder stay the same.
    const std::string& RealTemp();
    // Opens the folder dir beneath one of the real roots (or the real
    // temporary folder) as WorkspaceGuard::OpenFolderUnder does, from the
    // root's descriptor kept for the connection.
    int OpenUnderRoot(const StrPtr& dir, const std::string& root, int create);
    void CloseRootFolders();
    bool UnderRealRoots(const StrPtr& real);
    // The ticket and trust files resolved, kept while their names and the
    // current folder stay the same: once per connection.
    const std::vector<std::string>& RealSecrets();
    StrBuf realSecretsFor;
    std::vector<std::string> realSecrets;
    StrBuf realRootsFor;
    std::vector<std::string> realRoots;
    std::string realTemp;
    StrBuf realTempFor;
    std::map<std::string, int> rootFolders; // real root, its descriptor
    std::set<FileId> secretIds;
    std::set<std::pair<FileId, std::string>> secretSlots;
    StrBuf secretsNotedFor;
    std::set<std::string> ownTemps;
    std::set<FileId> sweptFolders;
    bool probing = false;

    int firstSend = 0;
    int syncTime = 0;
    char protocolText[32] = {};

    static std::atomic<int> clientCase;
};
