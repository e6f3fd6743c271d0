// CQuorlApp: the application object. It holds the start-up fields of the
// command line and the version text every connection sends, and runs the
// start in its fixed order (see InitInstance). Reached everywhere through
// GetQuorlApp(); everything here runs on the user-interface thread.
#pragma once

#include "CQuorlToolBarImageList.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxGuiApp.h"
#include "CQxLauncher.h"
#include "CQxRegistryEnviro.h"
#include "CQxSettings.h"
#include "CQxSettingsHost.h"
#include "CQxSingleDocTemplate.h"
#include "CQxSingleInstance.h"
#include "CQxStartupFields.h"
#include "CQxViewImageList.h"
#include "ProtectedStore.h"
#include "SecretServiceStore.h"
#include "ServerVersionText.h"

#include <wx/frame.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

class CMainFrame;
class CQxPaneOperations;

class CQuorlApp : public CQxGuiApp
{
public:
    CQuorlApp();
    ~CQuorlApp() override;

    bool InitInstance() override;
    // How long the exit waits for the command workers.
    static constexpr std::chrono::milliseconds kWorkerExitBound{3000};
    int ExitInstance() override;

    // Framework idle step: count 0 begins a new idle cycle, which grows
    // m_nIdleCycle by 2; m_nIdlePass is that cycle while idle runs.
    virtual bool OnIdle(long count);
    bool ProcessIdle() override;
    int FilterEvent(wxEvent& event) override;

    // The main window for the document template: CMainFrame; null when
    // it cannot be made.
    virtual wxFrame* CreateMainWindow();
    // What the main window asks of the panes: the live panes.
    virtual std::unique_ptr<CQxPaneOperations> CreatePaneOperations(CMainFrame& frame);
    // Command 57600, the framework's new file: the document template's
    // new document; the first one brings the main window.
    void OnFileNew(wxCommandEvent&);
    CQxSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate.get(); }
    // Builds the two shared image lists ("Use256colorIcons" asks for the
    // 16-colour ones); an image list that cannot be made stays empty.
    void CreateImageLists();
    // After a system colour change.
    void UpdateImageListBackgrounds();
    // The main window (null before the first document opens): the parent
    // of the command layer's prompts.
    wxFrame* GetMainWindow() const { return m_pDocTemplate ? m_pDocTemplate->GetFrame() : nullptr; }

    CQxProfile& GetProfile() override { return m_Settings.Profile(); }
    // The main window's reply target on the message bus (0 before it
    // exists): the settings store's notices go there.
    guiplatform::TargetId GetMainWindowTarget() const { return m_MainWindowTarget; }

    // Whether an unhandled exception is to write a crash report: the
    // settings store's "AllowExceptionReporting" is 1.
    static bool CrashReportsAllowed();

    // What the command layer shares with the windows: the settings store
    // and the server state live there, installed as the process's
    // application state for as long as this object lives.
    CQxAppState m_State;
    CQxSettings& m_Settings = m_State.m_Settings;
    CServerState& m_ServerState = m_State.m_ServerState;
    CQxViewImageList m_ViewImageList;
    CQuorlToolBarImageList m_ToolBarImageList;

    // The client workspace values live in m_State alone, which the
    // command layer writes from its workers: these name them for the
    // windows (atomic, so read them with load()).
    std::atomic<int>& m_bClientUnixLineEnds = m_State.m_bUnixLineEnds;
    std::atomic<int>& m_bClientViewOverlay = m_State.m_bOverlayMappings;
    std::atomic<int>& m_SubmitOptions = m_State.m_SubmitOptions;
    std::atomic<int>& m_HistoryMoreRevs = m_State.m_HistoryExtraRevs;
    std::atomic<int>& m_HistoryRevsAsked = m_State.m_HistoryRequestedRevs;
    // The normalised client root (see CQxAppState::SetClientRoot).
    bool SetClientRoot(const wxString& root) { return m_State.SetClientRoot(root.ToStdWstring()); }
    wxString GetClientRoot() const { return wxString(m_State.GetClientRoot()); }
    bool ParseSubmitOptions(const wxString& value)
    {
        return m_State.ParseSubmitOptions(value.ToStdWstring());
    }

    // Start-up fields (the command line sets them, the main frame reads).
    bool m_bArgsOk = false;
    bool m_bMergeToolFound = false;
    uint32_t m_MergeToolVersion = 0;
    bool m_bAskIfRunning = true;
    char m_VersionText[kServerVersionTextMax + 1] = {};
    int m_nAppModalCount = 0;
    wxString m_StartPath;
    bool m_bStartPathGiven = false;
    wxString m_HistoryPath;
    int m_HistoryMaxRevs = 0;
    bool m_bHistoryUseSettings = true;
    bool m_bExitOnError = false;
    wxString m_FileInfoPath;
    wxString m_SelectPath;
    std::vector<wxString> m_SelectPaths;
    wxString m_DiffPath;
    wxString m_ToolsImportPath;
    wchar_t m_StartPane = 0;
    uint32_t m_nIdleCycle = 1;
    std::atomic<uint32_t>& m_nIdlePass = m_State.m_IdlePass;
    // What the command line parser filled; a handed-over path lands here
    // (and in m_StartPath) too.
    CQxStartupFields m_Startup;
    // The start ended quietly (another instance has it, or the user chose
    // so): no failure.
    bool m_bEndedQuietly = false;

    // User-interface thread: a request another instance handed over;
    // true when this instance takes it.
    bool TakeHandOver(const CQxInstanceRequest& request);
    // The main window restored and in front, with its last pop-up.
    void BringToFront();

    // The external program launcher (see CQxLauncher); owner is the
    // window a wait in place disables besides the main window.
    bool RunApp(int mode, int waitMode, wxWindow* owner, int charsetFlag, LaunchWatchRecord* watch,
                std::wstring* error, std::initializer_list<const wchar_t*> texts);
    bool RunProgramWithFile(const wxString& program, const wxString& file);
    bool RunMorvaneAnnotate(const wxString& path);
    bool RunMorvaneRevisionGraph(const wxString& path);

private:
    std::unique_ptr<CQxLaunchHost> m_pLaunchHost;
    std::unique_ptr<CQxLauncher> m_pLauncher;
    void CreateLauncher();

    class InstanceSink;
    std::unique_ptr<CQxSingleInstance> m_pSingleInstance;
    std::unique_ptr<CQxInstanceSink> m_pInstanceSink;
    void ReadCommandLine();
    class SettingsHost;
    class AppHost;
    std::unique_ptr<CQxAppHost> m_pAppHost;
    long m_nIdleCount = 0;
    // A handed-over path is traced: its selection is written once made.
    bool m_bTraceSelection = false;
    void TraceHandedOverSelection();
    guiplatform::TargetId m_MainWindowTarget = 0;
    std::unique_ptr<CQxSettingsHost> m_pSettingsHost;
    platform::DesktopProtectedStore m_ProtectedStore;
    std::unique_ptr<CQxRegistryEnviro> m_pEnviro;
    std::unique_ptr<CQxSingleDocTemplate> m_pDocTemplate;

    // The document template's step: false when no main window came.
    bool OpenNewDocument();
};

CQuorlApp* GetQuorlApp();

// The server lock of the application's server state, taken (true with a
// new key) or refused (false, key 0; also without an application), and
// given back (key 0). Either way the mouse cursor is put where it is,
// so that the busy cursor shows at once. Callable from any thread.
bool GetServerLock(int& key);
void ReleaseServerLock(int& key);

// The entry routine: the initialise-then-run sequence; returns the
// process's exit code (1 when the start failed).
int RunApplication(int argc, char** argv);
