// ErrorLogger: where the library writes errors that have no caller to
// take them: standard error (the default), standard output, a log file
// or the event log (syslog here, through platform::EventLog).
//
// errorLog is the process's one logger; it is set up in static data, so
// it works before any constructor runs. Several threads may report at
// once: the settings are guarded, writes to the log file never overlap,
// and a report to a standard stream holds that stream's lock while it
// is written. Set the tag, the hook and the target while the program
// starts.
#pragma once

#include <mutex>

class Error;
class FileSys;
class StrBuf;
class StrPtr;

class ErrorLogger
{
public:
    enum Target
    {
        kLogFile = 0,
        kStdout = 1,
        kStderr = 2,
        kEventLog = 3,
    };

    using Hook = void (*)(void* data, Error* e);

    constexpr ErrorLogger() = default;
    // Takes the tag and the target; a logger that writes to a file gets
    // its own file object for the same path. No hook, no lock.
    ErrorLogger(const ErrorLogger& other);
    ErrorLogger& operator=(const ErrorLogger&) = delete;
    ~ErrorLogger();

    // Formats and writes the error; tagged, a line "<tag> <severity>:"
    // comes first and each message is indented. Empty errors write
    // nothing. The hook runs after every report that did not go to the
    // event log.
    void Emit(const Error& e, bool tagged);
    void Report(const Error& e) { Emit(e, false); }
    void ReportTagged(const Error& e) { Emit(e, true); }
    // A warning or worse is reported tagged and the process ends with
    // exit code -1 (a debugger that is attached is stopped first);
    // anything less returns at once.
    void Abort(const Error& e);

    // A finished text to the current target. Failures are not reported:
    // the logger has nowhere left to report them.
    void Write(const StrPtr& text);

    // "syslog", "stdout" or "stderr", else the path of a log file, which
    // is created (with its directories) and appended to. A file that
    // cannot be made is reported and changes nothing: the logger goes on
    // writing where it wrote before.
    void SetLog(const char* name);
    // The tag names the program in tagged reports and in the event log;
    // it must outlive the logger's use of it. Null puts "Error" back.
    void SetTag(const char* tag);
    const char* Tag();
    int CurrentTarget();
    void SetHook(void* data, Hook hook);
    // From now on a log file that cannot be opened sends the text to the
    // event log instead of dropping it.
    void EnableLock();

    // The log file's path, or null without one.
    const char* LogFileName();
    // 0 when there is no log file or it cannot be opened.
    long long LogFileSize();
    // Moves the log file to a new name; writing goes on under the old
    // one, in a new file.
    void RenameLog(const char* newName, Error* e);

private:
    // Puts the defaults back when the tag was lost. Caller holds state.
    void CheckDefaults();
    void EventLogWrite(const StrPtr& text, const Error* e);
    static FileSys* NewLogFile(const StrPtr& path);
    // The stream's lock is held while the text is written.
    static void StreamWrite(int target, const StrPtr& text);

    const char* tag = "Error";
    int target = kStderr;
    FileSys* logFile = nullptr;
    Hook hook = nullptr;
    void* hookData = nullptr;
    bool divertOnFailure = false;
    // Guards the fields above and every use of the log file, which like
    // every file object belongs to one thread at a time.
    mutable std::mutex state;
};

extern ErrorLogger errorLog;
