// CMainFrame: the program's one top-level window. Its client area is an
// outer splitter (pane area above, status pane below) whose top row is
// an inner splitter (depot pane left, one right-hand pane right); the
// seven right-hand panes share that cell, one shown at a time. The frame
// owns the toolbar, the two-field status bar, timer 99 and the layout
// it restores from and stores to the "Layout" key.
//
// Panes come with their own issues: until then each place has a pane
// view with an empty content and the pane's ids. The status pane is the
// frame's CStatusView; every status line reaches it through the frame.
#pragma once

#include "CFlatSplitter.h"
#include "CQxPaneOperations.h"
#include "CQxSettings.h"
#include "CVudizavoSplitter.h"
#include "IQxPaneHost.h"
#include "QxResourceIds.h"

#include "WxMessageBus.h"

#include <wx/aui/auibar.h>
#include <wx/cmndata.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/fdrepdlg.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBranchListCtrl;
class CUserListCtrl;
class CClientListCtrl;
class CPanePlaceholder;
class CQxPaneView;
class CQxPaneOperations;
class CQxStartupOperations;
class CQxFrameDialogs;
class CServerState;
class CQxPaneContent;
class CQxToolLine;
class CQxBranch;
class CQxPaneContent;
class CQxClient;
class CStatusView;
class wxMenu;
class CQuorlToolBarImageList;
class CQxViewImageList;

class CMainFrame : public wxFrame, public IQxPaneHost
{
public:
    // The frame's child window ids.
    static constexpr uint32_t kPaneFirst =
        AFX_IDW_PANE_FIRST; // the outer splitter; its row 0 = the inner splitter
    static constexpr uint32_t kRightCell = kPaneFirst + 1;   // inner splitter row 0, column 1
    static constexpr uint32_t kStatusCell = kPaneFirst + 16; // outer splitter row 1
    static constexpr uint32_t kToolBarId = AFX_IDW_TOOLBAR;
    static constexpr uint32_t kStatusBarId = AFX_IDW_STATUS_BAR;
    static constexpr uint32_t kViewToolBar = ID_VIEW_TOOLBAR;
    static constexpr int kTimerId = 99;
    static constexpr int kTimerPeriodMs = 200;
    static constexpr int kRightPanes = 7;

    enum ShowCommand
    {
        kShowNormal,
        kShowMinimized,
        kShowMaximized,
    };

    // One toolbar button: command id, style, image.
    enum ToolStyle
    {
        kPlain = 0,
        kSeparator = 1,
        kCheck = 2,
        kDropDown = 136, // the whole button drops the menu down
    };
    struct ToolButton
    {
        uint32_t id;
        int style;
        int image;
    };
    static const std::array<ToolButton, 31> kToolButtons;

    struct Shared
    {
        CQxSettings& settings;
        CQuorlToolBarImageList& toolImages;
        CQxViewImageList& viewImages;
        // The application's exit-on-error mode and modal counter (null:
        // neither).
        const std::atomic<bool>* exitOnError = nullptr;
        int* appModalCount = nullptr;
        // The command line's start-up fields (null: a plain start).
        struct CQxStartupFields* startup = nullptr;
        // The program's version text and the system's name, for the
        // server information.
        wxString programVersion = wxString();
        wxString osName = wxString();
    };

    explicit CMainFrame(const Shared& shared);
    ~CMainFrame() override;

    // Creates the window (OnCreate with OnCreateClient); false when a
    // part of it cannot be made, and the window is then destroyed.
    bool Create(const wxString& title);
    // Shows the window; the first time with the stored placement and
    // splitter sizes. startupMode: a start-up mode is active (the window
    // opens minimised).
    void ActivateFrame(ShowCommand show = kShowNormal, bool startupMode = false);

    // Stores placement and splitter sizes under "Layout" (the close does
    // this before the window goes).
    void SaveLayout();
    // The rectangle the window has when neither minimised nor maximised.
    const wxRect& GetNormalRect() const { return m_rcNormal; }

    // Moves activation between panes: from the depot pane to the
    // right-hand pane shown; from any other to the status pane when
    // toStatus is set, else to the depot pane.
    void SetActivePaneView(wxWindow* view, bool toStatus) override;
    // Stops (false) or restarts (true) drawing of window when it is one
    // the panes redraw together: outside the outer splitter, the depot
    // pane and its children, the right-hand pane shown and its children,
    // the inner splitter. Always true.
    bool EnumSetRedrawProc(wxWindow* window, bool redraw);
    // Shows right-hand pane index (0-6) in the inner splitter's cell.
    void ShowRightPane(int index);

