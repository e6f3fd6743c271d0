/*
 * Formats errors and sends them to one of four places: a standard stream, a log file or the event
 * log. Report and Abort lead to Emit, which formats the text, copies the hook under the lock and
 * passes the text to Write, where the target is chosen. The mutex is not recursive, so Emit and
 * SetLog let go of it before they call a method that takes it again. SetLog swaps the target only
 * after the new file has been opened once.
 */
#include "ErrorLogger.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Error.h"
#include "EventLog.h"
#include "FileSys.h"
#include "StrBuf.h"

// constinit turns a constructor that would need work at run time into a compile error, so the
// static set-up cannot be lost unnoticed.
constinit ErrorLogger errorLog;

namespace
{
const char* SeverityWord(int severity)
{
    switch (severity)
    {
    case E_INFO:
        return "info";
    case E_WARN:
        return "warning";
    default:
        return "error";
    }
}

// A debugger that traces us shows its pid in TracerPid.
bool DebuggerAttached()
{
    FILE* f = std::fopen("/proc/self/status", "re");
    if (!f) return false;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, f))
        if (!std::strncmp(line, "TracerPid:", 10))
        {
            // atoi skips the tab after the label: "TracerPid:\t1234" gives true, a pid of 0 gives
            // false.
            traced = std::atoi(line + 10) != 0;
            break;
        }
    std::fclose(f);
    return traced;
}
} // namespace

ErrorLogger::ErrorLogger(const ErrorLogger& other)
{
    // Only the source needs its lock; no other thread can know the object under construction yet.
    std::lock_guard<std::mutex> hold(other.state);
    tag = other.tag;
    target = other.target;
    if (target == kLogFile && other.logFile) logFile = NewLogFile(*other.logFile->Path());
}

ErrorLogger::~ErrorLogger()
{
    delete logFile;
}

void ErrorLogger::CheckDefaults()
{
    if (tag) return;
    tag = "Error";
    target = kStderr;
    delete logFile;
    logFile = nullptr;
    divertOnFailure = false;
}

// The caller owns the object returned. Nothing is opened here, so a bad path shows only at the
// first Open.
FileSys* ErrorLogger::NewLogFile(const StrPtr& path)
{
    FileSys* f = FileSys::NewForType(FST_APPEND);
    f->SetPath(path);
    // An ordinary file that others may read, not a secret.
    f->SetPerm(FPM_RW);
    return f;
}

void ErrorLogger::SetTag(const char* t)
{
    std::lock_guard<std::mutex> hold(state);
    tag = t ? t : "Error";
}

const char* ErrorLogger::Tag()
{
    std::lock_guard<std::mutex> hold(state);
    CheckDefaults();
    return tag;
}

int ErrorLogger::CurrentTarget()
{
    std::lock_guard<std::mutex> hold(state);
    CheckDefaults();
    return target;
}

void ErrorLogger::SetHook(void* data, Hook h)
{
    std::lock_guard<std::mutex> hold(state);
    hook = h;
    hookData = data;
}

void ErrorLogger::EnableLock()
{
    std::lock_guard<std::mutex> hold(state);
    CheckDefaults();
    divertOnFailure = true;
}

void ErrorLogger::Emit(const Error& e, bool tagged)
{
    if (!e.Test()) return;
    StrBuf text;
    e.Format(text, tagged ? EF_INDENT | EF_NEWLINE : EF_NEWLINE);

    Hook h;
    void* data;
    {
        std::lock_guard<std::mutex> hold(state);
        CheckDefaults();
        if (target == kEventLog)
        {
            // The event log receives the tag as a field of its own, so the text goes without the
            // header line.
            EventLogWrite(text, &e);
            return;
        }
        h = hook;
        data = hookData;
    }
    if (tagged)
    {
        // Header and text go out in one Write, so that another thread's report cannot come between
        // them.
        StrBuf header;
        header << Tag() << " " << SeverityWord(e.GetSeverity()) << ":\n" << text;
        Write(header);
    }
    else
        Write(text);
    // Outside the lock: a hook may report again.
    if (h) h(data, const_cast<Error*>(&e));
}

// Reads the tag, so the caller holds state. Write passes a null error, because a finished text has
// no severity to derive the type from.
void ErrorLogger::EventLogWrite(const StrPtr& text, const Error* e)
{
    using platform::EventLog;
    EventLog::Type type = EventLog::TypeFor(e != nullptr, e && e->IsFatal());
    EventLog::Current().Report(tag, type, std::string(text.Text(), size_t(text.Length())));
}

