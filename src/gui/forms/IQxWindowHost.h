// IQxWindowHost: what the describe window and the operation dialogs need
// of the main window, installed by the program (tests put in their own).
// Without a host these windows still work; the frame's services are
// then left out.
#pragma once

#include "MessageBus.h"

#include <wx/string.h>

#include <cstdint>

class wxWindow;

class IQxWindowHost
{
public:
    virtual ~IQxWindowHost() = default;
    // A modeless window the main window keeps and closes at exit.
    virtual void AddModelessWindow(wxWindow* window) = 0;
    // The window is being destroyed: the main window drops it.
    virtual void ModelessClosed(wxWindow* window) = 0;
    virtual void SetStatusBarText(const wxString& text) = 0;
    virtual void DelayAutoRefresh() = 0;
    virtual void SetPanesRedraw(bool redraw) = 0;
    virtual bool PrintText(const wxString& text, const wxString& title) = 0;
    virtual void PageSetup() = 0;
    // The main window's last search text and its find-dialog flags.
    virtual wxString GetFindText() const = 0;
    virtual int GetFindFlags() const = 0;
    // The preferences dialog at the page of the given tree item.
    virtual void ShowPreferencesPage(uint32_t page) = 0;
    // A command posted to the main window (the toolbar's cancel).
    virtual void PostFrameCommand(uint32_t command) = 0;
    // The program was started to show one file's history.
    virtual bool InHistoryMode() const = 0;
    // The companion client's revision graph is installed.
    virtual bool HasMorvaneTools() const = 0;
    // The reply window of a list pane (1 labels, 2 branches, 3 users,
    // 4 clients, 5 jobs, 6 submitted) and of the depot tree; 0 while the
    // pane has none.
    virtual guiplatform::TargetId GetPaneTarget(int /*pane*/) const { return 0; }
    virtual guiplatform::TargetId GetDepotTarget() const { return 0; }

    static IQxWindowHost* Get();
    static void Set(IQxWindowHost* host);
};
