// QxCrashReport: the error report written when the program dies of a
// fatal signal or of an exception that nothing handled, only while the
// "AllowExceptionReporting" setting is on and only once per process.
//
// The signal handler does only async-signal-safe work: it gathers the
// fault (signal, address, registers, the bytes at the instruction
// pointer, the stack, a backtrace, the memory map) into a pipe read by a
// child it starts with vfork and execve, the program itself in its
// report-writer mode. The child asks the user and writes the report
// folder: ERRORLOG.TXT, BACKTRACE.TXT (in place of a minidump) and
// REGISTRY.TXT (the program's keys, without passwords or tickets).
#pragma once

#include <string>
#include <vector>

// Switched by the settings store.
void SetCrashReportEnabled(bool enabled);
bool CrashReportEnabled();

// The program started as report writer: the program file and the
// arguments before the writer's own. Installs the handler for SIGSEGV,
// SIGBUS, SIGILL, SIGFPE and SIGABRT; call once, early.
void InstallCrashReportHandler(const std::string& writerProgram,
                               const std::vector<std::string>& writerArgs);

// For an exception that escaped: the same report, written through the
// same child. True when a report was written.
bool WriteCrashReportForException(const char* what);

// The first argument of the report-writer mode.
inline constexpr const char* kCrashReportWriterArg = "--quorl-crash-report";

// What the writer asks and tells the user.
class CQxCrashReportUi
{
public:
    virtual ~CQxCrashReportUi() = default;
    virtual bool AskToWrite(const std::string& question) = 0;
    virtual void ShowSaved(const std::string& message) = 0;
};

// The report writer's entry: reads the fault from standard input and
// writes the report when the user agrees. Arguments after the mode's own:
// "--report-base=<folder>" in place of the program's folder. Exit code 0
// when a report was written.
int RunCrashReportWriter(int argc, char** argv, CQxCrashReportUi& ui);

// The writer's parts, for tests.
struct CQxCrashRecord
{
    std::string kind; // "signal" or "exception"
    int signal = 0;
    int code = 0;
    unsigned long address = 0;
    int isWrite = -1; // -1 unknown
    long pid = 0;
    long time = 0;
    std::string program;
    std::string what;
    std::vector<std::pair<std::string, unsigned long>> registers;
    std::vector<int> ipBytes; // -1: unreadable
    unsigned long stackStart = 0;
    std::vector<unsigned long> stack;
    std::vector<unsigned long> frames;
    std::string maps;
};
CQxCrashRecord ParseCrashRecord(const std::string& text);
// ERRORLOG.TXT and BACKTRACE.TXT from a record.
std::string FormatCrashLog(const CQxCrashRecord& record);
std::string FormatCrashBacktrace(const CQxCrashRecord& record);
// The report folder for a program: "<folder>/error_reports/<name>_<date>"
// (created); empty when it cannot be created.
std::string CreateCrashReportFolder(const std::string& base, const std::string& programName,
                                    long time);