void ErrorLogger::StreamWrite(int which, const StrPtr& text)
{
    // Whatever is not kStdout goes to standard error, including kLogFile when there is no file
    // object.
    FILE* f = which == kStdout ? stdout : stderr;
    flockfile(f);
    fwrite_unlocked(text.Text(), 1, size_t(text.Length()), f);
    fflush_unlocked(f);
    funlockfile(f);
}

void ErrorLogger::Write(const StrPtr& text)
{
    std::lock_guard<std::mutex> hold(state);
    CheckDefaults();
    if (target == kEventLog)
    {
        EventLogWrite(text, nullptr);
        return;
    }
    if (logFile)
    {
        Error e;
        // The file is open only for the length of one text, which is why RenameLog can move it
        // between two writes.
        logFile->Open(FOM_WRITE, &e);
        if (!e.Test())
        {
            logFile->Write(text.Text(), text.Length(), &e);
            logFile->Close(&e);
        }
        else if (divertOnFailure)
            EventLogWrite(text, nullptr);
        return;
    }
    StreamWrite(target, text);
}

void ErrorLogger::SetLog(const char* name)
{
    if (!name) return;
    int stream = !std::strcmp(name, "syslog")   ? kEventLog
                 : !std::strcmp(name, "stdout") ? kStdout
                 : !std::strcmp(name, "stderr") ? kStderr
                                                : -1;
    // "stdout" gives 1 and ends here; a name such as "logs/app.log" gives -1 and is taken as a
    // path.
    if (stream >= 0)
    {
        std::lock_guard<std::mutex> hold(state);
        CheckDefaults();
        target = stream;
        // The stream asked for is where reports go from now on.
        delete logFile;
        logFile = nullptr;
        return;
    }

    // Try the file before it takes the place of anything.
    std::unique_ptr<FileSys> file(NewLogFile(StrPtr(name)));
    Error e;
    file->MakeDir(*file->Path(), &e);
    if (!e.Test())
    {
        file->Open(FOM_WRITE, &e);
        if (!e.Test()) file->Close(&e);
    }
    if (e.Test())
    {
        // This must run without the lock, as Emit takes it. The report reaches the old target, and
        // the unique_ptr frees the rejected file object.
        ReportTagged(e);
        return;
    }
    std::lock_guard<std::mutex> hold(state);
    CheckDefaults();
    delete logFile;
    logFile = file.release();
    target = kLogFile;
}

const char* ErrorLogger::LogFileName()
{
    std::lock_guard<std::mutex> hold(state);
    return logFile ? logFile->Path()->Text() : nullptr;
}

long long ErrorLogger::LogFileSize()
{
    std::lock_guard<std::mutex> hold(state);
    if (!logFile) return 0;
    // A separate reader leaves the append object as it is; the lock keeps Write from using the
    // file meanwhile.
    std::unique_ptr<FileSys> reader(FileSys::NewForType(FST_BINARY));
    reader->SetPath(*logFile->Path());
    Error e;
    reader->Open(FOM_READ, &e);
    if (e.Test()) return 0;
    long long size = reader->FileSize();
    reader->Close(&e);
    return size;
}

void ErrorLogger::RenameLog(const char* newName, Error* e)
{
    std::lock_guard<std::mutex> hold(state);
    if (!logFile || !newName) return;
    // The log object keeps its name: renaming a copy leaves it as it is.
    std::unique_ptr<FileSys> moving(NewLogFile(*logFile->Path()));
    std::unique_ptr<FileSys> to(NewLogFile(StrPtr(newName)));
    moving->Rename(to.get(), e);
}

void ErrorLogger::Abort(const Error& e)
{
    if (e.GetSeverity() < E_WARN) return;
    ReportTagged(e);
    if (DebuggerAttached())
    {
        // Goes straight to standard error whatever the target is, so that it shows beside the
        // debugger.
        StreamWrite(kStderr, StrPtr("event: Process Abort\n"));
        raise(SIGTRAP);
    }
    // Also reached when the debugger lets the process go on after the trap. exit runs the static
    // destructors, and a POSIX parent sees the status as 255.
    std::exit(-1);
}