    CVudizavoSplitter& GetOuterSplitter() { return m_wndSplitter; }
    CFlatSplitter& GetPaneSplitter() { return m_wndPaneSplitter; }
    wxAuiToolBar* GetMainToolBar() const { return m_pToolBar; }
    wxWindow* GetRightPane(int index) const;
    wxString GetDraggedJob() const override;
    // The users pane's dragged name and its list (null before the panes).
    wxString GetDraggedUser() const override;
    CBranchListCtrl* GetBranchListWnd() const;
    CUserListCtrl* GetUserListWnd() const;
    wxString GetDraggedClient() const override;
    CClientListCtrl* GetClientListWnd() const;
    wxWindow* GetDepotView() const;
    wxWindow* GetStatusView() const;
    uint32_t GetPaneLogicalId(int index) const;
    const wxDataFormat& GetFileNameFormat() const { return m_cfFileName; }
    const wxDataFormat& GetFileNameWFormat() const { return m_cfFileNameW; }
    bool IsTimerRunning() const { return m_Timer.IsRunning(); }

    // --- Status bar and status lines ---------------------------------
    // Pane 1 of the status bar; an empty text shows the alert text while
    // an unseen warning or error is logged.
    void SetStatusBarText(const wxString& text, bool redraw = true) override;
    // Raises the alert to level (the bar turns light red); 0 clears it.
    void SetStatusAlert(int level) override;
    // The message pane's text (with the modal note while a dialog counts).
    void SetMessageText(const wxString& text) override;
    // A status line for the status pane; level 4 is dropped.
    void AddStatusMessage(const std::wstring& text, int level, bool flag);
    // WM_STATUS_TEXT2's lines, drawn once at the end.
    void AddStatusBatch(const std::vector<std::wstring>& lines, int level, bool flag);
    // A menu item is highlighted (item: the logical command id).
    void OnMenuSelect(uint32_t item);
    CStatusView* GetStatusPane() const { return m_pStatusView; }
    bool IsExitOnError() const override
    {
        return m_Shared.exitOnError && m_Shared.exitOnError->load();
    }
    // The application's modal counter up or down (never below 0).
    void AddAppModalCount(int delta) override;
    int GetAppModalCount() const override
    {
        return m_Shared.appModalCount ? *m_Shared.appModalCount : 0;
    }
    // The frame's reply target on the message bus, registered before the
    // start's first warning can come.
    guiplatform::TargetId GetBusTarget() const override { return m_BusTarget; }
    static const wxColour kAlertColour;
    // ------------------------------------------------------------------

    // --- What the panes ask of their host (IQxPaneHost) -----------------
    wxTopLevelWindow& HostWindow() override { return *this; }
    void IncModalCount() override { ++m_nModalCount; }
    bool IsClosing() const override { return m_bClosing; }
    bool IsModelessOpDialog() const override { return m_bModelessOpDialog; }
    void SetModelessOpDialog(bool open) override { m_bModelessOpDialog = open; }
    bool IsPaneOperation() const override { return m_bPaneOperation; }
    void SetPaneOperation(bool running) override { m_bPaneOperation = running; }
    bool IsSubmitPathsGiven() const override { return m_bSubmitPathsGiven; }
    void SetSubmitPathsGiven(bool given) override { m_bSubmitPathsGiven = given; }
    bool IsViewModeAlt() const override { return m_bViewModeAlt; }
    bool IsContextMenuOpen() const override { return m_bContextMenuOpen; }
    void SetContextMenuOpen(bool open) override { m_bContextMenuOpen = open; }
    int RightPaneShown() const override { return m_nRightPane; }
    void SetLastPoll(uint32_t ticks) override { m_dwLastPoll = ticks; }
    void SetFullDepotRefresh(bool full) override { m_bFullDepotRefresh = full; }
    void NoteUserActivity() override { m_bUserActivity = true; }
    bool HasRevisionGraph() const override { return m_bMorvaneRevGraph; }
    bool HasAnnotate() const override { return m_bMorvaneAnnotate; }
    // ------------------------------------------------------------------

