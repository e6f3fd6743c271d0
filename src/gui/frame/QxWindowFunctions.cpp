#include "QxWindowFunctions.h"

#include "CMainFrame.h"
#include "CQxAppState.h"

#include <wx/app.h>
#include <wx/evtloop.h>

std::wstring GetExplorerCommand()
{
    CQxAppState* app = GetAppState();
    if (!app) return L"Explorer.exe ";
    CQxSettings& settings = app->m_Settings;
    if (settings.m_Explorer.load()) return settings.m_AltExplorer.Get();
    return settings.m_Use2Panes.load() ? L"Explorer.exe /e," : L"Explorer.exe ";
}

bool PumpMessages()
{
    if (CMainFrame* frame = g_pMainFrame.load(); frame && frame->m_bClosing) return false;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop) return true;
    // Dispatch answers false once the loop is told to end: this loop's
    // quit message. A loop that was never run (the window tests' own)
    // answers false for every pass, which means nothing.
    const bool running = wxTheApp && wxTheApp->GetMainLoop();
    while (loop->Pending())
    {
        if (!loop->Dispatch() && running) return false;
    }
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    return true;
}
