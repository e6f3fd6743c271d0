/*
 * Turns a fatal signal or an escaped exception into a report folder, with the work split between
 * two processes. In the dying process, OnFatalSignal or WriteCrashReportForException claims the
 * single report, RunWriter starts the child and PutRecord streams the fault to it as text lines.
 * In the child, RunCrashReportWriter reads that text to its end, parses it into a CQxCrashRecord
 * and formats the files from it. A key added in PutRecord therefore needs its branch in
 * ParseCrashRecord. InstallCrashReportHandler must run first: it prepares the writer's arguments,
 * the probe pipe and the signal stack.
 */
#include "QxCrashReport.h"

#include "QxRegistryExport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

extern char** environ;

namespace
{
// Off until SetCrashReportEnabled(true). An atomic because the signal handler reads it, possibly
// in the middle of another thread's change.
std::atomic<int> reportEnabled{0};
// One report at most per process.
std::atomic<int> firstReport{1};

// Set up before any fault, so that the handler allocates nothing.
constexpr int kMaxWriterArgs = 16;
std::string writerProgram;
// Owns the characters that writerArgv points into, so it must not change once the handler is
// installed.
std::vector<std::string> writerArgStore;
char* writerArgv[kMaxWriterArgs + 1] = {};
bool handlerInstalled = false;
// Memory is copied through this pipe: a write from an address that is
// not readable fails with EFAULT instead of faulting again.
int probePipe[2] = {-1, -1};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// In words, not bytes: with 8-byte words the dump covers at most 24 KiB from the stack pointer.
constexpr int kStackWords = 3072;
constexpr int kMaxFrames = 64;

// Async-signal-safe output: a fixed buffer over a descriptor.
struct SafeOut
{
    int fd = -1;
    char buf[4096];
    size_t used = 0;
    // Once set it stays set: Flush then discards what is buffered, so a writer that has gone away
    // costs the remaining output but cannot make the handler loop.
    bool failed = false;