    // --- Tools, bookmarks and favorites menus ---------------------------
    // (CMainFrameTools.cpp, CMainFrameToolSelection.cpp, CMainFrameBookmarks.cpp)
    // The tools menu: the menu-bar menu holding ID_TOOLS_CUSTOMIZE; its
    // fixed items stay, the entries follow them.
    wxMenu* GetToolsMenu() const;
    void RebuildToolsMenu();
    // Adds the entries marked for context menus that fit the selection.
    void AppendToolsToContextMenu(wxMenu* menu) override;
    // Imports a tools file after the last used slot; error receives the
    // message when something goes wrong.
    void ImportToolsFile(const wxString& path, wxString& error);
    // Runs tools entry id - ID_TOOL_FIRST.
    void OnToolCommand(uint32_t id);
    // The enable rule of tools entry id - ID_TOOL_FIRST.
    bool OnUpdateToolCommand(uint32_t id);
    // The bookmarks and favorites menus and their commands.
    wxMenu* GetBookmarksMenu() const;
    wxMenu* GetFavoritesMenu() const;
    void LoadBookmarksMenu() override;
    void LoadFavoritesMenu();
    void OnBookmark(uint32_t id);
    void OnFavorite(uint32_t id);
    void OnAddCurrentToFavorites();
    // The depot pane expands to path and selects it (the depot pane's
    // content does the work; the empty one ignores it).
    void ExpandDepotToPath(const std::wstring& path, int select) override;
    // What the frame asks the user, replaceable by tests: the tool's
    // arguments (false: cancelled), a file to save or open (empty:
    // cancelled), a favorite's entry (false: cancelled), a list editor's
    // lines (false: cancelled).
    struct UserMenuHooks
    {
        std::function<bool(const wxString& question, const wxString& command, bool browse,
                           wxString& typed)>
            prompt;
        std::function<wxString(bool save, const wxString& title, const wxString& name)> file;
        std::function<bool(const wxString& caption, wxString& entry)> favoriteEdit;
        // A connection switch (port, client, user): the default sets the
        // run values and the panes follow.
        std::function<void(const std::wstring&, const std::wstring&, const std::wstring&)>
            switchConnection;
    };
    UserMenuHooks m_UserMenuHooks;
    // ---------------------------------------------------------------------

    // Tells each pane's content the windows of the panes it talks to.
    void LinkPanes();

    // Modal count and poll delay. A modal dialog or tracked pop-up menu
    // raises m_nModalCount and calls DecModalCount after it: the count
    // goes down by one (a negative one to 0) and, at 0, the next poll is
    // put off. DelayAutoRefresh: with "AutoPollServer" set, the next poll
    // comes no sooner than 20 s from now.
    void DecModalCount() override;
    void DelayAutoRefresh() override;

    // A pane finished loading (2) or failed or was cleared (1): the poll
    // time and the update state.
    void NoteServerUpdate(int state) override;
    // EnumSetRedrawProc over every child window of the frame.
    void SetPanesRedraw(bool redraw) override;

    // --- Right-hand pane switching and view commands -------------------
    // Shows right-hand pane index (0-6), even when it is shown already:
    // buttons, cell id, activation, then the pane takes the focus.
    void SwitchRightPane(int index);
    // The view commands: switch, then refresh a pane grown stale.
    void OnViewPending();
    void OnViewLabels();
    void OnViewBranches();
    void OnViewUsers();
    void OnViewClients();
    void OnViewJobs();
    void OnViewSubmitted();
    // Loads the right-hand pane shown (1-6) when its list never was;
    // true when that started a refresh.
    bool RefreshCurrentPane();
    // The right-hand pane whose toolbar button is at the point (toolbar
    // coordinates); -1 over anything else.
    int PaneIndexAtPoint(int x, int y) const;
    // The toolbar's drag hover (CTBDropTarget).
    wxDragResult OnToolbarDragEnter(const wxPoint& point);
    wxDragResult OnToolbarDragOver(const wxPoint& point);
    void OnToolbarDragLeave();
    bool OnToolbarDrop(const wxPoint& point);
    // Pane index's list is older than "ReloadUncoverTime" minutes.
    bool IsPaneStale(int index) const;
    // The depot pane's refresh (the update flag only from server level 4).
    void UpdateDepotView(bool update, int key) override;
    void UpdateDepotCaption(int mode);
    // The pane records the time of its refresh.
    void NotePaneRefreshed(int index) override;
    CQxPaneOperations& GetPaneOperations() override { return *m_pPaneOps; }
    void SetPaneOperations(std::unique_ptr<CQxPaneOperations> ops);
    static int PaneOfCommand(uint32_t command);
    static uint32_t CommandOfPane(int index);
    bool m_bHoverSwitch = false;
    int m_nHoverPane = -1;
    uint32_t m_dwHoverStart = 0;
    bool m_bDropAllowed = false;

