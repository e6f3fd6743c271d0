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
#include "CQxSettings.h"
#include "CVudizavoSplitter.h"
#include "QxResourceIds.h"

#include "WxMessageBus.h"

#include <wx/aui/auibar.h>
#include <wx/cmndata.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPanePlaceholder;
class CQxBranch;
class CQxPaneContent;
class CQxClient;
class CStatusView;
class CQuorlToolBarImageList;
class CQxViewImageList;

class CMainFrame : public wxFrame
{
public:
    // The frame's child window ids.
    static constexpr uint32_t kPaneFirst =
        AFX_IDW_PANE_FIRST; // the outer splitter; its row 0 = the inner splitter
    static constexpr uint32_t kRightCell = kPaneFirst + 1;  // inner splitter row 0, column 1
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
    void SetActivePaneView(wxWindow* view, bool toStatus);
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
    wxWindow* GetDepotView() const;
    wxWindow* GetStatusView() const;
    uint32_t GetPaneLogicalId(int index) const;
    const wxDataFormat& GetFileNameFormat() const { return m_cfFileName; }
    const wxDataFormat& GetFileNameWFormat() const { return m_cfFileNameW; }
    bool IsTimerRunning() const { return m_Timer.IsRunning(); }

    // --- Status bar and status lines ---------------------------------
    // Pane 1 of the status bar; an empty text shows the alert text while
    // an unseen warning or error is logged.
    void SetStatusBarText(const wxString& text, bool redraw = true);
    // Raises the alert to level (the bar turns light red); 0 clears it.
    void SetStatusAlert(int level);
    // The message pane's text (with the modal note while a dialog counts).
    void SetMessageText(const wxString& text);
    // A status line for the status pane; level 4 is dropped.
    void AddStatusMessage(const std::wstring& text, int level, bool flag);
    // WM_STATUS_TEXT2's lines, drawn once at the end.
    void AddStatusBatch(const std::vector<std::wstring>& lines, int level, bool flag);
    // A menu item is highlighted (item: the logical command id).
    void OnMenuSelect(uint32_t item);
    CStatusView* GetStatusPane() const { return m_pStatusView; }
    bool IsExitOnError() const { return m_Shared.exitOnError && m_Shared.exitOnError->load(); }
    // The application's modal counter up or down (never below 0).
    void AddAppModalCount(int delta);
    // The frame's reply target on the message bus, registered before the
    // start's first warning can come.
    guiplatform::TargetId GetBusTarget() const { return m_BusTarget; }
    static const wxColour kAlertColour;
    // ------------------------------------------------------------------

    // Tells each pane's content the windows of the panes it talks to.
    void LinkPanes();

    // Modal count and poll delay. A modal dialog or tracked pop-up menu
    // raises m_nModalCount and calls DecModalCount after it: the count
    // goes down by one (a negative one to 0) and, at 0, the next poll is
    // put off. DelayAutoRefresh: with "AutoPollServer" set, the next poll
    // comes no sooner than 20 s from now.
    void DecModalCount();
    void DelayAutoRefresh();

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
    void AddFilesFromDialog(const wxString& folder = wxString());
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

    // Paste (57637): a path from the clipboard shown in the depot pane,
    // or a row name selected in the active list pane.
    void OnEditPaste();
    void PasteText(const std::wstring& text);
    void PasteFileName(const std::wstring& name);
    void PasteProjectItems(const std::vector<uint8_t>& block);
    CQxPaneContent* DepotPaneContent() const;

    // The row filters of the branch and client lists (CQxListFilters).
    bool IsBranchFilteredOut(const CQxBranch& branch, const wchar_t* user = nullptr) const;
    bool IsClientFilteredOut(const CQxClient& client, const wchar_t* user = nullptr,
                             const wchar_t* currentClient = nullptr, const wchar_t* defaultClient = nullptr) const;
    static bool PathMatchesSpecList(const std::wstring& path, const std::vector<std::wstring>& specs);

private:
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

    // Status messages from the bus, and menu highlighting.
    void RegisterBusTarget();
    void OnStatusText(guiplatform::QxMessageEvent& event);
    void OnStatusLines(guiplatform::QxMessageEvent& event);
    void OnMenuHighlight(wxMenuEvent& event);
    // The tool's command line for the message pane (tools menu item i).
    wxString ToolMenuLine(int i) const;
    bool m_bToolLineShown = false;
    guiplatform::TargetId m_BusTarget = 0;

    Shared m_Shared;
    CVudizavoSplitter m_wndSplitter;
    CFlatSplitter m_wndPaneSplitter;
    CStatusView* m_pStatusView = nullptr;
    CPanePlaceholder* m_pDepotView = nullptr;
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
    // Sends a menu command to a pane's content.
    void SendToPane(CQxPaneContent* pane, uint32_t command);
    wxDataFormat m_cfFileName;
    wxDataFormat m_cfFileNameW;
    wxRect m_rcNormal;
};

// Set at the end of the main window's creation; worker threads that must
// show a dialog owned by it wait (100 ms steps) until it is.
extern std::atomic<CMainFrame*> g_pMainFrame;
// Waits until g_pMainFrame is set or quitting says to stop.
CMainFrame* WaitForMainFrame(const std::atomic<bool>* quitting);
