/*
 * Holds two replaceable hooks behind one mutex and forwards calls to them. Each call copies its
 * hook under the lock and runs the copy after releasing it, so a program that is waited for does
 * not block other threads, and a hook may itself install another without deadlock.
 */
#include "QxRunApp.h"

#include <mutex>

#include "QxAppServices.h"
#include "QxResourceIds.h"

namespace
{
std::mutex g_HookLock;
CQxRunAppFn g_Hook;
CQxShowTextFn g_ShowText;
} // namespace

void SetRunAppHook(CQxRunAppFn hook)
{
    std::lock_guard<std::mutex> hold(g_HookLock);
    g_Hook = std::move(hook);
}

bool CommandRunApp(int mode, int waitMode, int charsetMode,
                   std::unique_ptr<CQxDiffCleanup>& cleanup, std::wstring& error,
                   const std::vector<std::wstring>& args, bool* noProgram)
{
    if (noProgram) *noProgram = false;
    CQxRunAppFn hook;
    {
        std::lock_guard<std::mutex> hold(g_HookLock);
        hook = g_Hook;
    }
    if (!hook)
    {
        error = LoadStringResource(IDS_NO_PROGRAM_STARTER);
        return false;
    }
    bool none = false;
    const bool started = hook(mode, waitMode, charsetMode, cleanup, error, args, none);
    // Reported only together with a failed start, whatever the hook left in none.
    if (noProgram) *noProgram = !started && none;
    return started;
}

void SetShowTextHook(CQxShowTextFn hook)
{
    std::lock_guard<std::mutex> hold(g_HookLock);
    g_ShowText = std::move(hook);
}

bool CommandShowText(const std::wstring& title, const std::wstring& text)
{
    CQxShowTextFn show;
    {
        std::lock_guard<std::mutex> hold(g_HookLock);
        show = g_ShowText;
    }
    // An empty std::function throws when called, hence the test first.
    return show && show(title, text);
}