    // --- Start-up modes and start-up continuation ----------------------
    // Runs the mode the command line chose (the first path given of
    // history, file information, diff, tools import), else the normal
    // start: the depot pane loads.
    void RunStartupMode();
    // The pending or submitted pane finished its first load. While a
    // command holds the server lock the continuation waits on the timer,
    // never in sleeps on this thread.
    void ContinueStartup(bool submittedRefreshDue) override;
    void ExpandToStartupPath() override;
    // The server does not know the current client (WM_CLIENT_UNKNOWN):
    // the clients pane, then the client workspace wizard until a client
    // is made or chosen, or the user gives up.
    void OnClientUnknown();
    CQxStartupOperations& GetStartupOperations() override { return *m_pStartupOps; }
    void SetStartupOperations(std::unique_ptr<CQxStartupOperations> ops);
    // The windows the reply handlers open (CMainFrameReplies.cpp).
    CQxFrameDialogs& GetFrameDialogs() override { return *m_pDialogs; }
    void SetFrameDialogs(std::unique_ptr<CQxFrameDialogs> dialogs);
    // How long the continuation waits for the server lock at most (ms).
    uint32_t StartupWaitLimit() const;

    // --- Frame services and reply handlers ------------------------------
    // The caption from the connection; add: the connection also goes to
    // the recent ones.
    void UpdateCaption(bool add) override;
    // Command 32771: the server's information into the status pane;
    // false when the command could not start.
    bool OnServerInfo();
    // A second instance's path arrived: the depot pane reloads and
    // expands to it.
    void OnHandOverPath();
    // The find group: one find dialog at a time; a search goes to the
    // active pane as WM_FIND_TEXT (the flags, the text as payload).
    void OnFind();
    void OnFindAgain(bool previous);
    // The dialog's find-next or close (the flags as the dialog has them).
    void OnFindReplace(int flags, const wxString& text, bool findNext, bool closing);
    wxWindow* GetActiveView() const;
    wxFindReplaceDialog* GetFindDialog() const { return m_pFindDlg; }
    wxString m_strFind;
    // The text the server information adds to the status pane.
    static wxString FormatServerInfo(const struct CQxInfo& info, const wxString& programVersion,
                                     const wxString& osName);

    // --- Timer, poll, modeless windows and closing ---------------------
    // One tick of timer 99 (also reached by tests without the timer).
    void RunTimerTick();
    // A window the frame keeps and closes at exit; newest first.
    void AddModelessWindow(wxWindow* window) override;
    // The window has closed: its entry goes and the window is destroyed.
    void OnModelessClosed(wxWindow* window) override;
    // Sends message to every kept window that still exists (wxEVT_CLOSE
    // for WM_CLOSE; the kept windows end themselves either way).
    void BroadcastToModeless(uint32_t message);
    const std::vector<wxWindow*>& GetModelessWindows() const { return m_ModelessWindows; }
    // The user-activity note of child windows.
    void OnParentNotify() { m_bUserActivity = true; }
    // The application (de)activates.
    void OnAppActivation(bool active);
    // The frame itself becomes active (after its base handling): with
    // "TryResetingFocus" the focus goes back to the newest kept window.
    void OnFrameActivated(wxWindow* other);
    // The newest kept window that is still up and not minimised, other
    // than except, takes the focus.
    void FocusNewestModeless(wxWindow* except);
    // The running command gives up (menu 32978); the toolbar's 33109
    // asks first.
    void CancelCommand();
    void OnToolbarCancel();
    // What cancelling does: every running command's connection gives up
    // (the command runner); tests count the calls instead.
    std::function<void()> m_CancelRunning;
    // Close steps (see OnClose): the question while a command runs, and
    // the close proper; true when the close goes on.
    bool AskCloseWhileBusy();
    void CloseProper();
    // How long the close waits for a running command (ms).
    static constexpr uint32_t kCloseWaitMs = 10000;

