/*
 * Picks the command prefix for opening a folder from two settings, with plain Explorer when there
 * is no application state.
 */
#include "QxWindowFunctions.h"

#include "CQxAppState.h"

std::wstring GetExplorerCommand()
{
    CQxAppState* app = GetAppState();
    if (!app) return L"Explorer.exe ";
    CQxSettings& settings = app->m_Settings;
    if (settings.m_Explorer.load()) return settings.m_AltExplorer.Get();
    return settings.m_Use2Panes.load() ? L"Explorer.exe /e," : L"Explorer.exe ";
}
