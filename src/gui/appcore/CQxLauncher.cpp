/*
 * Starts external programs for diff, merge, editing, the command-line client and the graphical
 * client, and waits for them as the caller asks. RunApp first calls Compose, where ModeStep fills
 * a Plan with the program and its default arguments and the rest turns the Plan into an argument
 * array; Start then spawns it and Wait applies the wait mode. What the numbered texts mean depends
 * on the mode. Watched programs belong to Watchers, whose destructor stops the waits and stays
 * until the watchers have returned.
 */
#include "CQxLauncher.h"

#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "ChildReaper.h"
#include "HostErrors.h"
#include "ProcessSpawn.h"
#include "QxAppServices.h"
#include "QxAppTasks.h"
#include "QxResourceIds.h"
#include "QxWideText.h"
#include "UserProgram.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <thread>

namespace
{
std::atomic<CQxLauncher*> g_launcher{nullptr};

// The script the terminal runs: the program and its arguments are its
// positional parameters, so none of their bytes is ever read as script.
constexpr const char* kConsoleScriptClose = "\"$@\"";
// When the program ends, exec replaces the script with the user's shell, so the terminal stays
// open.
constexpr const char* kConsoleScriptKeep = "\"$@\"; exec \"${SHELL:-/bin/sh}\"";

std::wstring Trim(const std::wstring& text)
{
    // Cuts spaces only; tabs stay. A text of nothing but spaces becomes empty.
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towlower(wint_t(c)));
    return text;
}

// The part after the last separator ('/' here, '\' in stored Windows
// paths).
std::wstring FileName(const std::wstring& program)
{
    const size_t sep = program.find_last_of(L"/\\");
    return sep == std::wstring::npos ? program : program.substr(sep + 1);
}

// The program is the named tool: "<base>.exe" as stored on Windows, or
// "<base>" as installed here.
bool IsTool(const std::wstring& program, const std::wstring& base, bool ignoreCase)
{
    // FileName may already have cut off the opening quote with the folder, so each quote is
    // removed on its own: a quoted C:\Tools\QxDiff.exe arrives as QxDiff.exe and one closing
    // quote. Option words after the name make the test fail.
    std::wstring name = FileName(Trim(program));
    if (!name.empty() && name.front() == L'"') name.erase(0, 1);
    if (!name.empty() && name.back() == L'"') name.pop_back();
    if (ignoreCase) return Lower(name) == Lower(base) || Lower(name) == Lower(base + L".exe");
    return name == base || name == base + L".exe";
}

std::wstring Dec(long long value)
{
    return std::to_wstring(value);
}

// Numbers count from 1 and must lie within the array. A text not given reads as empty, through a
// static string so that the reference stays valid.
const std::wstring& Text(const CQxLauncher::Texts& texts, int number)
{
    static const std::wstring empty;
    const auto& t = texts[size_t(number - 1)];
    return t ? *t : empty;
}
// Tells a text that was passed from one that was not; an empty text that was passed counts as
// given.
bool Given(const CQxLauncher::Texts& texts, int number)
{
    return texts[size_t(number - 1)].has_value();
}

// Flags 0 to 3 pick their own word, and other values, negative ones included, the fifth. In
// kMakerMergeWords that one is empty; Compose drops empty defaults, so the option is then left
// out.
std::wstring WhiteSpaceWord(int flag, const wchar_t* const (&words)[5])
{
    return words[flag >= 0 && flag <= 3 ? flag : 4];
}
const wchar_t* const kMakerDiffWords[5] = {L"-e", L"-b", L"-w", L"-e", L"-e"};
const wchar_t* const kMakerMergeWords[5] = {L"-dl", L"-db", L"-dw", L"-da", L""};
const wchar_t* const kOwnMergeWords[5] = {L"-s", L"-b", L"-w", L"-s", L"-s"};

// A local absolute path (not a depot path) that is not there.
bool MissingLocalFile(const std::wstring& path)
{
    // Relative names and names with two leading slashes are not looked up, so //depot/a.txt counts
    // as present.
    if (path.size() < 2 || path[0] != L'/' || path[1] == L'/') return false;
    struct stat st;
    return stat(Utf8FromWide(path).c_str(), &st) != 0;
}

// Knows when a started child has ended without reaping it, so that the
// watcher thread may reap it meanwhile.
class ChildExit
{
public:
    explicit ChildExit(pid_t pid) : m_pid(pid)
    {
#ifdef SYS_pidfd_open
        // The descriptor stays tied to this process even after the pid is reaped and used again.
        // When the call fails, m_fd is -1 and Wait looks with waitid instead.
        m_fd = int(syscall(SYS_pidfd_open, pid, 0));
#endif
    }
    ~ChildExit()
    {
        platform::CloseDescriptor(m_fd);
    }
    ChildExit(const ChildExit&) = delete;
    ChildExit& operator=(const ChildExit&) = delete;