    // Construction values.
    bool m_bIconsInMenus = false;
    bool m_bViewModeAlt = false;
    bool m_bContextMenuOpen = false;
    int m_nMonitors = 1;
    bool m_bRestorePlacement = true;
    bool m_bAppActive = true;
    bool m_bUserActivity = true;
    int m_nBrowseResult = 0;
    bool m_bMorvaneRevGraph = false;
    bool m_bMorvaneAnnotate = false;
    unsigned m_nMorvaneVersion = 0;
    int m_nFindFlagsList = 0x10001;
    int m_nFindFlagsStatus = 0x10000;
    int m_nRightPane = 0;
    bool m_bExpandPending = false;
    bool m_bJobsRefreshDeferred = false;
    int m_nAlertLevel = 0;
    int m_nRedrawTicks = 0;
    bool m_bSubmittedRefreshDue = true;
    bool m_bAlertTextShown = false;
    bool m_bFullDepotRefresh = true;
    bool m_bClosing = false;
    // Depot integrate: a pane's modeless operation dialog is open, and
    // the commands that would open another, or refresh, wait.
    bool m_bModelessOpDialog = false;
    // A history path came with the command line: closing the last
    // history window ends the program.
    bool IsInHistoryMode() const override { return IsHistoryMode(); }
    // Started with further paths to submit: ending the submit form ends
    // the program (the submit-and-exit mode).
    bool m_bSubmitPathsGiven = false;
    int m_nInfoMode = 0;
    int m_nTimerId = 0;
    uint32_t m_dwLastPoll = 0;
    int m_nUpdateState = 2;
    bool m_bWizardPending = false;
    int m_nModalCount = 0;
    std::array<uint32_t, kRightPanes> m_dwPaneRefreshed{};
    bool m_bPaneOperation = false;
    // Menu-item images made from the toolbar: command id per slot (-15
    // bookmarks, -14 favorites, 0 the end mark), normal and disabled.
    static constexpr int kMenuBitmapSlots = 32;
    std::array<int, kMenuBitmapSlots> m_MenuBitmapIds{};
    std::array<wxBitmap, kMenuBitmapSlots> m_MenuBitmaps;
    std::array<wxBitmap, kMenuBitmapSlots> m_MenuBitmapsDisabled;
    int m_nMenuBitmaps = 0;
    bool m_bDisabledBitmaps = false;

    // Printing and the frame's utility commands (CMainFrameUtility.cpp).
    // Prints a plain text through the print dialog; false when the dialog
    // was cancelled or the document did not start.
    bool PrintText(const wxString& text, const wxString& title);
    // The page setup the printing uses (margins in millimetres).
    wxPageSetupDialogData& PageSetupData() { return m_PageSetup; }
    // The fixed-pitch font of printed text: the dialog font's face and size.
    wxFont PrintFont() const;
    // The utility commands: page setup, adding files, a new object of the
    // pane shown, a new job or label, the getting-started document.
    void SetHelpPath(const wxString& path) { m_HelpPath = path; }
    void OnFilePageSetup();
    void OnAddFiles();
    void AddFilesFromDialog(const wxString& folder = wxString()) override;
    // The chosen files to the pending pane's add (a warning line once for
    // a long list); false when the pending pane takes none.
    bool AddFilesToPending(const std::vector<wxString>& chosen);
    void OnNewObject();
    void OnNewJob();
    void OnNewLabel();
    void OnHelpGettingStarted();
    // The file-history start (-H, -m): the history of the path, or the
    // program ends after a message when it cannot start.
    void SetHistoryStart(const wxString& path, int maxRevs)
    {
        m_HistoryPath = path;
        m_nHistoryMaxRevs = maxRevs;
    }
    void OnStartupHistory();
    // The right-hand pane's content (null when the pane has none).
    CQxPaneContent* RightPaneContent(int index) const;
    // Whether right-hand pane index takes command: its content's own
    // update handler answers (a placeholder answers none) and does not
    // disable it.
    bool PaneAnswers(int index, uint32_t command) const;

