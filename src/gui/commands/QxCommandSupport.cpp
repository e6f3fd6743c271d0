#include "QxCommandSupport.h"

#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "MessageBus.h"

bool TextHas(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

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
