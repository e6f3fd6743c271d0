#include "QxCommandLaunch.h"

#include "CQxLauncher.h"
#include "MessageBus.h"
#include "QxRunApp.h"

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
                      const std::vector<std::wstring>& args)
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
    const bool started =
        launcher->RunApp(mode, waitMode, nullptr, charsetMode, watch.get(), &error, texts);
    if (!started)
    {
        if (watch) cleanup = std::move(watch->cleanup); // still the caller's
        return false;
    }
    watch.release(); // the watcher frees it once it has run
    return true;
}
} // namespace

void InstallCommandLaunch()
{
    SetRunAppHook(
        [](int mode, int waitMode, int charsetMode, std::unique_ptr<CQxDiffCleanup>& cleanup,
           std::wstring& error, const std::vector<std::wstring>& args)
        {
            bool started = false;
            auto launch = [&]
            { started = LaunchOnUiThread(mode, waitMode, charsetMode, cleanup, error, args); };
            // Without a bus nothing runs on another thread: launch here.
            guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
            if (!bus)
                launch();
            else if (!bus->RunOnUiThreadAndWait(launch))
                return false;
            return started;
        });
}