    // Paste (57637): a path from the clipboard shown in the depot pane,
    // or a row name selected in the active list pane.
    void OnEditPaste();
    void PasteText(const std::wstring& text);
    void PasteFileName(const std::wstring& name);
    // Expands the depot pane to each local path of the block in turn,
    // each once the expansion before it and its commands have ended;
    // the rest follows from a timer, so the window is never held.
    void PasteProjectItems(const std::vector<uint8_t>& block);
    bool SelectDepotPaths(const std::vector<std::wstring>& paths,
                          uint32_t missingText = 0) override;
    int RunJobList(wxWindow* owner, JobListChoice& choice) override;
    bool RunPendingFilter(wxWindow* owner, PendingFilterChoice& choice) override;
    CQxPaneContent* DepotPaneContent() const;

    // The row filters of the branch and client lists (CQxListFilters).
    bool IsBranchFilteredOut(const CQxBranch& branch, const wchar_t* user = nullptr) const;
    bool IsClientFilteredOut(const CQxClient& client, const wchar_t* user = nullptr,
                             const wchar_t* currentClient = nullptr,
                             const wchar_t* defaultClient = nullptr) const;
    static bool PathMatchesSpecList(const std::wstring& path,
                                    const std::vector<std::wstring>& specs);

    // --- Connections, preferences and the programs started for the user
    // (CMainFrameConnections.cpp)
    // The recent-connections submenu (item 4 of menu-bar submenu 3),
    // rebuilt from the recent list after each change of it.
    wxMenu* GetRecentConnectionsMenu() const;
    void LoadRecentConnectionsMenu();
    // The connection of recent item index (0-9), as its label names it.
    void SwitchToRecentConnection(int index);
    // The switch the recent items and the favorites share: run port and
    // user, then the client; a refused client puts port and user back.
    void SwitchConnection(const std::wstring& port, const std::wstring& client,
                          const std::wstring& user);
    // The clients pane checks the client and makes it current; false when
    // it is refused.
    bool SwitchClient(const std::wstring& client, bool flag, bool portChanged);
    // Command 33032: port, client and user stored as the defaults.
    void OnMakeConnectionDefault();
    // Command 33136: "logout", synchronously.
    void OnLogout();
    // Command 32998: the connection dialog.
    void OnNewWindow();
    // A new pending changelist through the pending pane, under the
    // server-lock key (0: it takes one), with a description (null: the
    // changelist form asks for it; flag set when one is given): its
    // number, or -1 when the server is busy, the form is cancelled or the
    // creation fails.
    int NewChangelist(int key, const std::wstring* description, bool flag);
    // Applies changed settings or a changed connection; with show the
    // preferences dialog first, at its start page.
    void ShowPreferences(bool show, bool portChanged, uint32_t suggestedPage,
                         uint32_t page) override;
    // Runs the preferences dialog at a start page (0: no page); empty,
    // the dialog itself runs. Tests answer it.
    std::function<void(uint32_t startPage)> m_PreferencesDialog;
    // Commands 33022 and 33009: a terminal in the client root, the file
    // manager on it.
    void OnCommandPrompt() override;
    void OpenCommandPrompt();
    void OnExplorer();
    // Starts argv for the user with the connection in its own
    // environment, in folder (empty: the program's current one); 0 or the
    // errno value.
    int StartUserProgram(const std::vector<std::string>& argv, const std::string& folder) override;
    // The pending pane shows the opened file (switching to it first); its
    // changelist, -1 when not found.
    int ShowInPendingPane(const std::wstring& path, bool own, bool others, bool keep) override;