    // True once the child has ended; waits at most ms (-1: no limit).
    bool Wait(int ms)
    {
        if (m_fd >= 0)
        {
            // A process descriptor becomes readable when the process ends. An interrupted poll
            // starts again with the full ms.
            pollfd p{m_fd, POLLIN, 0};
            int rc;
            while ((rc = poll(&p, 1, ms)) < 0 && errno == EINTR)
            {
            }
            // 0 is the timeout. A lasting poll error counts as ended, which keeps a waiting loop
            // from repeating it forever.
            return rc != 0;
        }
        // Kernels without process descriptors: look without reaping.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // With ms at -1 the end time is already past, but it is compared only for ms of 0 or more,
        // so the loop runs until the child ends.
        for (;;)
        {
            // WNOWAIT leaves the child to be reaped elsewhere. info starts zeroed because WNOHANG
            // succeeds with si_pid 0 while the child still runs. A failing call means the child
            // has been reaped already, which also counts as ended.
            siginfo_t info{};
            if (waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                info.si_pid == m_pid)
                return true;
            if (ms >= 0 && std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    pid_t m_pid;
    int m_fd = -1;
};

// How often a watcher's wait looks whether the launcher ends.
constexpr int kWatchStopLookMs = 100;

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

// Returns what WaitProcess gives, or -1 when there is no record or when a flag breaks off the
// wait. Both flags are optional; with neither, it goes straight to the blocking WaitProcess.
int WaitLaunchedProcess(LaunchWatchRecord* record)
{
    if (!record) return -1;
    if (record->stop || record->cancel)
    {
        ChildExit exit(record->hProcess);
        // The wait comes before the look at the flags, so a program that ends within the first 100
        // ms is still reported with its result when a flag is already set.
        while (!exit.Wait(kWatchStopLookMs))
            if ((record->stop && record->stop->load()) ||
                (record->cancel && record->cancel->load()))
            {
                // The child still needs reaping after the wait is given up; ReapChild takes that
                // over.
                platform::ReapChild(record->hProcess);
                return -1;
            }
    }
    return platform::WaitProcess(record->hProcess);
}

namespace
{
// The cancel flag of a watcher that no task runs: its wait ends at once.
const std::atomic<bool> s_NoTask{true};
} // namespace

// The watched programs' records: held from the start of the program, then
// each on a task of the program's starter. At the end the waits stop,
// every record's clean-up runs and the end waits for every watcher.
class CQxLauncher::Watchers
{
public:
    // The order matters: m_Stopping first, so that running waits give up; then the records whose
    // watcher has not begun, on this thread; last the wait for the others, which still use this
    // object's lock and condition.
    ~Watchers()
    {
        m_Stopping = true;
        std::vector<LaunchWatchRecord*> held;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            // Taken out under the lock, so a record goes either to this loop or to a Begin, not to
            // both. The callbacks run without the lock, which finishing watchers need.
            held.swap(m_Held);
        }
        for (LaunchWatchRecord* watch : held)
            watch->pfnWatch(watch); // frees the record
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Ended.wait(hold, [this] { return m_Watching == 0; });
    }

    void Hold(LaunchWatchRecord* watch, pid_t pid)
    {
        watch->hProcess = pid;
        // The record now points into this object; the destructor keeps that valid by waiting for
        // the watchers.
        watch->stop = &m_Stopping;
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Held.push_back(watch);
    }

    // The held record's watcher; nothing when it is no longer held.
    void Begin(LaunchWatchRecord* watch)
    {
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            auto held = std::find(m_Held.begin(), m_Held.end(), watch);
            if (held == m_Held.end()) return;
            m_Held.erase(held);
            // Counted under the same lock that took it out of m_Held, so Running and the
            // destructor find the record in one place or the other.
            ++m_Watching;
        }
        if (StartAppTask([this, watch](const std::atomic<bool>& cancel) { Watch(watch, &cancel); }))
            return;
        // Without a task the callback runs on the calling thread. s_NoTask is already true, so
        // WaitLaunchedProcess gives up after one look instead of blocking until the program ends.
        Watch(watch, &s_NoTask);
    }

    size_t Running() const
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        // A program still in the pause before its watcher begins counts as running too.
        return m_Held.size() + m_Watching;
    }

private:
    void Watch(LaunchWatchRecord* watch, const std::atomic<bool>* cancel)
    {
        watch->cancel = cancel;
        watch->pfnWatch(watch); // frees the record
        // The last step that touches the launcher: its end may go on.
        std::lock_guard<std::mutex> hold(m_Lock);
        --m_Watching;
        // Still under the lock, because the destructor may finish as soon as it sees the count at
        // 0.
        m_Ended.notify_all();
    }

    mutable std::mutex m_Lock;
    std::condition_variable m_Ended;
    std::vector<LaunchWatchRecord*> m_Held;
    size_t m_Watching = 0;
    std::atomic<bool> m_Stopping{false};
};

// What the mode step decides.
struct CQxLauncher::Plan
{
    // The text as stored or chosen, perhaps quoted or ending in .exe; Compose trims and maps it.
    // Empty means that no program is set up.
    std::wstring program;
    int kindId = 0;
    std::wstring consoleTitle;
    bool console = false;  // a user's program marked to run in a console
    bool close = false;    // that console closes when the program ends
    bool terminal = false; // the command-line client: a terminal of its own
    bool desktop = false;  // the desktop's diff or merge program stands in
    bool missing = false;  // a stand-in was asked for and none is installed
    // The default arguments (text1 to textn after the layout); null
    // counts as empty.
    std::vector<std::optional<std::wstring>> args;
    std::vector<std::string> environment;
};

CQxLauncher::CQxLauncher(CQxAppState& app, CQxLaunchHost& host)
    : m_App(app), m_Host(host), m_pWatchers(std::make_shared<Watchers>())
{
}

// Releases m_pWatchers, whose destructor runs the remaining clean-ups and blocks until the
// watchers have returned.
CQxLauncher::~CQxLauncher() = default;

size_t CQxLauncher::RunningWatchers() const
{
    return m_pWatchers->Running();
}

