// What the depot tree's file operations and their replies share: the
// server level, keys, the status bar and the answers of questions.
#pragma once

#include "CMainFrame.h"
#include "CQxAppState.h"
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
    if (CMainFrame* frame = g_pMainFrame.load())
        frame->SetStatusBarText(id ? guiplatform::LoadStringResource(id) : wxString(), true);
}

inline bool Closing()
{
    CMainFrame* frame = g_pMainFrame.load();
    return frame && frame->m_bClosing;
}

inline bool OverlayMappings()
{
    CQxAppState* app = GetAppState();
    return app && app->m_bOverlayMappings.load() != 0;
}

// A command that owns the file lists it runs over: the worker never
// reads the tree's own lists, which change and go with the tree.
template <class Base> class CDepotOwned : public Base
{
public:
    explicit CDepotOwned(std::vector<std::wstring> files) : m_Files(std::move(files)) {}
    std::vector<std::wstring> m_Files;
    std::vector<std::wstring> m_Further;
};

template <class Base>
std::unique_ptr<CDepotOwned<Base>> Owned(const std::vector<std::wstring>& files)
{
    return std::make_unique<CDepotOwned<Base>>(files);
}

inline bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}
} // namespace depotops