    // --- Frame commands, update handlers, menu-item pictures
    // (CMainFrameCommands.cpp)
    // Swaps the item's picture between its normal and disabled forms;
    // returns enable.
    bool SetMenuItemBitmap(wxUpdateUIEvent& event, bool enable) override;
    // A picture slot for command from toolbar image; false when the slots
    // are full or the image is missing.
    bool AddMenuBitmap(int image, uint32_t command) override;
    // The update decision of one frame command (the logical id); false
    // for an id the table does not hold.
    bool UpdateFrameCommand(wxUpdateUIEvent& event, uint32_t id);
    // The frame's own part of that decision, before the target pane's.
    bool UpdateFrameRule(wxUpdateUIEvent& event, uint32_t id);
    // The active pane's content decides the update where it has a rule
    // of its own (true then); commands go to it first the same way.
    static bool AskActivePane(wxUpdateUIEvent& event);
    static bool OfferActivePane(wxCommandEvent& event);

private:
    void BindConnectionCommands();
    // Menu command id runs handler.
    void BindMenu(uint32_t id, void (CMainFrame::*handler)());
    void BindFrameCommands();
    bool FillMenuBitmap(int slot, int image);
    // The labels of the recent items by id - 32999, tab and all (GTK shows
    // no text after a tab, so the menu shows blanks there).
    std::array<std::wstring, 10> m_RecentLabels;
    // The picture each command's items show now: true normal, false
    // disabled (set only when it changes).
    std::map<uint32_t, bool> m_MenuBitmapShown;
    // What the clipboard held when last asked (asking waits for its
    // owner, so the answer comes later as an event).
    bool m_bClipboardFormats = false;
    bool m_bClipboardAsking = false;

private:
    // Sends the content of view a show event (shown or hidden).
    static void NotifyContentShown(CQxPaneView* view, bool shown);
    bool OnCreateClient();
    bool CreateMainToolBar();
    void MakeMenuBitmap(const ToolButton& button, int toolIndex);
    void ApplySplitterSizes();
    void RecordNormalRect();

    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnViewToolBar(wxCommandEvent& event);
    void OnViewPane(wxCommandEvent& event);
    void OnToolDropDown(wxAuiToolBarEvent& event);
    void OnActivateApp(wxActivateEvent& event);

    void BindPaneCommands();
    void ViewListPane(int index);
    void OnDepotViewMode(uint32_t command);
    void OnToggleDepotSetting(uint32_t command);
    void OnSubmittedOf(bool user);
    void OnRefreshActivePane();
    void UpdateViewCommands(wxUpdateUIEvent& event);
    bool IsCommandRunning() const;
    CServerState* Server() const;
    std::unique_ptr<CQxPaneOperations> m_pPaneOps;

    void ContinueStartupNow(bool submittedRefreshDue);
    // Waits through the one wait for the server until the lock is free,
    // at most limitMs; false when it was not.
    bool WaitForLockPumping(uint32_t limitMs);
    void SubmitStartupFiles();
    bool WaitingForStartupLock();
    void ShowStartupError(const wxString& text);
    void PostAppExit();
    std::unique_ptr<CQxStartupOperations> m_pStartupOps;
    // The continuation waits for the lock: since when, with which argument.
    bool m_bStartupWaiting = false;
    // The submit mode is under way (its waits handle events meanwhile).
    bool m_bSubmitRunning = false;
    bool m_bStartupArg = false;
    uint32_t m_dwStartupWaitStart = 0;

    void BindFrameServices();
    // The replies of the start-up commands and the command layer's
    // requests (CMainFrameReplies.cpp).
    void BindReplyHandlers();
    void OnDiffDone(guiplatform::QxMessageEvent& event);
    void OnFileInfoDone(guiplatform::QxMessageEvent& event);
    void OnHistoryDone(guiplatform::QxMessageEvent& event);
    void OnListOpStatDone(guiplatform::QxMessageEvent& event);
    void OnPasswordMustChange(guiplatform::QxMessageEvent& event);
    void OnCharsetUnknown(guiplatform::QxMessageEvent& event);
    bool IsHistoryMode() const;
    std::unique_ptr<CQxFrameDialogs> m_pDialogs;
    void PostFindText(int flags);
    wxFindReplaceDialog* m_pFindDlg = nullptr;
    std::unique_ptr<wxFindReplaceData> m_FindData;
    void OnInfoDone(guiplatform::QxMessageEvent& event);
    void OnConnectionChanged(guiplatform::QxMessageEvent& event);
    void OnBrowseResult(guiplatform::QxMessageEvent& event);

    void BindTimerCommands();
    void OnCloseWaitTick();
    bool IsDialogOpen() const;
    wxTimer m_CloseWait;
    // The project items still to expand to, and the step that checks
    // whether the expansion before them has ended.
    std::vector<std::wstring> m_PastePaths;
    size_t m_PasteNext = 0;
    // The paths pasted are depot paths (a pane's selection of its files).
    bool m_bPasteDepotPaths = false;
    uint32_t m_PasteMissingText = 0;
    wxTimer m_PasteStep;
    void PasteNextProjectItem();
    uint32_t m_dwQuitTime = 0;
    bool m_bCloseProper = false;
    std::vector<wxWindow*> m_ModelessWindows;

