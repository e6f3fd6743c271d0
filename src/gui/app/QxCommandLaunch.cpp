#include "QxCommandLaunch.h"

#include "CMainFrame.h"
#include "CQxAppState.h"
#include "CQxCommandRunner.h"
#include "CQxLauncher.h"
#include "CSpecDescDlg.h"
#include "MessageBus.h"
#include "QxAppTasks.h"
#include "QxRunApp.h"

#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <memory>

namespace
{
// What the watcher owns: the clean-up of the files handed to the program.
struct CleanupWatch : LaunchWatchRecord
{
    std::unique_ptr<CQxDiffCleanup> cleanup;

    static uint32_t Watch(LaunchWatchRecord* record)
    {
        std::unique_ptr<CleanupWatch> self(static_cast<CleanupWatch*>(record));
        const int status = WaitLaunchedProcess(record);
        if (self->cleanup) self->cleanup->RemoveFiles();
        return uint32_t(status);
    }
};

bool LaunchOnUiThread(int mode, int waitMode, int charsetMode,
                      std::unique_ptr<CQxDiffCleanup>& cleanup, std::wstring& error,
                      const std::vector<std::wstring>& args, bool& noProgram)
{
    CQxLauncher* launcher = GetLauncher();
    if (!launcher) return false;
    CQxLauncher::Texts texts;
    for (size_t i = 0; i < args.size() && i < texts.size(); ++i)
        texts[i] = args[i];
    std::unique_ptr<CleanupWatch> watch;
    if ((waitMode == kRunAppWatch || waitMode == kRunAppWatchHidden) && cleanup)
    {
        watch = std::make_unique<CleanupWatch>();
        watch->pfnWatch = &CleanupWatch::Watch;
        watch->cleanup = std::move(cleanup);
    }
    const bool started = launcher->RunApp(mode, waitMode, nullptr, charsetMode, watch.get(), &error,
                                          texts, &noProgram);
    if (!started)
    {
        if (watch) cleanup = std::move(watch->cleanup); // still the caller's
        return false;
    }
    watch.release(); // the watcher frees it once it has run
    return true;
}

// Runs fn on the user-interface thread: at once without a bus (nothing
// then runs elsewhere); false when the bus is shutting down.
bool OnUiThread(const std::function<void()>& fn)
{
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    if (!bus)
    {
        fn();
        return true;
    }
    return bus->RunOnUiThreadAndWait(fn);
}
} // namespace

void InstallCommandLaunch()
{
    SetRunAppHook(
        [](int mode, int waitMode, int charsetMode, std::unique_ptr<CQxDiffCleanup>& cleanup,
           std::wstring& error, const std::vector<std::wstring>& args, bool& noProgram)
        {
            bool started = false;
            const bool ran = OnUiThread(
                [&] {
                    started = LaunchOnUiThread(mode, waitMode, charsetMode, cleanup, error, args,
                                               noProgram);
                });
            return ran && started;
        });
    SetShowTextHook(
        [](const std::wstring& title, const std::wstring& text)
        {
            bool shown = false;
            OnUiThread(
                [&]
                {
                    // A describe window owned by the main window while
                    // there is one; reporting to nobody, it ends itself
                    // when closed.
                    wxWindow* main = g_pMainFrame.load();
                    auto* window = new CSpecDescDlg(main);
                    window->SetDescription(wxString(text), false);
                    window->m_Caption = wxString(title);
                    if (!window->Create(main))
                    {
                        window->DestroyWindow();
                        return;
                    }
                    shown = true;
                    // The diff start-up mode ends the program after the
                    // diff: the text stays, the only window taking input,
                    // until the user has read it.
                    CQxAppState* app = GetAppState();
                    if (!app || app->GetDiffPath().empty()) return;
                    wxWindowDisabler others(window);
                    wxGUIEventLoop loop;
                    window->Bind(wxEVT_DESTROY,
                                 [&loop, window](wxWindowDestroyEvent& e)
                                 {
                                     e.Skip();
                                     if (e.GetEventObject() == window) loop.Exit();
                                 });
                    loop.Run();
                });
            return shown;
        });
}

void InstallAppTaskStarter()
{
    SetAppTaskStarter(
        [](AppTaskWork work)
        {
            CQxCommandRunner::Task task;
            task.work = [work = std::move(work)](const std::atomic<bool>& cancel)
            {
                work(cancel);
                return std::unique_ptr<guiplatform::MessagePayload>();
            };
            // The user's Cancel is for commands: a viewer's watcher and the
            // listener go on until the program ends.
            task.service = true;
            return CQxCommandRunner::Get().StartTask(std::move(task)) != 0;
        });
}
