#include "QxRunApp.h"

#include <mutex>

namespace
{
std::mutex g_HookLock;
CQxRunAppFn g_Hook;
} // namespace

void SetRunAppHook(CQxRunAppFn hook)
{
    std::lock_guard<std::mutex> hold(g_HookLock);
    g_Hook = std::move(hook);
}

bool CommandRunApp(int mode, int waitMode, int charsetMode,
                   std::unique_ptr<CQxDiffCleanup>& cleanup, std::wstring& error,
                   const std::vector<std::wstring>& args)
{
    CQxRunAppFn hook;
    {
        std::lock_guard<std::mutex> hold(g_HookLock);
        hook = g_Hook;
    }
    if (!hook)
    {
        error = L"No program starter is installed.";
        return false;
    }
    return hook(mode, waitMode, charsetMode, cleanup, error, args);
}