void CQxLauncher::StartWatcher(LaunchWatchRecord* watch, pid_t pid, bool delayed)
{
    if (!watch || !watch->pfnWatch)
    {
        platform::ReapChild(pid);
        return;
    }
    // Held at once: a launcher that ends before the watch begins still
    // runs the record's clean-up.
    m_pWatchers->Hold(watch, pid);
    if (!delayed)
    {
        m_pWatchers->Begin(watch);
        return;
    }
    // The pause before the watcher starts runs as a continuation, so the
    // windows stay alive meanwhile.
    std::weak_ptr<Watchers> owner = m_pWatchers;
    // owner is weak: if the launcher ends during the pause, its clean-up has already run the
    // record's callback, and this step must not touch the record again.
    m_Host.RunAfter(kWatchDelayMs,
                    [owner, watch]
                    {
                        if (std::shared_ptr<Watchers> watchers = owner.lock())
                            watchers->Begin(watch);
                    });
}

namespace
{
// The Windows programs that stand for "the diff or merge program" in
// stored defaults: the maker's diff and merge tools, the own merge tool
// and the system's old diff viewer.
bool IsStandInTool(const std::wstring& program)
{
    // A text with a slash is a path on this system and is used as it stands.
    if (program.find(L'/') != std::wstring::npos) return false;
    for (const wchar_t* tool : {L"QxDiff", L"DeRerad", L"QuorlMrg", L"windiff"})
    {
        if (IsTool(program, tool, true)) return true;
    }
    return false;
}
} // namespace

const std::vector<std::wstring>& CQxLauncher::DesktopPrograms(int mode)
{
    // Only these two write a merge result to a named file.
    static const std::vector<std::wstring> merge = {L"meld", L"kdiff3"};
    // In order of preference: MapStoredProgram takes the first one found.
    static const std::vector<std::wstring> diff = {L"meld", L"kdiff3", L"kompare", L"diffuse"};
    return mode == kMerge ? merge : diff;
}

std::wstring CQxLauncher::DesktopProgramList(int mode)
{
    std::wstring list;
    for (const std::wstring& name : DesktopPrograms(mode))
        list += (list.empty() ? L"" : L", ") + name;
    return list;
}

