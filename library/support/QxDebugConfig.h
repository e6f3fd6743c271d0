// QxDebugConfig: a capture of the debug output of one thread. Installed,
// it collects what DebugTrace::Printf writes on that thread and hands on
// each finished line: to its hook, else to its error logger, else to
// standard output.
#pragma once

class ErrorLogger;
class StrBuf;

class QxDebugConfig
{
public:
    using Hook = void (*)(void* data, StrBuf* line);

    QxDebugConfig() = default;
    QxDebugConfig(const QxDebugConfig&) = delete;
    QxDebugConfig& operator=(const QxDebugConfig&) = delete;
    // Uninstalls the capture when it is the calling thread's; destroy it
    // on the thread that installed it.
    virtual ~QxDebugConfig();

    // Hands on the captured text (a whole line).
    virtual void Output();
    // The capture buffer, created empty on first use.
    virtual StrBuf* Buffer();
    // Room for n more bytes after the buffer's text: returns how many
    // bytes may be written there (terminator not counted).
    virtual int Reserve(int n);

    // Makes this the calling thread's capture.
    void Install();
    // The calling thread's capture, or null.
    static QxDebugConfig* Current();

    void SetHook(Hook h, void* data)
    {
        hook = h;
        hookData = data;
    }
    // Lines without a hook go to this logger (not owned; null for
    // standard output).
    void SetErrorLogger(ErrorLogger* logger) { errorLogger = logger; }

protected:
    StrBuf* buffer = nullptr; // owned
    int reserved = 0;
    ErrorLogger* errorLogger = nullptr;
    Hook hook = nullptr;
    void* hookData = nullptr;
};