    // Status messages from the bus, and menu highlighting.
    void RegisterBusTarget();
    void OnStatusText(guiplatform::QxMessageEvent& event);
    void OnStatusLines(guiplatform::QxMessageEvent& event);
    void OnMenuHighlight(wxMenuEvent& event);
    // The tools, bookmarks and favorites menus' part of the creation.
    void CreateUserMenus();
    void DropUserMenu(wxAuiToolBarEvent& event);
    // Command 33055 or 33089: its menu pops up where the mouse is.
    void PopUserMenu(uint32_t id);
    // The active pane's index: 0 depot, 1 + right-hand index, -1 none.
    int ActivePaneIndex() const;
    CQxPaneContent* ActivePaneContent() const;
    // The client root for "$r", asked of the server when not known yet;
    // false when the user cancelled the wait (the tool does not run).
    bool ClientRootForTool(std::wstring& root);
    // Items of a "%" placeholder (0 or -1: the failures).
    int ExpandSelectionMacro(wchar_t letter, std::vector<std::wstring>& items);
    int ExpandPaneNameMacro(std::vector<std::wstring>& items);
    int GetOpenedLocalPaths(std::vector<std::wstring>& specs);
    void RunToolPerItem(const CQxToolLine& line, wchar_t letter, int index,
                        const std::wstring& folder);
    // Starts tools entry index's argv in folder (an empty one: the client
    // root) by the entry's flags: in a terminal, captured into the status
    // pane, or waited for. False (the failure told) when it did not start,
    // and when the window went while the output was read.
    bool StartTool(int index, std::vector<std::string> argv, const std::wstring& shown,
                   std::wstring folder);
    // Opens document with its associated program; 0 or the errno value.
    int ShellOpenTool(const std::wstring& document, const std::wstring& folder);
    void ToolStartFailed(int code, const std::wstring& shown);
    // Reads the tool's pipe into the status pane until it closes; false
    // when the wait for it was cancelled.
    bool CaptureToolOutput(int fd, const std::wstring& shown);
    void RefreshAfterTool();
    void OnExportTools();
    void OnImportTools();
    void EditTools();
    // The favorite connections and bookmarks editors; the menu follows
    // either way.
    void OrganizeFavorites();
    void OrganizeBookmarks();
    std::array<wxMenu*, 16> m_ToolSubMenus{};
    std::array<wxMenu*, 32> m_BookmarkSubMenus{};
    std::array<wxMenu*, 16> m_FavoriteSubMenus{};
    int m_nBookmarkFixed = -1, m_nFavoriteFixed = -1, m_nToolsFixed = -1;
    // The tool's command line for the message pane (tools menu item i).
    wxString ToolMenuLine(int i) const;
    bool m_bToolLineShown = false;
    guiplatform::TargetId m_BusTarget = 0;

    Shared m_Shared;
    CVudizavoSplitter m_wndSplitter;
    CFlatSplitter m_wndPaneSplitter;
    CStatusView* m_pStatusView = nullptr;
    CQxPaneView* m_pDepotView = nullptr;
    std::array<CPanePlaceholder*, kRightPanes> m_pRightPanes{};
    wxWindow* m_pRightPane = nullptr;
    wxAuiToolBar* m_pToolBar = nullptr;
    wxStatusBar* m_pStatusBar = nullptr;
    wxTimer m_Timer;
    wxPageSetupDialogData m_PageSetup;
    wxString m_HelpPath;
    wxString m_HistoryPath;
    int m_nHistoryMaxRevs = 0;
    void BindUtilityCommands();
    // Sends a menu command to right-hand pane index's content only (it
    // never climbs back to the frame); false, with a status line, when
    // the content does not take it.
    bool SendToPane(int index, uint32_t command);
    // The status line of a command that no pane took (index -1: the
    // depot pane).
    void DropPaneCommand(int index, uint32_t command);
    // A command the frame hands to a right-hand pane (see kToPane).
    void RunPaneCommand(uint32_t command, int index, bool onlyShown);
    // The command that 33041 gives the right-hand pane shown; 0 none.
    uint32_t NewObjectCommand() const;
    wxDataFormat m_cfFileName;
    wxDataFormat m_cfFileNameW;
    wxRect m_rcNormal;
};

// Set at the end of the main window's creation; worker threads that must
// show a dialog owned by it wait (100 ms steps) until it is.
extern std::atomic<CMainFrame*> g_pMainFrame;
// Waits until g_pMainFrame is set or quitting says to stop.
CMainFrame* WaitForMainFrame(const std::atomic<bool>* quitting);
