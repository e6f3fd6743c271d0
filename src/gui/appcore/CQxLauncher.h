// CQxLauncher: the one way the program starts the external programs that
// work for the user: a diff program, the editor, a merge program, the
// command-line client in a terminal and the graphical client. A mode
// picks the program (settings, associations by extension, the maker's
// tools and the graphical client on PATH, the program's own merge tool)
// and its argument layout; the launcher starts it and returns at once,
// waits in place while the windows stay alive, or hands it to a watcher
// thread that the launcher owns.
//
// Programs get an argument vector and are never run through a shell: a
// file name or title from the server is always one literal argument. A
// program marked to run in a console gets a terminal emulator ($TERMINAL,
// else x-terminal-emulator) that runs it through a fixed script, the
// program and its arguments following "--". The graphical and the
// console client get the password ("-P" among the texts) in QXPASSWD in
// their own environment, never among their arguments. Stored Windows program names are mapped when
// a program is started (MapStoredProgram); the maker's diff and merge tools and "windiff" become
// the desktop's own diff or merge program.
//
// Threads: the user-interface thread only. A watcher runs on a thread the
// program owns, started through the program's task starter
// (QxAppTasks: the command runner's tasks); it owns its record
// and ends when its program does, when its task is cancelled, or when
// the launcher ends: the launcher's destructor stops every watcher's
// wait, lets it clean up and waits until each has ended. Without a
// starter a record's clean-up runs at once and its program is not
// waited for.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CQxLaunchHost.h"

class CQxAppState;

// A caller's block for wait modes 2 and 3; derive to add data. After a
// successful start the record belongs to pfnWatch, which runs on a
// watcher thread of the launcher, waits for hProcess (WaitLaunchedProcess)
// and frees the record.
struct LaunchWatchRecord
{
    uint32_t (*pfnWatch)(LaunchWatchRecord* record) = nullptr;
    uint32_t dwUser = 0;
    // Written by the launcher before the watcher starts; stop is raised
    // when the launcher ends, cancel when the watcher's task is cancelled.
    pid_t hProcess = 0;
    const std::atomic<bool>* stop = nullptr;
    const std::atomic<bool>* cancel = nullptr;
};
// Waits until the record's process ends (its exit status), or the
// launcher ends or the watcher's task is cancelled (-1: the program still
// runs, and the watcher goes on to its clean-up at once).
int WaitLaunchedProcess(LaunchWatchRecord* record);

class CQxLauncher
{
public:
    enum Mode
    {
        kDiff = 1,
        kEditor = 2,
        kMerge = 3,
        kConsoleClient = 4,
        kRevisionGraph = 5,
        kAnnotate = 6,
    };
    enum WaitMode
    {
        kStartOnly = 0,
        kWaitInPlace = 1,
        kWatch = 2,
        kWatchAndHide = 3,
    };
    static constexpr int kTexts = 17;
    using Texts = std::array<std::optional<std::wstring>, kTexts>;
    // The character-set flag that means a UTF-16 file is among the files.
    static constexpr int kUtf16Files = 16;
    // Wait in place: the steps between handling window events.
    static constexpr int kModalStepMs = 1000;
    // Before the watcher starts; before the main window hides (mode 3).
    static constexpr int kWatchDelayMs = 1000;
    static constexpr int kHideDelayMs = 333;
    // The graphical client's oldest version with the features used here.
    static constexpr unsigned kMorvaneMinVersion = 20051;

    CQxLauncher(CQxAppState& app, CQxLaunchHost& host);
    // Stops the watchers (each cleans up) and waits until they have ended.
    ~CQxLauncher();
    CQxLauncher(const CQxLauncher&) = delete;
    CQxLauncher& operator=(const CQxLauncher&) = delete;

    // Watchers whose program has not ended (tests).
    size_t RunningWatchers() const;

    // Starts the program of the mode; false (with the reason in *error
    // where the mode does not report otherwise) when it did not start.
    // texts are text1 to text17, each possibly null.
    // *noProgram (when given) is set when a diff failed only because no
    // diff program is installed: the caller may show the diff itself.
    bool RunApp(int mode, int waitMode, LaunchOwner* owner, int charsetFlag,
                LaunchWatchRecord* watch, std::wstring* error, const Texts& texts,
                bool* noProgram = nullptr);
    bool RunApp(int mode, int waitMode, LaunchOwner* owner, int charsetFlag,
                LaunchWatchRecord* watch, std::wstring* error,
                std::initializer_list<const wchar_t*> texts);
    // Starts program with file as its one argument and returns at once.
    bool RunProgramWithFile(const std::wstring& program, const std::wstring& file);
    // The graphical client showing a file's annotated history or its
    // revision graph, for the connection in effect; failures become a
    // status warning.
    bool RunMorvaneAnnotate(const std::wstring& path);
    bool RunMorvaneRevisionGraph(const std::wstring& path);