    // There is no destructor that flushes, so whoever fills the buffer must call this at the end.
    // A short write continues from done, and an interrupted one is tried again.
    void Flush()
    {
        size_t done = 0;
        while (done < used && !failed)
        {
            const ssize_t n = write(fd, buf + done, used - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                failed = true;
            else
                done += static_cast<size_t>(n);
        }
        used = 0;
    }
    void Put(const char* text, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            if (used == sizeof buf) Flush();
            buf[used++] = text[i];
        }
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    // Digits come out lowest first and are then written backwards: 0x2f is stored as "f2" and put
    // out as "2f". The do loop makes zero print as "0" rather than as nothing.
    void Hex(unsigned long value)
    {
        char digits[2 * sizeof value];
        int n = 0;
        do
        {
            digits[n++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value);
        while (n)
            Put(&digits[--n], 1);
    }
    void Dec(long value)
    {
        if (value < 0)
        {
            Put("-", 1);
            value = -value;
        }
        char digits[24];
        int n = 0;
        do
        {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value);
        while (n)
            Put(&digits[--n], 1);
    }
    void Field(const char* name, unsigned long value)
    {
        Put(name);
        Put(" ");
        Hex(value);
        Put("\n");
    }
};

// Copies size bytes from addr into out; false when they are not readable.
bool ReadMemory(unsigned long addr, void* out, size_t size)
{
    if (probePipe[1] < 0) return false;
    if (write(probePipe[1], reinterpret_cast<const void*>(addr), size) !=
        static_cast<ssize_t>(size))
        return false;
    // Reading back at once also empties the pipe, so that the next call does not get this call's
    // bytes.
    return read(probePipe[0], out, size) == static_cast<ssize_t>(size);
}

// Writes one "reg NAME value" line per register, in the order in which the log later prints them.
// FormatCrashLog looks up RIP, PC and SegCs by these spellings. Without a context, as for an
// exception, ip and sp stay 0 and isWrite stays -1, which makes PutRecord leave out the parts that
// depend on them.
void PutRegisters(SafeOut& out, void* context, unsigned long& ip, unsigned long& sp, int& isWrite)
{
    ip = sp = 0;
    isWrite = -1;
    if (!context) return;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    const struct
    {
        const char* name;
        int index;
    } regs[] = {{"RDI", REG_RDI},    {"RSI", REG_RSI}, {"RAX", REG_RAX}, {"RBX", REG_RBX},
                {"RCX", REG_RCX},    {"RDX", REG_RDX}, {"RIP", REG_RIP}, {"RBP", REG_RBP},
                {"EFlags", REG_EFL}, {"RSP", REG_RSP}};
    for (const auto& r : regs)
    {
        out.Put("reg ");
        out.Field(r.name, static_cast<unsigned long>(g[r.index]));
    }
    // One 64-bit slot packs several 16-bit segment registers: CS lies in the lowest 16 bits and SS
    // in the highest. For example 0x002b000000000033 gives SegCs 33 and SegSs 2b.
    const auto csgsfs = static_cast<unsigned long>(g[REG_CSGSFS]);
    out.Put("reg ");
    out.Field("SegCs", csgsfs & 0xFFFF);
    out.Put("reg ");
    out.Field("SegSs", (csgsfs >> 48) & 0xFFFF);
    ip = static_cast<unsigned long>(g[REG_RIP]);
    sp = static_cast<unsigned long>(g[REG_RSP]);
    // Bit 1 of the page-fault error code: a write.
    isWrite = (g[REG_ERR] & 2) ? 1 : 0;
#elif defined(__aarch64__)
    // isWrite stays -1 on this processor, and the log then has no line saying whether the access
    // was a read or a write.
    const auto& m = uc->uc_mcontext;
    out.Put("reg ");
    out.Field("PC", m.pc);
    out.Put("reg ");
    out.Field("SP", m.sp);
    out.Put("reg ");
    out.Field("LR", m.regs[30]);
    out.Put("reg ");
    out.Field("FP", m.regs[29]);
    ip = m.pc;
    sp = m.sp;
#else
    (void)uc;
#endif
}

// The fault as the writer reads it: "key value" lines, then the memory
// map after the line "maps".
void PutRecord(SafeOut& out, int sig, const siginfo_t* info, void* context, const char* what)
{
    // A non-null what, even an empty one, is what marks an exception; the signal path passes null.
    out.Put(what ? "kind exception\n" : "kind signal\n");
    out.Put("signal ");
    out.Dec(sig);
    out.Put("\ncode ");
    out.Dec(info ? info->si_code : 0);
    out.Put("\n");
    out.Field("address", info ? reinterpret_cast<unsigned long>(info->si_addr) : 0);
    out.Put("pid ");
    out.Dec(getpid());
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    out.Put("\ntime ");
    out.Dec(now.tv_sec);
    out.Put("\nprogram ");
    out.Put(writerProgram.c_str());
    out.Put("\n");
    if (what)
    {
        out.Put("what ");
        // The record is read line by line, so a line end inside the message would cut it short and
        // turn the rest into a bogus key. Each one becomes a blank.
        for (const char* p = what; *p; ++p)
            out.Put(*p == '\n' || *p == '\r' ? " " : p, 1);
        out.Put("\n");
    }
    unsigned long ip = 0, sp = 0;
    int isWrite = -1;
    PutRegisters(out, context, ip, sp, isWrite);
    // A positive si_code means that the kernel raised the signal for a real fault. A SIGSEGV sent
    // by kill has a code of zero or less and no access to describe.
    if (sig == SIGSEGV && info && info->si_code > 0)
    {
        out.Put("write ");
        out.Dec(isWrite);
        out.Put("\n");
    }
    if (ip)
    {
        out.Put("ipbytes");
        for (int i = 0; i < 16; ++i)
        {
            unsigned char byte = 0;
            out.Put(" ");
            if (ReadMemory(ip + static_cast<unsigned long>(i), &byte, 1))
                out.Hex(byte);
            else
                out.Put("??");
        }
        out.Put("\n");
    }
    if (sp)
    {
        out.Field("stackstart", sp);
        for (int i = 0; i < kStackWords; ++i)
        {
            unsigned long word = 0;
            // Stops at the first unreadable word, normally the top of the stack. The words are
            // therefore contiguous, and FormatCrashLog can compute each address from stackstart
            // and the index.
            if (!ReadMemory(sp + static_cast<unsigned long>(i) * sizeof word, &word, sizeof word))
                break;
            out.Field("stack", word);
        }
    }
    void* frames[kMaxFrames];
    // Starts inside the reporting code itself, so the first frames belong to the handler and those
    // of the fault come after them.
    const int count = backtrace(frames, kMaxFrames);
    for (int i = 0; i < count; ++i)
        out.Field("frame", reinterpret_cast<unsigned long>(frames[i]));
    // Must remain the last part: the parser takes everything after this line verbatim as the map
    // and looks for no more keys.
    out.Put("maps\n");
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0)
    {
        char chunk[1024];
        ssize_t n;
        while ((n = read(maps, chunk, sizeof chunk)) > 0)
            out.Put(chunk, static_cast<size_t>(n));
        close(maps);
    }
    out.Flush();
}

// Starts the writer, hands it the fault and waits for its answer.
bool RunWriter(int sig, const siginfo_t* info, void* context, const char* what)
{
    // Empty as long as InstallCrashReportHandler has not run; there is then no program to start.
    if (writerProgram.empty()) return false;
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    // If the child ends before it has read everything, writing to the pipe must fail with EPIPE,
    // which SafeOut handles, instead of killing this process with SIGPIPE.
    sigaction(SIGPIPE, &ignore, nullptr);
    int fds[2];
    // Close-on-exec keeps the child from holding the write end of its own input, which would
    // prevent it from ever seeing the end of the record. The copy that dup2 makes on standard
    // input does not inherit the flag and survives execve.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // vfork runs no fork handlers, which could wait on a lock the fault
    // left taken; the child only sets up its input and executes.
    const pid_t pid = vfork();
    if (pid == 0)
    {
        dup2(fds[0], STDIN_FILENO);
        execve(writerProgram.c_str(), writerArgv, environ);
        // Reached only when execve fails. The parent sees a nonzero exit code and treats it as no
        // report written. It has to be _exit, because the vfork child still runs in the parent's
        // memory.
        _exit(127);
    }
    // With its own copy of the read end open, the parent would never get EPIPE and could block
    // forever on a full pipe after the child had died.
    close(fds[0]);
    if (pid < 0)
    {
        close(fds[1]);
        return false;
    }
    SafeOut out;
    out.fd = fds[1];
    PutRecord(out, sig, info, context, what);
    // This is the end of input that ReadAll in the child waits for, so it has to come before
    // waitpid; the other way round both processes would wait for each other.
    close(fds[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    // Also false when the user declined, since the writer then exits with 1. OnFatalSignal goes on
    // to the signal's default action in that case.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void OnFatalSignal(int sig, siginfo_t* info, void* context)
{
    // The exchange lets a single caller through, and a report made for an exception has already
    // used it up. An abort that follows such a report goes straight to the default action. After a
    // written report _exit ends the process without running exit handlers or destructors on its
    // damaged state.
    if (firstReport.exchange(0) == 1 && reportEnabled.load() &&
        RunWriter(sig, info, context, nullptr))
        _exit(255);
    // The default action (restored on entry): a fault repeats when the
    // handler returns, a sent or raised signal is raised again.
    signal(sig, SIG_DFL);
    raise(sig);
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char small[1024];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf has used up the argument list, so it is started anew. The string has one
    // character more than n for the terminating null, which the resize below removes.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(static_cast<size_t>(n));
    return big;
}

std::string LocalTimeText(long t)
{
    const time_t when = static_cast<time_t>(t);
    tm local{};
    if (!localtime_r(&when, &local)) return {};
    return Format("%d/%d/%d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec);
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The phrase completes "<program> caused ...", hence the article. Exceptions are tested first
// because their record carries signal 0. For SIGFPE the signal code tells the arithmetic faults
// apart.
std::string FaultName(const CQxCrashRecord& r)
{
    if (r.kind == "exception") return "an Unhandled Exception";
    switch (r.signal)
    {
    case SIGSEGV:
        return "an Access Violation";
    case SIGBUS:
        return "a Bus Error";
    case SIGILL:
        return "an Illegal Instruction";
    case SIGABRT:
        return "an Abort";
    case SIGFPE:
        switch (r.code)
        {
        case FPE_INTDIV:
            return "an Integer Divide by Zero";
        case FPE_INTOVF:
            return "an Integer Overflow";
        case FPE_FLTDIV:
            return "a Float Divide by Zero";
        case FPE_FLTOVF:
            return "a Float Overflow";
        case FPE_FLTUND:
            return "a Float Underflow";
        case FPE_FLTRES:
            return "a Float Inexact Result";
        case FPE_FLTINV:
            return "a Float Invalid Operation";
        default:
            return "a Float Exception";
        }
    default:
        return "an Unknown exception type";
    }
}

struct Module
{
    std::string path;
    unsigned long base = 0;
    unsigned long end = 0;
};

// File-backed mappings, one entry per file in the order of the map.
std::vector<Module> ModulesOf(const std::string& maps)
{
    std::vector<Module> modules;
    std::istringstream in(maps);
    std::string line;
    while (std::getline(in, line))
    {
        unsigned long start = 0, end = 0;
        int pathAt = 0;
        // The %n gives the column where the path begins, after the padding blanks, and does not
        // count as a converted item; hence the test for 2. Anonymous mappings have nothing at that
        // column, and names such as [stack] do not begin with a slash, so both are skipped.
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2 ||
            pathAt <= 0 || static_cast<size_t>(pathAt) >= line.size() ||
            line[static_cast<size_t>(pathAt)] != '/')
            continue;
        const std::string path = line.substr(static_cast<size_t>(pathAt));
        Module* known = nullptr;
        for (Module& m : modules)
            if (m.path == path) known = &m;
        if (known)
            known->end = std::max(known->end, end);
        else
            modules.push_back({path, start, end});
    }
    return modules;
}

const Module* ModuleAt(const std::vector<Module>& modules, unsigned long address)
{
    for (const Module& m : modules)
        if (address >= m.base && address < m.end) return &m;
    return nullptr;
}

std::string ReadAll(int fd)
{
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(chunk, static_cast<size_t>(n));
    return text;
}

// True only when every byte was written and close succeeded too, as some file systems report a
// failed write only then. An existing file is emptied first, and a new one is open to the user
// alone.
bool WriteFile(const std::string& path, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0 && done == text.size();
}

bool MakeDirs(const std::string& path)
{
    // Creates each prefix in turn, for /a/b first /a and then /a/b. Starting at 1 skips the
    // leading slash, which would give an empty name.
    for (size_t at = 1; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '/')
            if (mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return false;
    // EEXIST is also what mkdir reports when a plain file has the name, so the final check makes
    // sure that the path is a directory.
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

void SetCrashReportEnabled(bool enabled)
{
    reportEnabled.store(enabled ? 1 : 0);
}

bool CrashReportEnabled()
{
    return reportEnabled.load() != 0;
}

void InstallCrashReportHandler(const std::string& program, const std::vector<std::string>& args)
{
    if (handlerInstalled) return;
    handlerInstalled = true;
    writerProgram = program;
    // The store is filled completely before any pointer is taken, as growing the vector may move
    // the strings. It holds at most 16 entries, the program included, and further arguments are
    // dropped. The last of the 17 pointers thus stays null, as execve requires.
    writerArgStore.assign(1, program);
    for (const std::string& a : args)
        if (writerArgStore.size() < kMaxWriterArgs) writerArgStore.push_back(a);
    for (size_t i = 0; i < writerArgStore.size(); ++i)
        writerArgv[i] = writerArgStore[i].data();
    // Non-blocking, so that a probe can never hang the handler on an empty or a full pipe.
    if (pipe2(probePipe, O_CLOEXEC | O_NONBLOCK) != 0) probePipe[0] = probePipe[1] = -1;
    // The first backtrace loads the unwinder, which allocates.
    void* warm[2];
    backtrace(warm, 2);
    // A stack overflow leaves no stack for the handler: it has its own.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    // An alternate stack belongs to the calling thread only. The handler's buffers, among them
    // SafeOut's 4096 bytes, have to fit in it, so keep its size in mind when adding locals there.
    sigaltstack(&ss, nullptr);
    struct sigaction action
    {
    };
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals)
        sigaction(sig, &action, nullptr);
}

bool WriteCrashReportForException(const char* what)
{
    // The setting is tested first: a call made while reporting is off does not use up the one
    // report.
    if (!reportEnabled.load() || firstReport.exchange(0) != 1) return false;
    // The empty text in place of null keeps the record's kind at "exception". The record then has
    // frames and the map, but no registers, instruction bytes or stack.
    return RunWriter(0, nullptr, nullptr, what ? what : "");
}

// Unknown keys are ignored and missing ones leave the field's default, so a record cut off midway
// still yields what had arrived. An empty kind tells the caller that there was no record at all.
CQxCrashRecord ParseCrashRecord(const std::string& text)
{
    CQxCrashRecord r;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line == "maps")
        {
            r.maps = at < text.size() ? text.substr(at) : std::string();
            break;
        }
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value =
            space == std::string::npos ? std::string() : line.substr(space + 1);
        const auto hex = [&](const std::string& s) { return std::strtoul(s.c_str(), nullptr, 16); };
        if (key == "kind")
            r.kind = value;
        else if (key == "signal")
            r.signal = std::atoi(value.c_str());
        else if (key == "code")
            r.code = std::atoi(value.c_str());
        else if (key == "address")
            r.address = hex(value);
        else if (key == "write")
            r.isWrite = std::atoi(value.c_str());
        else if (key == "pid")
            r.pid = std::atol(value.c_str());
        else if (key == "time")
            r.time = std::atol(value.c_str());
        else if (key == "program")
            r.program = value;
        else if (key == "what")
            r.what = value;
        else if (key == "stackstart")
            r.stackStart = hex(value);
        else if (key == "stack")
            r.stack.push_back(hex(value));
        else if (key == "frame")
            r.frames.push_back(hex(value));
        else if (key == "reg")
        {
            const size_t sp = value.find(' ');
            if (sp != std::string::npos)
                r.registers.emplace_back(value.substr(0, sp), hex(value.substr(sp + 1)));
        }
        else if (key == "ipbytes")
        {
            std::istringstream bytes(value);
            std::string b;
            while (bytes >> b)
                r.ipBytes.push_back(b == "??" ? -1 : static_cast<int>(hex(b)));
        }
    }
    return r;
}

std::string FormatCrashLog(const CQxCrashRecord& r)
{
    // Drops the extension but keeps a name that merely begins with a dot: "tool.bin" becomes
    // "tool", ".tool" stays.
    std::string base = BaseName(r.program);
    if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    const std::vector<Module> modules = ModulesOf(r.maps);
    unsigned long ip = 0, cs = 0;
    for (const auto& [name, value] : r.registers)
    {
        if (name == "RIP" || name == "PC") ip = value;
        if (name == "SegCs") cs = value;
    }
    // The module whose range holds the instruction pointer; "Unknown" for an exception, where no
    // register set it, or for a jump to an address outside every module.
    const Module* faulting = ModuleAt(modules, ip);
    std::string log = Format("%s caused %s (%d) \r\nin module %s at %04lx:%016lx.\r\n\r\n",
                             base.c_str(), FaultName(r).c_str(), r.signal,
                             faulting ? BaseName(faulting->path).c_str() : "Unknown", cs, ip);
    log += Format("Error occurred at %s.\r\n", LocalTimeText(r.time).c_str());
    // From here the user, system and memory details are asked of the system by the writer itself,
    // so they describe the moment of writing and not that of the fault.
    const passwd* user = getpwuid(getuid());
    log += Format("%s, run by %s.\r\n", r.program.empty() ? "Unknown" : r.program.c_str(),
                  user && user->pw_name ? user->pw_name : "Unknown");
    utsname system{};
    if (uname(&system) == 0)
    {
        log += Format("Operating system:  %s (%s).\r\n", system.sysname, system.release);
        log +=
            Format("%ld processor(s), type %s.\r\n", sysconf(_SC_NPROCESSORS_ONLN), system.machine);
    }
    struct sysinfo memory
    {
    };
    if (sysinfo(&memory) == 0)
    {
        const auto mb = [&](unsigned long amount)
        {
            // The amounts count units of mem_unit bytes. The product is widened to avoid overflow
            // and rounded up to whole megabytes: 1048577 bytes give 2.
            const unsigned long long bytes =
                static_cast<unsigned long long>(amount) * memory.mem_unit;
            return static_cast<unsigned long long>((bytes + 1048575) / 1048576);
        };
        const unsigned long used =
            memory.totalram ? (memory.totalram - memory.freeram) * 100 / memory.totalram : 0;
        log += Format("%lu%% memory in use.\r\n", used);
        log += Format("%llu MBytes physical memory.\r\n", mb(memory.totalram));
        log += Format("%llu MBytes physical memory free.\r\n", mb(memory.freeram));
        log += Format("%llu MBytes swap space.\r\n", mb(memory.totalswap));
        log += Format("%llu MBytes swap space free.\r\n", mb(memory.freeswap));
    }
    if (r.kind == "exception") log += Format("Exception: %s\r\n", r.what.c_str());
    if (r.signal == SIGSEGV && r.isWrite >= 0)
        log += Format("%s location %016lx caused an access violation.\r\n",
                      r.isWrite ? "Write to" : "Read from", r.address);
    if (!r.registers.empty())
    {
        log += "\r\nContext:\r\n";
        // Three registers to a row: the row ends after index 2, 5, 8 and so on, and after the last
        // register even when its row is not full.
        for (size_t i = 0; i < r.registers.size(); ++i)
            log += Format("%-7s0x%016lx%s", (r.registers[i].first + ":").c_str(),
                          r.registers[i].second,
                          i % 3 == 2 || i + 1 == r.registers.size() ? "\r\n" : "  ");
    }
    if (!r.ipBytes.empty())
    {
        log += "\r\nBytes at the instruction pointer:\r\n";
        for (int b : r.ipBytes)
            log += b < 0 ? std::string("?? ") : Format("%02x ", b);
    }
    log += "\r\n\r\nStack:\r\n";
    constexpr size_t kPerLine = 4;
    for (size_t i = 0; i < r.stack.size(); i += kPerLine)
    {
        log += Format("0x%016lx: ", r.stackStart + i * sizeof(unsigned long));
        std::string chars;
        for (size_t j = i; j < i + kPerLine; ++j)
        {
            if (j >= r.stack.size())
            {
                // Sixteen digits and a blank, the width of one word, so that the characters of a
                // short last row still line up.
                log += std::string(17, ' ');
                continue;
            }
            log += Format("%016lx ", r.stack[j]);
            for (size_t k = 0; k < sizeof(unsigned long); ++k)
            {
                // Lowest byte first, which is the order in memory on a little-endian machine: the
                // word 0x434241 shows as "ABC.....".
                const auto c = static_cast<unsigned char>(r.stack[j] >> (8 * k));
                chars.push_back(c < 32 || c >= 127 ? '.' : static_cast<char>(c));
            }
        }
        log += chars + "\r\n";
    }
    log += "\r\n";
    int number = 0;
    for (const Module& m : modules)
    {
        log += Format("Module %d\r\n%s\r\n", ++number, m.path.c_str());
        log += Format("Image Base: 0x%016lx  Image Size: 0x%08lx\r\n", m.base, m.end - m.base);
        struct stat st
        {
        };
        // Size and time come from the file as it is on disk now. A file that is gone, or was
        // replaced while mapped under a changed name, shows size 0 and no time.
        const bool known = stat(m.path.c_str(), &st) == 0;
        log += Format("File Size:  %-10lld  File Time:  %s\r\n\r\n",
                      known ? static_cast<long long>(st.st_size) : 0LL,
                      known ? LocalTimeText(st.st_mtime).c_str() : "");
    }
    log += "\r\n===== [end of ERRORLOG.TXT] =====\r\n";
    return log;
}

std::string FormatCrashBacktrace(const CQxCrashRecord& r)
{
    const std::vector<Module> modules = ModulesOf(r.maps);
    std::string text =
        Format("Backtrace of process %ld (%s), innermost frame first; offsets are from the "
               "module's load address.\r\n",
               r.pid, r.program.c_str());
    for (size_t i = 0; i < r.frames.size(); ++i)
    {
        const Module* m = ModuleAt(modules, r.frames[i]);
        text +=
            Format("#%-3zu 0x%016lx %s+0x%lx\r\n", i, r.frames[i],
                   m ? BaseName(m->path).c_str() : "??", m ? r.frames[i] - m->base : r.frames[i]);
    }
    return text;
}

std::string CreateCrashReportFolder(const std::string& base, const std::string& programName, long t)
{
    const std::string reports = base + "/error_reports";
    if (!MakeDirs(reports)) return {};
    const time_t when = static_cast<time_t>(t);
    tm local{};
    localtime_r(&when, &local);
    const std::string folder =
        reports + "/" +
        Format("%s_%04d-%02d-%02d_%02d-%02d-%02d", programName.c_str(), local.tm_year + 1900,
               local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // The name has a resolution of one second, so an existing folder is accepted, and a second
    // report of the same program in that second goes into the same one.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return folder;
}

int RunCrashReportWriter(int argc, char** argv, CQxCrashReportUi& ui)
{
    std::string base;
    for (int i = 0; i < argc; ++i)
        if (std::strncmp(argv[i], "--report-base=", 14) == 0) base = argv[i] + 14;
    // Reads to the end of input before the user is asked: the dying process can only finish its
    // record while somebody empties the pipe. It then waits for this process to exit, so the
    // question keeps it alive.
    const CQxCrashRecord record = ParseCrashRecord(ReadAll(STDIN_FILENO));
    if (record.kind.empty()) return 1;
    if (!ui.AskToWrite(
            "Quorl has encountered a problem and needs to close.  We are sorry for the "
            "inconvenience.\n\nWould you like to create an error report that you can send to "
            "Tessaryn support?"))
        return 1;
    std::string name = BaseName(record.program);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.empty()) name = "Unknown";
    std::string folder;
    // A folder given on the command line is the only one tried. Otherwise the program's own folder
    // comes first and the user's state folder second.
    if (!base.empty())
        folder = CreateCrashReportFolder(base, name, record.time);
    else
    {
        const size_t slash = record.program.rfind('/');
        if (slash != std::string::npos)
            folder = CreateCrashReportFolder(record.program.substr(0, slash), name, record.time);
        if (folder.empty())
        {
            // A program folder the user may not write.
            const char* state = std::getenv("XDG_STATE_HOME");
            const char* home = std::getenv("HOME");
            // XDG_STATE_HOME counts only as an absolute path; otherwise .local/state under HOME is
            // used. With neither, the folder stays empty and the report fails below.
            std::string stateHome = state && *state == '/' ? state
                                    : home                 ? std::string(home) + "/.local/state"
                                                           : "";
            if (!stateHome.empty() && MakeDirs(stateHome + "/quorl"))
                folder = CreateCrashReportFolder(stateHome + "/quorl", name, record.time);
        }
    }
    if (folder.empty() || !WriteFile(folder + "/ERRORLOG.TXT", FormatCrashLog(record)))
    {
        std::fprintf(stderr, "Error creating exception report\n");
        return 1;
    }
    // ERRORLOG.TXT alone decides success. The files from here on are extras whose failure does not
    // change the exit code.
    WriteFile(folder + "/BACKTRACE.TXT", FormatCrashBacktrace(record));
    const std::string registry = folder + "/REGISTRY.TXT";
    ExportRegistryKey("HKLM\\Software\\Tessaryn", registry.c_str());
    ExportRegistryKey("HKCU\\Software\\Tessaryn", registry.c_str());
    ui.ShowSaved(Format("An error report was saved at %s.", folder.c_str()));
    return 0;
}