bool CQxLauncher::FoundOnPath(const std::wstring& name)
{
    const char* path = std::getenv("PATH");
    if (!path || name.empty() || name.find(L'/') != std::wstring::npos) return false;
    const std::string all(path), file = Utf8FromWide(name);
    for (size_t start = 0; start <= all.size();)
    {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        const std::string dir = all.substr(start, end - start);
        struct stat st;
        const std::string full = dir + "/" + file;
        // Empty and relative entries are passed over: of /usr/bin::tools:/opt/bin only the first
        // and the last are searched. The file must be a regular one that may be executed.
        if (!dir.empty() && dir[0] == '/' && stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(full.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::wstring CQxLauncher::MapStoredProgram(const std::wstring& program, int mode)
{
    if (program.find(L'/') != std::wstring::npos) return program;
    if ((mode == kDiff || mode == kMerge) && IsStandInTool(program))
    {
        std::wstring tool = FileName(Trim(program));
        if (!tool.empty() && tool.front() == L'"') tool.erase(0, 1);
        if (!tool.empty() && tool.back() == L'"') tool.pop_back();
        // QxDiff.exe becomes QxDiff. The length test keeps a name that is just .exe from becoming
        // empty.
        if (tool.size() > 4 && Lower(tool.substr(tool.size() - 4)) == L".exe")
            tool.resize(tool.size() - 4);
        if (FoundOnPath(tool)) return tool;
        for (const std::wstring& desktop : DesktopPrograms(mode))
        {
            if (FoundOnPath(desktop)) return desktop;
        }
        return {};
    }
    const std::wstring lower = Lower(program);
    if (lower == L"notepad" || lower == L"notepad.exe")
    {
        const char* visual = std::getenv("VISUAL");
        // An empty VISUAL counts as unset.
        return visual && *visual ? WideFromUtf8(visual) : L"xdg-open";
    }
    if (lower == L"explorer" || lower == L"explorer.exe") return L"xdg-open";
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, L".exe") == 0)
        return program.substr(0, program.size() - 4);
    return program;
}

bool CQxLauncher::MapStandIn(int mode, Plan& plan)
{
    if (!IsStandInTool(plan.program)) return true;
    const std::wstring mapped = MapStoredProgram(plan.program, mode);
    if (mapped.empty())
    {
        plan.missing = true;
        return false;
    }
    plan.desktop = !IsStandInTool(mapped);
    if (plan.desktop)
    {
        plan.program = mapped;
        // A graphical program of the desktop: no console around it.
        plan.console = plan.close = false;
    }
    return true;
}

// Asks in this order: an association for the file extension, the internal choice in the settings,
// the configured program. Texts 1 and 2 are the files; 3, 4 and 5, 6 are optional pairs in which 4
// and 6 are the left and right titles.
void CQxLauncher::DiffStep(const Texts& texts, Plan& plan)
{
    CQxSettings& settings = m_App.m_Settings;
    std::wstring ext = GetFileExtension(Text(texts, 2));
    // A temporary copy says nothing about the type, so for a.cpp and b.tmp the extension of a.cpp
    // counts.
    if (Lower(ext) == L"tmp") ext = GetFileExtension(Text(texts, 1));
    std::wstring assoc = ext.empty() ? std::wstring() : settings.GetDiffAssociation(ext);

    enum
    {
        kPlain,
        kTwoTitle,
        kMakerDiff,
        kMergeToolDiff,
        kDesktopDiff
    } layout = kPlain;
    if (!assoc.empty())
    {
        plan.program = assoc;
        layout = IsTool(assoc, L"QxDiff", false)  ? kMakerDiff
                 : IsTool(assoc, L"Kestle", true) ? kTwoTitle
                                                  : kPlain;
    }
    else if (const int internal = settings.m_DiffAppInternal.load(); internal >= 2)
    {
        plan.program = L"QxDiff.exe";
        layout = kMakerDiff;
    }
    else if (internal == 1)
    {
        // The merge tool shows two-file diffs as well; without it the choice falls back to QxDiff.
        const bool mergeTool = m_Host.GetFacts().mergeToolFound;
        plan.program = mergeTool ? L"DeRerad.exe" : L"QxDiff.exe";
        layout = mergeTool ? kMergeToolDiff : kMakerDiff;
    }
    else
    {
        plan.program = settings.m_DiffApp.Get();
        if (IsTool(plan.program, L"QxDiff", false))
            layout = kMakerDiff;
        else if (IsTool(plan.program, L"Kestle", true))
            layout = kTwoTitle;
        else
        {
            // The console flags belong to the configured program; associations and internal
            // choices leave them off.
            plan.console = settings.m_DiffAppIsConsole.load() != 0;
            plan.close = settings.m_DiffAppIsClose.load() != 0;
        }
    }
    plan.kindId = IDS_LAUNCH_KIND_DIFF;
    plan.consoleTitle = LoadStringResource(IDS_LAUNCH_TITLE_DIFF);
    if (!MapStandIn(kDiff, plan)) return;
    // The replacement reads other options, so the layout chosen above no longer fits.
    if (plan.desktop) layout = kDesktopDiff;

    auto& a = plan.args;
    auto text = [&texts](int n) { return texts[size_t(n - 1)]; };
    const std::wstring tab = Dec(settings.m_TabWidth.load());
    switch (layout)
    {
    case kPlain:
        a = {text(1), text(2)};
        break;
    case kTwoTitle:
        a = {text(1), text(2)};
        if (Given(texts, 3))
        {
            a.insert(a.end(), {text(3), text(4)});
            if (Given(texts, 5)) a.insert(a.end(), {text(5), text(6)});
        }
        break;
    case kMakerDiff:
    {
        // Without text 3 just the two files go out, without text 5 four texts, else six.
        const int shown = !Given(texts, 3) ? 2 : !Given(texts, 5) ? 4 : 6;
        for (int i = 1; i <= shown; ++i)
            a.push_back(text(i));
        a.insert(a.end(),
                 {WhiteSpaceWord(settings.m_WhtSpFlag.load(), kMakerDiffWords), L"-1", tab});
        break;
    }
    case kMergeToolDiff:
        // The titles fall back to the file names, since an option left without its value would
        // take the next word instead.
        a = {WhiteSpaceWord(settings.m_WhtSpFlag.load(), kMakerMergeWords),
             L"-tw",
             tab,
             L"-nl",
             Given(texts, 4) ? text(4) : text(1),
             L"-nr",
             Given(texts, 6) ? text(6) : text(2),
             text(1),
             text(2)};
        break;
    case kDesktopDiff:
        // Titles only when both sides have one: a lone title would name
        // the wrong pane.
        if (Given(texts, 3) && Given(texts, 5) &&
            (plan.program == L"meld" || plan.program == L"kdiff3"))
        {
            const bool meld = plan.program == L"meld";
            a = {meld ? L"--label" : L"--L1", text(4), meld ? L"--label" : L"--L2", text(6)};
        }
        a.insert(a.end(), {text(1), text(2)});
        break;
    }
}

// Chooses like DiffStep, with the association first. Text 1 is the base, 2 theirs, 3 yours and 4
// the result file; 5 is a title, and 6, when not empty, replaces text 1 as the base's name.
void CQxLauncher::MergeStep(const Texts& texts, Plan& plan)
{
    CQxSettings& settings = m_App.m_Settings;
    std::wstring ext = GetFileExtension(Text(texts, 3));
    // Moves from yours to theirs and then to the base for as long as the extension is tmp.
    if (Lower(ext) == L"tmp") ext = GetFileExtension(Text(texts, 2));
    if (Lower(ext) == L"tmp") ext = GetFileExtension(Text(texts, 1));
    const std::wstring assoc = ext.empty() ? std::wstring() : settings.GetMergeAssociation(ext);

    enum
    {
        kPlain,
        kOwnMerge,
        kMakerMerge,
        kDesktopMerge
    } layout = kPlain;
    if (!assoc.empty())
        plan.program = assoc;
    else if (const int internal = settings.m_MergeAppInternal.load(); internal == 0)
    {
        plan.program = settings.m_MergeApp.Get();
        if (IsTool(plan.program, L"QuorlMrg", false) &&
            plan.program.find(L"dader") == std::wstring::npos)
            layout = kOwnMerge;
        else
        {
            plan.console = settings.m_MergeAppIsConsole.load() != 0;
            plan.close = settings.m_MergeAppIsClose.load() != 0;
        }
    }
    else if (internal == 1 || !m_Host.GetFacts().mergeToolFound)
    {
        // Chosen for the internal value 1, and for other non-zero values when the merge tool is
        // not found.
        plan.program = L"QuorlMrg.exe";
        layout = kOwnMerge;
    }
    else
    {
        plan.program = L"DeRerad.exe";
        layout = kMakerMerge;
    }
    plan.kindId = IDS_LAUNCH_KIND_MERGE;
    if (!MapStandIn(kMerge, plan)) return;
    if (plan.desktop) layout = kDesktopMerge;
    // Formatted after MapStandIn, so the title names a desktop replacement and not the stored
    // tool.
    plan.consoleTitle = FormatStringResource(IDS_LAUNCH_TITLE_MERGE, {plan.program});

    auto& a = plan.args;
    auto text = [&texts](int n) { return texts[size_t(n - 1)]; };
    const std::wstring tab = Dec(settings.m_MrgTabWidth.load());
    const bool unixEnds = m_App.m_bUnixLineEnds.load() != 0;
    const std::wstring resultArg =
        FormatStringResource(IDS_LAUNCH_MERGE_RESULT_ARG, {Text(texts, 3)});
    switch (layout)
    {
    case kPlain:
        a = {text(1), text(2), text(3), text(4)};
        break;
    case kOwnMerge:
        // The title is joined to its option and so stays one argument even with spaces. With
        // m_MergeAppNSF set, -nsf takes the place of the result argument.
        a = {L"-t" + Text(texts, 5),
             settings.m_MergeAppNSF.load() ? std::wstring(L"-nsf") : resultArg,
             L"-i" + tab,
             unixEnds ? L"-lf" : L"-crlf",
             WhiteSpaceWord(settings.m_MrgWhtSpFlag.load(), kOwnMergeWords),
             text(1),
             text(2),
             text(3),
             text(4)};
        break;
    case kMakerMerge:
    {
        // Here the name follows -nm as a word of its own, so a leading -m is cut off: -mout.txt
        // becomes out.txt.
        const std::wstring merged =
            resultArg.compare(0, 2, L"-m") == 0 ? resultArg.substr(2) : resultArg;
        a = {L"-nb",
             Text(texts, 6).empty() ? text(1) : text(6),
             L"-nl",
             text(5),
             L"-nr",
             text(3),
             L"-nm",
             merged,
             L"-tw",
             tab,
             L"-le",
             unixEnds ? L"unix" : L"win",
             WhiteSpaceWord(settings.m_MrgWhtSpFlag.load(), kMakerMergeWords),
             text(1),
             text(2),
             text(3),
             text(4)};
        break;
    }
    case kDesktopMerge:
        // Yours, the base and theirs side by side; the result is written
        // to the result file.
        if (plan.program == L"meld")
            a = {L"--output", text(4), text(3), text(1), text(2)};
        else
            a = {text(1), text(3), text(2), L"-o", text(4)};
        break;
    }
}

bool CQxLauncher::GraphicalClientStep(int mode, const Texts& texts, Plan& plan)
{
    const CQxLaunchHost::Facts facts = m_Host.GetFacts();
    plan.kindId = IDS_LAUNCH_KIND_GRAPHICAL_CLIENT;
    if (mode == kAnnotate && !facts.morvaneAnnotate)
        return true; // no program: the launcher reports it
    if (facts.morvaneVersion < kMorvaneMinVersion)
    {
        // 20032 is shown as 2003.2. Without a host the step still fails, just without the message.
        if (CQxAppHost* host = m_App.GetHost())
            host->ShowMessage(FormatStringResource(IDS_MORVANE_TOO_OLD,
                                                   {Dec(facts.morvaneVersion / 10),
                                                    Dec(facts.morvaneVersion % 10), L"2005.1"}),
                              CQxAppHost::kIconWarning);
        return false;
    }
    plan.program = L"morvane.exe";
    // Fits what ConnectionTexts and AddWindowCommand build: six connection words and four window
    // words make 10, a password or a charset adds two, both make 14. Places up to n without a text
    // drop out in Compose.
    const int n = !Given(texts, 11) ? 10 : Given(texts, 13) ? 14 : 12;
    // Arguments are UTF-8 bytes here already, which is what the client
    // reads its last argument as.
    for (int i = 0; i < n; ++i)
    {
        // The password travels in the child's own environment, where no
        // other user can read it.
        if (texts[size_t(i)] == std::wstring(L"-P") && i + 1 < n)
        {
            // i counts from 0 and Text from 1, so i + 2 is the word after -P: with -P at index 6
            // the password is text 8. The extra step keeps that word out of args.
            plan.environment.push_back("QXPASSWD=" + Utf8FromWide(Text(texts, i + 2)));
            ++i;
            continue;
        }
        plan.args.push_back(texts[size_t(i)]);
    }
    return true;
}

// Returns false when there is nothing to start. Only plan.missing makes Compose write an error
// text then; a missing diff file goes to the status line instead, and an unknown mode gives no
// text.
bool CQxLauncher::ModeStep(int mode, const Texts& texts, Plan& plan)
{
    CQxSettings& settings = m_App.m_Settings;
    switch (mode)
    {
    case kDiff:
        DiffStep(texts, plan);
        if (plan.missing) return false;
        for (int i = 1; i <= 2; ++i)
        {
            if (MissingLocalFile(Text(texts, i)))
            {
                m_Host.AddToStatus(
                    FormatStringResource(IDS_LAUNCH_DIFF_FILE_MISSING, {Text(texts, i)}),
                    kStatusError);
                return false;
            }
        }
        return true;
    case kEditor:
        plan.program = settings.m_EditApp.Get();
        plan.kindId = IDS_LAUNCH_KIND_EDITOR;
        plan.consoleTitle = FormatStringResource(IDS_LAUNCH_TITLE_EDITOR, {plan.program});
        plan.args = {texts[0]};
        plan.console = settings.m_EditAppIsConsole.load() != 0;
        return true;
    case kMerge:
        MergeStep(texts, plan);
        return !plan.missing;
    case kConsoleClient:
    {
        plan.program = L"qx";
        plan.kindId = IDS_LAUNCH_KIND_CONSOLE_CLIENT;
        plan.terminal = true;
        // The first eight places are taken whether given or not; from the ninth on, the first gap
        // ends the list. With texts 1 to 10 given, n is 10.
        int n = 8;
        while (n < 14 && Given(texts, n + 1))
            ++n;
        for (int i = 0; i < n; ++i)
        {
            // A password goes into the client's own environment, never
            // onto its command line.
            if (texts[size_t(i)] == std::wstring(L"-P") && i + 1 < n)
            {
                plan.environment.push_back("QXPASSWD=" + Utf8FromWide(Text(texts, i + 2)));
                ++i;
                continue;
            }
            plan.args.push_back(texts[size_t(i)]);
        }
        return true;
    }
    case kRevisionGraph:
    case kAnnotate:
        return GraphicalClientStep(mode, texts, plan);
    default:
        return false;
    }
}

// Builds words from the user's argument template, which applies only with an internal value of 0
// and the template switched on. True means that it used every file number, two for a diff and four
// for a merge. On false Compose adds the defaults after the words that came out, so the plain diff
// template -b gives -b and then both files.
bool CQxLauncher::ApplyTemplate(int mode, const Texts& texts,
                                const std::vector<std::wstring>& defaults,
                                std::vector<std::wstring>& words) const
{
    CQxSettings& settings = m_App.m_Settings;
    std::wstring pattern;
    int tab = 0;
    if (mode == kDiff && settings.m_DiffAppInternal.load() == 0 && settings.m_DiffOptArgChk.load())
    {
        pattern = settings.m_DiffOptArgs.Get();
        tab = settings.m_TabWidth.load();
    }
    else if (mode == kMerge && settings.m_MergeAppInternal.load() == 0 &&
             settings.m_MergeOptArgChk.load())
    {
        pattern = settings.m_MergeOptArgs.Get();
        tab = settings.m_MrgTabWidth.load();
    }
    if (pattern.empty()) return false;

    auto fileArg = [&defaults](size_t i) { return i < defaults.size() ? defaults[i] : L""; };
    const int files = mode == kDiff ? 2 : 4;
    int counts[4] = {};
    // The template's own words; each placeholder's value becomes part of
    // its word, and what a value brings is not searched again.
    for (const std::string& raw : platform::SplitCommandLine(Utf8FromWide(pattern), false))
    {
        const std::wstring word = WideFromUtf8(raw);
        std::wstring out;
        for (size_t i = 0; i < word.size(); ++i)
        {
            // c is the character after a percent sign, else 0, also when the percent sign ends the
            // word.
            const wchar_t c = i + 1 < word.size() && word[i] == L'%' ? word[i + 1] : 0;
            if (c >= L'1' && c < L'1' + files)
            {
                out += fileArg(size_t(c - L'1'));
                ++counts[c - L'1'];
            }
            else if (c == L'W')
                out += Dec(tab);
            else if (mode == kDiff && (c == L'L' || c == L'R'))
                out += Text(texts, c == L'L' ? 4 : 6);
            else if (mode == kMerge && c == L'T')
            {
                const std::wstring& title = Text(texts, 5);
                const size_t first = title.find_first_not_of(L' ');
                out += first == std::wstring::npos ? L"" : title.substr(first);
            }
            else if (mode == kMerge && c == L'Y')
                out += Text(texts, 3);
            else
            {
                // Not a placeholder: one character is copied and the next is looked at afresh, so
                // %%1 gives a percent sign and then the first default argument.
                out += word[i];
                continue;
            }
            ++i;
        }
        // A word that came out empty, such as a lone %T without a title, is not passed on.
        if (!out.empty()) words.push_back(out);
    }
    for (int i = 0; i < files; ++i)
    {
        if (counts[i] == 0) return false;
    }
    return true;
}

// Wraps a command in a terminal: title Diff and command tool a b give x-terminal-emulator -T Diff
// -e /bin/sh -c, the script, then -- tool a b. The shell takes -- as its $0, so $@ in the script
// is exactly the command.
std::vector<std::string> CQxLauncher::TerminalArgv(const std::wstring& title, bool closeOnExit,
                                                   const std::vector<std::string>& argv)
{
    const char* terminal = std::getenv("TERMINAL");
    std::vector<std::string> out{terminal && *terminal ? terminal : "x-terminal-emulator"};
    if (!title.empty()) out.insert(out.end(), {"-T", Utf8FromWide(title)});
    out.insert(out.end(), {"-e", "/bin/sh", "-c",
                           closeOnExit ? kConsoleScriptClose : kConsoleScriptKeep, "--"});
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

std::vector<std::string> CQxLauncher::ConsoleArgv(const Plan& plan,
                                                  std::vector<std::string> argv) const
{
    // The command-line client gets no title, and its terminal closes when it ends. Other console
    // programs get the plan's title and close only when plan.close is set.
    return TerminalArgv(plan.console ? plan.consoleTitle : std::wstring(),
                        plan.terminal || plan.close, argv);
}

// Prepares a Launch without starting anything. The array holds the program with its own options,
// then -C, the template's words and the defaults. On false, error is set when no program was found
// or none is configured; other failures leave it alone.
bool CQxLauncher::Compose(int mode, int charsetFlag, const Texts& texts, Launch& launch,
                          std::wstring* error)
{
    Plan plan;
    if (!ModeStep(mode, texts, plan))
    {
        if (plan.missing && error)
            *error =
                mode == kMerge
                    ? FormatStringResource(IDS_LAUNCH_NO_MERGE_PROGRAM,
                                           {Trim(plan.program), DesktopProgramList(kMerge)})
                    : FormatStringResource(IDS_LAUNCH_NO_DIFF_PROGRAM, {DesktopProgramList(kDiff)});
        launch.noProgram = plan.missing && mode == kDiff;
        return false;
    }
    const std::wstring kind = LoadStringResource(plan.kindId);
    const std::wstring program = Trim(plan.program);
    if (program.empty())
    {
        if (error) *error = FormatStringResource(IDS_LAUNCH_NO_PROGRAM, {kind, kind});
        return false;
    }
    // The plan's own text serves messages and the waiting caption; argv[0] is what is really
    // started.
    launch.program = program;
    launch.kindId = plan.kindId;
    launch.environment = plan.environment;

    // A program text in double quotes may carry option words after them.
    std::vector<std::string>& argv = launch.argv;
    if (program.front() == L'"') argv = platform::SplitCommandLine(Utf8FromWide(program), true);
    // Unquoted text is one program name, spaces included, so my tool -x is not split. This also
    // catches a quoted text that yields no word.
    if (argv.empty() || argv[0].empty()) argv = {Utf8FromWide(program)};
    argv[0] = Utf8FromWide(MapStoredProgram(WideFromUtf8(argv[0])));

    // DeRerad gets -C only with a version above kMorvaneMinVersion; an unknown version is 0 and
    // gets none.
    if (charsetFlag != 0 && IsTool(program, L"DeRerad", true) &&
        m_Host.GetFacts().mergeToolVersion > kMorvaneMinVersion)
    {
        const std::wstring charset =
            charsetFlag == kUtf16Files ? std::wstring(L"utf16") : m_App.m_Settings.GetCharset();
        if (!charset.empty()) argv.insert(argv.end(), {"-C", Utf8FromWide(charset)});
    }

    // One entry for each plan argument, empty ones included, so that the template's numbers keep
    // their positions.
    std::vector<std::wstring> defaults;
    for (const auto& arg : plan.args)
        defaults.push_back(arg ? Trim(*arg) : std::wstring());
    std::vector<std::wstring> words;
    const bool complete = ApplyTemplate(mode, texts, defaults, words);
    for (const std::wstring& word : words)
        argv.push_back(Utf8FromWide(word));
    if (!complete)
    {
        // An empty argument gives nothing to the program.
        for (const std::wstring& arg : defaults)
        {
            if (!arg.empty()) argv.push_back(Utf8FromWide(arg));
        }
    }
    // Done last, because the terminal must wrap the finished command.
    if (plan.console || plan.terminal) argv = ConsoleArgv(plan, std::move(argv));
    return true;
}

bool CQxLauncher::Start(const Launch& launch, pid_t& pid, std::wstring* error,
                        const std::wstring& kind)
{
    platform::SpawnIo io;
    // A session of its own detaches the program from this process's controlling terminal.
    io.newSession = true;
    if (!launch.environment.empty()) io.environment = &launch.environment;
    const int code = platform::SpawnProcess(launch.argv, io, pid);
    if (code == 0) return true;
    if (error)
    {
        std::wstring system = code ? WideFromUtf8(platform::ErrnoText(code)) : std::wstring();
        while (!system.empty() && std::wcschr(L" \t\r\n", system.back()))
            system.pop_back();
        if (system.empty()) system = LoadStringResource(IDS_LAUNCH_NO_SYSTEM_TEXT);
        *error =
            FormatStringResource(IDS_LAUNCH_FAILED, {kind, launch.program, system, Dec(code)}) +
            FormatStringResource(IDS_LAUNCH_CHECK_PROGRAM, {kind});
    }
    return false;
}

// In each branch somebody takes on reaping the child: WaitProcess here, the watcher, or ReapChild.
void CQxLauncher::Wait(int mode, int waitMode, LaunchOwner* owner, LaunchWatchRecord* watch,
                       const std::wstring& program, pid_t pid)
{
    switch (waitMode)
    {
    case kWaitInPlace:
    {
        // Looks without reaping, so window events can be handled between the looks; WaitProcess
        // collects the child afterwards.
        ChildExit exit(pid);
        m_Host.BeginModalWait(owner, FormatStringResource(IDS_LAUNCH_WAITING_CAPTION, {program}),
                              mode == kMerge);
        while (!exit.Wait(kModalStepMs))
            m_Host.PumpModalWait();
        platform::WaitProcess(pid);
        m_Host.EndModalWait();
        break;
    }
    case kWatch:
        StartWatcher(watch, pid, true);
        break;
    case kWatchAndHide:
    {
        // Taken before the watcher may reap the child.
        ChildExit exit(pid);
        // This branch blocks the calling thread until the program ends. The watcher and exit look
        // at the same child independently; for exit, a child the watcher has reaped counts as
        // ended.
        SleepMs(kWatchDelayMs);
        StartWatcher(watch, pid, false);
        SleepMs(kHideDelayMs);
        m_Host.HideMainWindow();
        exit.Wait(-1);
        break;
    }
    default:
        platform::ReapChild(pid);
        break;
    }
}

// On false no program was started and watch has not been handed on. True says that the program
// started, not how it ended.
bool CQxLauncher::RunApp(int mode, int waitMode, LaunchOwner* owner, int charsetFlag,
                         LaunchWatchRecord* watch, std::wstring* error, const Texts& texts,
                         bool* noProgram)
{
    Launch launch;
    if (noProgram) *noProgram = false;
    if (!Compose(mode, charsetFlag, texts, launch, error))
    {
        if (noProgram) *noProgram = launch.noProgram;
        return false;
    }
    pid_t pid = 0;
    if (!Start(launch, pid, error, LoadStringResource(launch.kindId))) return false;
    Wait(mode, waitMode, owner, watch, launch.program, pid);
    return true;
}

bool CQxLauncher::RunApp(int mode, int waitMode, LaunchOwner* owner, int charsetFlag,
                         LaunchWatchRecord* watch, std::wstring* error,
                         std::initializer_list<const wchar_t*> texts)
{
    Texts all;
    size_t i = 0;
    for (const wchar_t* text : texts)
    {
        if (i == all.size()) break;
        // A null pointer leaves its place not given but still uses up the number, so later texts
        // keep theirs.
        if (text) all[i] = std::wstring(text);
        ++i;
    }
    return RunApp(mode, waitMode, owner, charsetFlag, watch, error, all);
}

bool CQxLauncher::RunProgramWithFile(const std::wstring& program, const std::wstring& file)
{
    const std::wstring p = Trim(program), f = Trim(file);
    if (p.empty() || f.empty()) return false;
    // A program left running for the user: the one seam tests replace.
    platform::UserProgram run;
    // Two separate arguments, so spaces in the file name need no quoting.
    run.argv = {Utf8FromWide(MapStoredProgram(p)), Utf8FromWide(f)};
    return platform::StartUserProgram(run) == 0;
}

std::vector<std::wstring> CQxLauncher::ConnectionTexts()
{
    CQxSettings& settings = m_App.m_Settings;
    const std::wstring password = settings.GetPassword(), charset = settings.GetCharset();
    // These three pairs go out even when a value is empty; -P and -C are added only with a value.
    // GraphicalClientStep later moves the password into the environment.
    std::vector<std::wstring> texts = {L"-p", settings.GetPort(), L"-c", settings.GetClient(),
                                       L"-u", settings.GetUser()};
    if (!password.empty()) texts.insert(texts.end(), {L"-P", password});
    if (!charset.empty()) texts.insert(texts.end(), {L"-C", charset});
    return texts;
}

namespace
{
CQxLauncher::Texts ToTexts(const std::vector<std::wstring>& list)
{
    CQxLauncher::Texts texts;
    // Words past the array's size are dropped, and places not reached stay not given.
    for (size_t i = 0; i < list.size() && i < texts.size(); ++i)
        texts[i] = list[i];
    return texts;
}

// The process id names this instance's message socket: what the client
// needs to reach the window that started it.
void AddWindowCommand(std::vector<std::wstring>& texts, const std::wstring& command)
{
    texts.insert(texts.end(), {L"-win", std::to_wstring(getpid()), L"-cmd", command});
}
} // namespace

bool CQxLauncher::RunMorvaneAnnotate(const std::wstring& path)
{
    const CQxLaunchHost::Facts facts = m_Host.GetFacts();
    // Not a failure for the caller: without the feature nothing is started and true comes back.
    if (!facts.morvaneAnnotate) return true;
    const bool integrations =
        m_App.m_Settings.m_TLVIncInteg.load() != 0 && facts.morvaneVersion > kMorvaneMinVersion;
    std::vector<std::wstring> texts = ConnectionTexts();
    AddWindowCommand(texts, (integrations ? L"annotate -i " : L"annotate ") + path);
    std::wstring error;
    // The text in error is not shown; the status line below takes its place.
    if (!RunApp(kAnnotate, kStartOnly, nullptr, 0, nullptr, &error, ToTexts(texts)))
    {
        m_Host.AddToStatus(LoadStringResource(IDS_ANNOTATE_NOT_SHOWN), kStatusWarning);
        return false;
    }
    return true;
}

bool CQxLauncher::RunMorvaneRevisionGraph(const std::wstring& path)
{
    std::vector<std::wstring> texts = ConnectionTexts();
    // Without the feature the client gets -j and the path in place of a window command.
    if (m_Host.GetFacts().morvaneRevGraph)
        AddWindowCommand(texts, L"tree " + path);
    else
        texts.insert(texts.end(), {L"-j", path});
    std::wstring error;
    if (!RunApp(kRevisionGraph, kStartOnly, nullptr, 0, nullptr, &error, ToTexts(texts)))
    {
        m_Host.AddToStatus(LoadStringResource(IDS_REVGRAPH_NOT_SHOWN), kStatusWarning);
        return false;
    }
    return true;
}

CQxLauncher* GetLauncher()
{
    // Pairs with the release in SetLauncher: a thread that sees the pointer also sees the launcher
    // as it was built.
    return g_launcher.load(std::memory_order_acquire);
}

void SetLauncher(CQxLauncher* launcher)
{
    g_launcher.store(launcher, std::memory_order_release);
}

bool RunApp(int mode, int waitMode, LaunchOwner* owner, int charsetFlag, LaunchWatchRecord* watch,
            std::wstring* error, std::initializer_list<const wchar_t*> texts)
{
    CQxLauncher* launcher = GetLauncher();
    // Also false when no launcher is set; error is then left as it was.
    return launcher && launcher->RunApp(mode, waitMode, owner, charsetFlag, watch, error, texts);
}
