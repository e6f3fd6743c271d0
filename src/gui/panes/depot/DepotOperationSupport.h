// What the depot tree's file operations and their replies share: the
// server level, keys, the status bar and the answers of questions.
#pragma once

#include "CQxAppState.h"
#include "IQxPaneHost.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <memory>
#include <string>
#include <vector>

namespace depotops
{
inline bool ServerBusy()
{
    CQxAppState* app = GetAppState();
    return app && app->m_ServerState.IsBusy();
}

// Takes the server lock into key; false when it is busy.
inline bool TakeKey(int& key)
{
    CQxAppState* app = GetAppState();
    return app && app->GetServerLock(key) && key != 0;
}

inline void ReleaseKey(int& key)
{
    if (!key) return;
    if (CQxAppState* app = GetAppState()) app->ReleaseServerLock(key);
    key = 0;
}

inline void StatusBar(uint32_t id)
{
    if (IQxPaneHost* host = QxPaneHost())
        host->SetStatusBarText(id ? guiplatform::LoadStringResource(id) : wxString(), true);
}

inline bool Closing()
{
    IQxPaneHost* host = QxPaneHost();
    return host && host->IsClosing();
}

inline bool OverlayMappings()
{
    CQxAppState* app = GetAppState();
    return app && app->m_bOverlayMappings.load() != 0;
}

inline bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}
} // namespace depotops
