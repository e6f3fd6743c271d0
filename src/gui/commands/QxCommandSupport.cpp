#include "QxCommandSupport.h"

#include "CGuiClient.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "Client.h"
#include "MessageBus.h"
#include "QxServerText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>

CQxAppState& QxApp()
{
    if (CQxAppState* app = GetAppState()) return *app;
    static CQxAppState fallback;
    return fallback;
}

int QxServerLevel()
{
    return QxApp().m_ServerState.m_ServerLevel.load(std::memory_order_relaxed);
}

CQxSettings& QxSettings()
{
    return QxApp().m_Settings;
}

std::wstring QxClientFiles()
{
    return L"//" + QxSettings().GetClient(false) + L"/...";
}

void QxShowMessageAndWait(const std::wstring& text)
{
    CQxAppHost* host = QxApp().GetHost();
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    if (!host || !bus) return;
    bus->RunOnUiThreadAndWait([&] { host->ShowMessage(text, CQxAppHost::kIconWarning); });
}

// The folder exists (made 0700 with any missing parents), is a real
// directory of this user, and nobody else may write in it: a shared
// folder would let others plant or swap the copies.
bool QxPrivateFolder(const std::string& folder)
{
    if (folder.empty() || folder[0] != '/') return false;
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1))
    {
        std::string part = folder.substr(0, at);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (at == std::string::npos) break;
    }
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The copy's name: one component, never "." or "..", without control
// characters or the characters a name may not hold on the other hosts.
std::wstring QxSafeFileName(std::wstring name)
{
    for (wchar_t& c : name)
        if (c == L':' || c < 0x20 || c == 0x7f || std::wcschr(L"/*?\"<>|", c)) c = L'_';
    return name == L"." || name == L".." ? L"_" : name;
}
