// CQxSettingsHost: what the settings store needs of the window program,
// which installs it at start (the store itself knows no window). Tests
// install one that records the calls.
#pragma once

#include <string>

class CQxSettingsHost
{
public:
    virtual ~CQxSettingsHost() = default;

    // A string-table text of the language resource library (the dialog
    // font's defaults, strings 353 and 354); empty when it has none.
    virtual std::wstring LoadStringResource(int id) = 0;

    // Posted (never sent) to the main window: WM_CLIENT_CHANGED (0x5B8)
    // and WM_USER_CHANGED (0x5B9) with wParam 0 for a change of the value
    // in effect, 1 for a permanent one, lParam 0. May come from a worker.
    virtual void PostClientChanged(int wParam) = 0;
    virtual void PostUserChanged(int wParam) = 0;

    // To the main window before the port in effect changes (WM_COMMAND
    // 459: close the modeless windows): sent on the user-interface
    // thread, posted from a worker. The store holds no lock of its own
    // while it calls this.
    virtual void SendPortChanging() = 0;

    // A warning for the status pane: string 2226 with the system's text
    // as its one insert (level 2, flag 0). May come from a worker.
    virtual void ShowRegistryError(const std::wstring& systemText) = 0;

    // Crash reports are written only while this is on.
    virtual void SetCrashReportEnabled(bool enabled) = 0;
};
