// CQuorlApp: the application object. It holds the start-up fields of the
// command line and the version text every connection sends, and runs the
// start in its fixed order (see InitInstance). Reached everywhere through
// GetQuorlApp(); everything here runs on the user-interface thread.
#pragma once

#include "CQuorlToolBarImageList.h"
#include "CQxGuiApp.h"
#include "CQxRegistryEnviro.h"
#include "CQxSettings.h"
#include "CQxSettingsHost.h"
#include "ProtectedStore.h"
#include "ServerVersionText.h"
#include "CQxViewImageList.h"

#include <wx/frame.h>

#include <cstdint>
#include <vector>

class CQuorlApp : public CQxGuiApp
{
public:
    CQuorlApp();
    ~CQuorlApp() override;

    bool InitInstance() override;
    int ExitInstance() override;

    // Framework idle step: count 0 begins a new idle cycle, which grows
    // m_nIdleCycle by 2; m_nIdlePass is that cycle while idle runs.
    virtual bool OnIdle(long count);
    bool ProcessIdle() override;
    int FilterEvent(wxEvent& event) override;

    // The main window, CMainFrame; null when it cannot be made.
    virtual wxFrame* CreateMainWindow();
    // Builds the two shared image lists ("Use256colorIcons" asks for the
    // 16-colour ones); an image list that cannot be made stays empty.
    void CreateImageLists();
    // After a system colour change.
    void UpdateImageListBackgrounds();

    CQxProfile& GetProfile() override { return m_Settings.Profile(); }
    // The main window's reply target on the message bus (0 before it
    // exists): the settings store's notices go there.
    guiplatform::TargetId GetMainWindowTarget() const { return m_MainWindowTarget; }

    // Whether an unhandled exception is to write a crash report: the
    // settings store's "AllowExceptionReporting" is 1.
    static bool CrashReportsAllowed();

    CQxSettings m_Settings;
    CQxViewImageList m_ViewImageList;
    CQuorlToolBarImageList m_ToolBarImageList;

    // Start-up fields (the command line sets them, the main frame reads).
    bool m_bArgsOk = false;
    bool m_bMergeToolFound = false;
    uint32_t m_MergeToolVersion = 0;
    bool m_bAskIfRunning = true;
    char m_VersionText[kServerVersionTextMax + 1] = {};
    int m_nAppModalCount = 0;
    bool m_bClientUnixLineEnds = false;
    bool m_bClientViewOverlay = false;
    int m_SubmitOptions = 0;
    wxString m_ClientRoot;
    wxString m_StartPath;
    bool m_bStartPathGiven = false;
    wxString m_HistoryPath;
    int m_HistoryMaxRevs = 0;
    int m_HistoryMoreRevs = 0;
    int m_HistoryRevsAsked = 0;
    bool m_bHistoryUseSettings = true;
    bool m_bExitOnError = false;
    wxString m_FileInfoPath;
    wxString m_SelectPath;
    std::vector<wxString> m_SelectPaths;
    wxString m_DiffPath;
    wxString m_ToolsImportPath;
    wchar_t m_StartPane = 0;
    uint32_t m_nIdleCycle = 1;
    uint32_t m_nIdlePass = 0;

private:
    class SettingsHost;
    long m_nIdleCount = 0;
    guiplatform::TargetId m_MainWindowTarget = 0;
    std::unique_ptr<CQxSettingsHost> m_pSettingsHost;
    platform::FileProtectedStore m_ProtectedStore;
    std::unique_ptr<CQxRegistryEnviro> m_pEnviro;
};

CQuorlApp* GetQuorlApp();

// The entry routine: the initialise-then-run sequence; returns the
// process's exit code (1 when the start failed).
int RunApplication(int argc, char** argv);
