// ClientUser: the callbacks through which a running command hands the
// user what the server sends (messages, errors, text, binary data,
// tagged records), asks the user (prompts, form editing, diffs, merges,
// resolve decisions) and gets file objects and progress indicators.
//
// The defaults make a console client: standard output and error, the
// terminal, and external programs started from argument vectors (never
// through a shell). A window program derives from it and replaces the
// output and prompt operations; what it leaves alone keeps the console
// behaviour.
//
// A ClientUser serves one command at a time on the thread that
// dispatches it; it may be reused for the next command. The console
// defaults share the process's standard streams.
#pragma once

#include "FileSys.h"
#include "StrBuf.h"

class ActionResolvePrompt;
class Client;
class ClientMerge;
class ClientProgress;
class EnvSettings;
class Error;
class StrDict;

// Progress types of NewProgress (the server's "type" values).
enum ClientProgressType
{
    CPT_GENERAL = 0,
    CPT_SENDFILE = 1,
    CPT_RECVFILE = 2,
    CPT_FILESTRANS = 3,
    CPT_COMPUTATION = 4,
};

// Units codes of ClientProgress::Description.
enum ClientProgressUnits
{
    CPU_UNSPECIFIED = 0,
    CPU_PERCENT = 1,
    CPU_FILES = 2,
    CPU_KBYTES = 3,
    CPU_MBYTES = 4,
};

// Results of ClientProgress::Done.
enum ClientProgressDone
{
    CPP_NORMAL = 0,
    CPP_DONE = 1,
    CPP_FAILED = 2,
    CPP_FLUSH = 3,
};

class ClientUser
{
public:
    ClientUser() = default;
    ClientUser(const ClientUser&) = delete;
    ClientUser& operator=(const ClientUser&) = delete;
    virtual ~ClientUser();

    // Reads standard input to its end into buf, replacing its content.
    virtual void InputData(StrBuf* buf, Error* e);

    // Formats the error (newline after the last message) for
    // OutputError.
    virtual void HandleError(Error* err);
    // Info goes to OutputInfo with level '0' + the generic class, the
    // rest to HandleError; decides whether a held edit file is kept.
    virtual void Message(Error* err);
    virtual void OutputError(const char* text);
    // Flushes standard output, then writes to standard error.
    virtual void WriteError(const char* text);
    virtual void OutputInfo(char level, const char* text);
    // Standard output, "... " per level above '0'; nothing when quiet.
    virtual void WriteInfo(char level, const char* text);
    virtual void OutputBinary(const char* data, int length);
    // Standard output in binary mode; a call with length 0 switches it
    // back to text mode.
    virtual void WriteBinary(const char* data, int length);
    virtual void OutputText(const char* data, int length);
    virtual void WriteText(const char* data, int length);
    // One info line per variable of the record ("func" and
    // "specFormatted" left out), then an empty line.
    virtual void OutputTagged(StrDict* record);

    // The terminal dialogue: prints the prompt (unless noOutput), reads
    // one line of at most 2048 bytes without its line end; with noEcho
    // what is typed is not shown. End of input is an error.
    virtual void AskUser(const StrPtr& prompt, StrBuf& reply, int noEcho, int noOutput, Error* e);
    virtual void Prompt(const StrPtr& prompt, StrBuf& reply, int noEcho, Error* e);
    // Shows the error and waits for return.
    virtual void ErrorPause(const char* text, Error* e);

    // Runs the editor on a text file; the file then becomes the edit
    // file, kept or deleted by the message that follows.
    virtual void EditFile(FileSys* f, Error* e);
    // The configured diff program, else the built-in diff; out may be
    // null (standard output). flags may be null or empty.
    virtual void DiffFiles(FileSys* f1, FileSys* f2, FileSys* out, int doPage, const char* flags,
                           Error* e);
    virtual void Diff(FileSys* f1, FileSys* f2, int doPage, const char* flags, Error* e);
    // The configured merge program on base, theirs, yours and result.
    virtual void MergeFiles(FileSys* base, FileSys* theirs, FileSys* yours, FileSys* result,
                            Error* e);
    // Resolve decisions; the results are choices (0 quit, 1 skip, 2
    // merged, 3 edited, 4 theirs, 5 yours).
    virtual int ResolveAction(ActionResolvePrompt* prompt, int preview, Error* e);
    virtual int ResolveMerge(ClientMerge* merger, Error* e);

    // Help lines; the list ends with a null entry.
    virtual void Help(const char* const* lines);
    virtual void PrintHelp(const char* const* lines);

    // A new file object of the type, owned by the caller.
    virtual FileSys* MakeFileSys(FileSysType type);
    // A new progress indicator, owned by the caller; null for none.
    virtual ClientProgress* NewProgress(int type);
    virtual int HasProgressIndicator();
    // After the command's last reply.
    virtual void OnFinished();
    virtual void SetOutputCharset(int charSet);
    // Switches the process-wide interrupt clean-up off: temporary files
    // stay when the program is interrupted (every connection).
    virtual void KeepTempFiles();
    virtual void SetQuiet();

    // The connection and environment of the command being served; set
    // by the connection before each command is sent, not owned.
    void SetClient(Client* c) { client = c; }
    void SetEnviro(EnvSettings* e) { env = e; }
    Client* GetClient() const { return client; }
    EnvSettings* GetEnviro() const { return env; }
    int GetOutputCharset() const { return outputCharset; }
    int IsQuiet() const { return quiet; }
    // The file last edited, while the next message has not decided its
    // fate; empty otherwise.
    const StrBuf& EditFileName() const { return editFile; }

protected:
    // A setting by name through the environment of the command, else
    // the process environment; null when unset or empty.
    const char* Setting(const char* name) const;

    Client* client = nullptr;
    EnvSettings* env = nullptr;
    int binaryOut = 0;
    int quiet = 0;
    int outputCharset = 0;
    StrBuf editFile;

private:
    // Deletes the held edit file and forgets its name.
    void DropEditFile();
};

// The silent user of a discovery call: writes nothing and keeps the
// last error it was handed (when given an Error to keep it in).
class ClientUserNULL : public ClientUser
{
public:
    explicit ClientUserNULL(Error* keep = nullptr) : kept(keep) {}

    // Copies the error into the kept one, texts included, replacing what
    // was there.
    void HandleError(Error* err) override;
    void WriteError(const char*) override {}
    void WriteInfo(char, const char*) override {}
    void WriteText(const char*, int) override {}

private:
    Error* kept;
};

// A progress indicator made by ClientUser::NewProgress.
class ClientProgress
{
public:
    virtual ~ClientProgress() = default;
    virtual void Description(const StrPtr& text, int units) = 0;
    virtual void Total(long total) = 0;
    // 0 to go on.
    virtual int Update(long position) = 0;
    // CPP_DONE or CPP_FAILED.
    virtual void Done(int how) = 0;
};

// The console indicator: the description, then a percentage (or the
// bare position without a total) and a spinner, rewritten in place.
class ClientProgressText : public ClientProgress
{
public:
    explicit ClientProgressText(int type) : progressType(type) {}

    void Description(const StrPtr& text, int units) override;
    void Total(long total) override;
    int Update(long position) override;
    void Done(int how) override;

private:
    int counter = 0;
    long total = 0;
    int progressType;
    int shownWidth = 0;
    StrBuf description;
};
