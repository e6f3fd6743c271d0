// IQxPaneHost: what a pane and the pane framework may ask of the window
// that hosts them: status texts, the modal counts, the host's dialogs and
// pane operations, the few pane services the host runs for them, the
// menu pictures and the flags panes read or set. The main window
// implements it; a test hands a pane a fake. Panes never see the main
// window's own class.
#pragma once

#include "MessageBus.h"

#include <wx/toplevel.h>

#include <cstdint>
#include <string>
#include <vector>

class CQxFrameDialogs;
class CQxStartupOperations;
class IQxPaneOperations;
class wxMenu;
class wxString;
class wxUpdateUIEvent;
class wxWindow;

class IQxPaneHost
{
public:
    // The host's window: the owner of the panes' dialogs and menus.
    virtual wxTopLevelWindow& HostWindow() = 0;

    // Status bar, message pane and alert.
    virtual void SetStatusBarText(const wxString& text, bool redraw = true) = 0;
    virtual void SetMessageText(const wxString& text) = 0;
    virtual void SetStatusAlert(int level) = 0;
    virtual bool IsExitOnError() const = 0;

    // The application's modal counter, and the host's own count of modal
    // steps (a dialog or a tracked pop-up menu): up before, down after.
    virtual void AddAppModalCount(int delta) = 0;
    virtual int GetAppModalCount() const = 0;
    virtual void IncModalCount() = 0;
    virtual void DecModalCount() = 0;
    // With automatic polling, the next poll comes no sooner than 20 s on.
    virtual void DelayAutoRefresh() = 0;

    virtual CQxFrameDialogs& GetFrameDialogs() = 0;
    virtual IQxPaneOperations& GetPaneOperations() = 0;
    virtual CQxStartupOperations& GetStartupOperations() = 0;

    // Pane services the host runs: the update state, the depot pane's
    // refresh, expansion and caption, the pending pane's look-up, the
    // panes' redraw and activation, the refresh time of a right-hand pane.
    virtual void NoteServerUpdate(int state) = 0;
    virtual void UpdateDepotView(bool update, int key) = 0;
    virtual void ExpandDepotToPath(const std::wstring& path, int select) = 0;
    virtual int ShowInPendingPane(const std::wstring& path, bool own, bool others, bool keep) = 0;
    virtual void SetPanesRedraw(bool redraw) = 0;
    virtual void SetActivePaneView(wxWindow* view, bool toStatus) = 0;
    virtual void NotePaneRefreshed(int index) = 0;
    virtual void ContinueStartup(bool submittedRefreshDue) = 0;
    virtual void UpdateCaption(bool add) = 0;
    virtual void ShowPreferences(bool show, bool portChanged, uint32_t suggestedPage,
                                 uint32_t page) = 0;
    virtual void AddFilesFromDialog(const wxString& folder) = 0;
    virtual void OnCommandPrompt() = 0;
    virtual void LoadBookmarksMenu() = 0;

    // Menu pictures and the tools entries of context menus.
    virtual bool SetMenuItemBitmap(wxUpdateUIEvent& event, bool enable) = 0;
    virtual bool AddMenuBitmap(int image, uint32_t command) = 0;
    virtual void AppendToolsToContextMenu(wxMenu* menu) = 0;

    // The history start mode, programs started for the user (0 or the
    // errno value), the windows the host keeps and closes at exit, and
    // the host's reply target on the bus.
    virtual bool IsInHistoryMode() const = 0;
    virtual int StartUserProgram(const std::vector<std::string>& argv,
                                 const std::string& folder) = 0;
    virtual void AddModelessWindow(wxWindow* window) = 0;
    virtual void OnModelessClosed(wxWindow* window) = 0;
    virtual guiplatform::TargetId GetBusTarget() const = 0;

    // The flags panes read or set.
    virtual bool IsClosing() const = 0;
    // A pane's modeless operation dialog is open; the commands that would
    // open another, or refresh, wait.
    virtual bool IsModelessOpDialog() const = 0;
    virtual void SetModelessOpDialog(bool open) = 0;
    // The name of the job being dragged out of the jobs pane; drop
    // targets read it, the drag's data carries only its format.
    virtual wxString GetDraggedJob() const = 0;
    // The names being dragged out of the clients and users panes.
    virtual wxString GetDraggedClient() const = 0;
    virtual wxString GetDraggedUser() const = 0;
    // After a pane's load: the depot pane expands once to the start-up
    // path.
    virtual void ExpandToStartupPath() = 0;
    // Selects the depot paths in the depot pane, one expansion after the
    // other as a paste does; false when a paste is still under way. When
    // fewer are found than asked for, missingText (a string id with the
    // number missing and a plural "s", 0 for none) goes to the status
    // pane as a warning.
    virtual bool SelectDepotPaths(const std::vector<std::wstring>& paths,
                                  uint32_t missingText = 0) = 0;
    // The job list dialog over copies of the jobs pane's jobs, for a pane
    // that borrows them (after the jobs pane's WM_JOBS_DONE): 1 OK with
    // the names chosen and the status, 2 Cancel, 4 the job filter changed.
    struct JobListChoice
    {
        std::vector<std::wstring> chosen;
        std::wstring status;
    };
    virtual int RunJobList(wxWindow* owner, JobListChoice& choice) = 0;
    // The changelist filter dialog in its pending mode: the choice (0 all,
    // 1 the current client, 2 typed, 3 the depot selection), the typed
    // text and the where switch come back after OK.
    struct PendingFilterChoice
    {
        int fileChoice = 0;
        std::wstring typed;
        std::vector<std::wstring> depotSelection;
        std::wstring selectionText;
        bool where = false;
    };
    virtual bool RunPendingFilter(wxWindow* owner, PendingFilterChoice& choice) = 0;
    // A pane operation is under way.
    virtual bool IsPaneOperation() const = 0;
    virtual void SetPaneOperation(bool running) = 0;
    // Started with paths to submit (the submit-and-exit mode).
    virtual bool IsSubmitPathsGiven() const = 0;
    virtual void SetSubmitPathsGiven(bool given) = 0;
    virtual bool IsViewModeAlt() const = 0;
    virtual bool IsContextMenuOpen() const = 0;
    virtual void SetContextMenuOpen(bool open) = 0;
    // The right-hand pane shown (0-6).
    virtual int RightPaneShown() const = 0;
    virtual void SetLastPoll(uint32_t ticks) = 0;
    virtual void SetFullDepotRefresh(bool full) = 0;
    virtual void NoteUserActivity() = 0;
    // The revision graph and annotation programs are installed.
    virtual bool HasRevisionGraph() const = 0;
    virtual bool HasAnnotate() const = 0;

protected:
    ~IQxPaneHost() = default;
};

// The host of the panes, set by the host at the end of its creation and
// cleared when it goes; null while there is none. Worker threads may read
// it.
IQxPaneHost* QxPaneHost();
void SetQxPaneHost(IQxPaneHost* host);
// Clears the host only when it is still host.
void ClearQxPaneHost(IQxPaneHost* host);