    // What a call would start: the argument vector (program first) and
    // the environment entries the child gets beyond the program's own.
    struct Launch
    {
        std::vector<std::string> argv;
        std::vector<std::string> environment;
        std::wstring program; // the program text, as the messages name it
        int kindId = 0;
        bool noProgram = false; // a diff with no diff program installed
    };
    // The mode step and the argument templates alone; false where RunApp
    // would stop before starting (its report made as RunApp makes it).
    bool Compose(int mode, int charsetFlag, const Texts& texts, Launch& launch,
                 std::wstring* error);

    // A stored Windows program name as it is started here: "notepad" the
    // editor of $VISUAL or the desktop's opener, "Explorer.exe" the
    // desktop's opener, a bare "name.exe" the program "name" on PATH;
    // anything else as it stands. In the diff and merge modes the maker's
    // tools and "windiff" (bare names) are the tool itself where it is
    // installed, else the first of DesktopPrograms(mode) on PATH, else
    // empty: nothing here can show it.
    static std::wstring MapStoredProgram(const std::wstring& program, int mode = 0);
    // The desktop's graphical programs tried for a diff or a merge, in
    // order.
    static const std::vector<std::wstring>& DesktopPrograms(int mode);
    // The list as the messages name it: "meld, kdiff3, ...".
    static std::wstring DesktopProgramList(int mode);
    // An executable of that bare name in a folder of PATH.
    static bool FoundOnPath(const std::wstring& name);
    // The maker's merge tool, looked for on PATH at start.
    static constexpr const wchar_t* kMergeToolProgram = L"DeRerad";
    // Whether the application found it at start.
    bool MergeToolFound() { return m_Host.GetFacts().mergeToolFound; }
    // The terminal emulator's vector that runs argv (after "--", never as
    // script text) titled title (none when empty); the terminal stays open
    // with a shell afterwards unless closeOnExit.
    static std::vector<std::string> TerminalArgv(const std::wstring& title, bool closeOnExit,
                                                 const std::vector<std::string>& argv);

private:
    struct Plan;
    // A maker's tool or "windiff" in plan.program mapped to what is
    // installed; false when nothing is (plan.missing set).
    bool MapStandIn(int mode, Plan& plan);
    bool ModeStep(int mode, const Texts& texts, Plan& plan);
    void DiffStep(const Texts& texts, Plan& plan);
    void MergeStep(const Texts& texts, Plan& plan);
    bool GraphicalClientStep(int mode, const Texts& texts, Plan& plan);
    // The template's words into words; true when every file placeholder
    // of the mode was in it.
    bool ApplyTemplate(int mode, const Texts& texts, const std::vector<std::wstring>& defaults,
                       std::vector<std::wstring>& words) const;
    std::vector<std::string> ConsoleArgv(const Plan& plan, std::vector<std::string> argv) const;
    // The record's watcher (delayed: after kWatchDelayMs), or the child to
    // the reaper when nobody watches it.
    void StartWatcher(LaunchWatchRecord* watch, pid_t pid, bool delayed);
    bool Start(const Launch& launch, pid_t& pid, std::wstring* error, const std::wstring& kind);
    void Wait(int mode, int waitMode, LaunchOwner* owner, LaunchWatchRecord* watch,
              const std::wstring& program, pid_t pid);
    // "-p" port "-c" client "-u" user, then "-P" password and "-C"
    // character set where they are set.
    std::vector<std::wstring> ConnectionTexts();

    class Watchers;

    CQxAppState& m_App;
    CQxLaunchHost& m_Host;
    std::shared_ptr<Watchers> m_pWatchers;
};

// The program's launcher; null before it installs one. RunApp without
// one answers false.
CQxLauncher* GetLauncher();
void SetLauncher(CQxLauncher* launcher);
bool RunApp(int mode, int waitMode, LaunchOwner* owner, int charsetFlag, LaunchWatchRecord* watch,
            std::wstring* error, std::initializer_list<const wchar_t*> texts);
