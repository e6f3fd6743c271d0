#include "CQuorlApp.h"

#include "CQuorlLaunchHost.h"
#include "CQuorlWindowHost.h"
#include "CQxDescribeWindowAdapter.h"
#include "CQxOperationDialogs.h"
#include "CQxSpecSheet.h"

#include "CCmd_Login.h"
#include "CDepotTreeCtrl.h"
#include "CDepotView.h"
#include "CGetPwdDlg.h"
#include "CGuiClient.h"
#include "CMainFrame.h"
#include "CQxCommandLine.h"
#include "CQxCommandRunner.h"
#include "CQxInstanceRequest.h"
#include "CQxInstanceSink.h"
#include "CQxListCtrl.h"
#include "CQxLivePaneOperations.h"
#include "CQxLiveStartupOperations.h"
#include "CWinVersionInfo.h"
#include "CommandIds.h"
#include "QxAppServices.h"
#include "QxAppTasks.h"
#include "QxCommandLaunch.h"
#include "QxCrashReport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "ResourceModule.h"

#include <unistd.h>

#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

using namespace guiplatform;

namespace
{
// The report writer's questions: plain message boxes with built-in
// texts, so that they need nothing of the program's state.
class CrashReportDialogs : public CQxCrashReportUi
{
public:
    bool AskToWrite(const std::string& question) override
    {
        wxMessageDialog box(nullptr, wxString::FromUTF8(question), "Quorl",
                            wxYES_NO | wxNO_DEFAULT | wxICON_ERROR | wxSTAY_ON_TOP);
        return box.ShowModal() == wxID_YES;
    }
    void ShowSaved(const std::string& message) override
    {
        wxMessageDialog box(nullptr, wxString::FromUTF8(message), "Quorl",
                            wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP);
        box.ShowModal();
    }
};

int RunCrashReportWriterWithDialogs(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    if (!init.IsOk()) return 1; // no display: nobody to ask
    CrashReportDialogs dialogs;
    return RunCrashReportWriter(argc, argv, dialogs);
}

// The writer is this program again, started by the fatal-signal handler.
void InstallCrashReports()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    InstallCrashReportHandler(std::string(self, static_cast<size_t>(n)), {kCrashReportWriterArg});
}
} // namespace

// What the settings store needs of the window program.
class CQuorlApp::SettingsHost : public CQxSettingsHost
{
public:
    explicit SettingsHost(CQuorlApp& a) : app(a) {}
    std::wstring LoadStringResource(int id) override
    {
        return guiplatform::LoadStringResource(static_cast<uint32_t>(id)).ToStdWstring();
    }
    void PostClientChanged(int wParam) override { Post(WM_CLIENT_CHANGED, wParam); }
    void PostUserChanged(int wParam) override { Post(WM_USER_CHANGED, wParam); }
    void SendPortChanging() override
    {
        // The main window closes its modeless windows. A worker's
        // connection set-up posts it: the user-interface thread may be
        // waiting for that worker.
        SendCommandFromAnyThread(MessageBus::Current(), app.m_MainWindowTarget,
                                 ID_CLOSE_MODELESS_WINDOWS);
    }
    void ShowRegistryError(const std::wstring& systemText) override
    {
        // A warning line for the status pane (posted: this may come from a
        // worker, or from inside a store write). Its one insert is the
        // system's error text, never a key, a value or a password, so
        // nothing secret reaches the error log. Before the main window
        // exists the line goes to stderr.
        wxString text = FormatStringResource(IDS_SETTINGS_NOT_STORED, {wxString(systemText)});
        if (text.empty()) text = systemText;
        if (!::PostStatusMsg(text.ToStdWstring(), kStatusWarning, false))
            std::cerr << "quorl: " << text.utf8_string() << "\n";
    }
    void SetCrashReportEnabled(bool enabled) override { ::SetCrashReportEnabled(enabled); }

private:
    void Post(uint32_t message, int wParam)
    {
        if (MessageBus* bus = MessageBus::Current())
            bus->Post(app.m_MainWindowTarget, message, static_cast<uintptr_t>(wParam));
    }
    CQuorlApp& app;
};

// What the command layer needs of the window program.
class CQuorlApp::AppHost : public CQxAppHost
{
public:
    explicit AppHost(CQuorlApp& a) : app(a) {}
    std::wstring LoadStringResource(int id) override
    {
        return guiplatform::LoadStringResource(static_cast<uint32_t>(id)).ToStdWstring();
    }
    bool AskPassword(std::wstring& password, bool& keep) override
    {
        MessageBus* bus = MessageBus::Current();
        if (!bus) return false;
        return CGetPwdDlg::AskFromAnyThread(
            *bus, [this]() -> wxWindow* { return app.GetMainWindow(); }, app.m_nAppModalCount,
            password, keep);
    }
    void ShowMessage(const std::wstring& text, Icon icon) override
    {
        const unsigned type = icon == kIconStop      ? MB_ICONHAND
                              : icon == kIconWarning ? MB_ICONEXCLAMATION
                                                     : MB_ICONASTERISK;
        app.DoMessageBox(wxString(text), MB_OK | type);
    }
    bool AskYesNo(const std::wstring& text) override
    {
        return app.DoMessageBox(wxString(text), MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    void UpdateCaption(bool addToRecent) override
    {
        auto update = [addToRecent]
        {
            if (CMainFrame* frame = g_pMainFrame.load()) frame->UpdateCaption(addToRecent);
        };
        if (wxIsMainThread())
            update();
        else if (wxTheApp)
            wxTheApp->CallAfter(update);
    }
    void RefreshCursor() override
    {
        // GTK is the user-interface thread's only.
        if (wxIsMainThread())
            RefreshCursorHere();
        else if (wxTheApp)
            wxTheApp->CallAfter([] { RefreshCursorHere(); });
    }

private:
    static void RefreshCursorHere()
    {
        // The window under the mouse asks for its cursor again.
        wxPoint at = wxGetMousePosition();
        if (wxWindow* w = wxFindWindowAtPoint(at))
        {
            wxPoint local = w->ScreenToClient(at);
            w->WarpPointer(local.x, local.y);
        }
    }
    CQuorlApp& app;
};

// Another instance's messages arrive on the listener's thread; the
// window side runs on the user-interface thread while the sender waits.
class CQuorlApp::InstanceSink : public CQxInstanceSink
{
public:
    explicit InstanceSink(CQuorlApp& a) : app(a) {}
    bool OnSendCommand(const CQxInstanceRequest& request) override
    {
        bool taken = false;
        if (MessageBus* bus = MessageBus::Current())
            bus->RunOnUiThreadAndWait([&] { taken = app.TakeHandOver(request); });
        return taken;
    }
    void OnActivatePrevious() override
    {
        if (MessageBus* bus = MessageBus::Current())
            bus->RunOnUiThreadAndWait([this] { app.BringToFront(); });
    }

private:
    CQuorlApp& app;
};

CQuorlApp::CQuorlApp()
{
    m_pAppHost = std::make_unique<AppHost>(*this);
    m_State.SetHost(m_pAppHost.get());
    SetAppState(&m_State);
    m_pSettingsHost = std::make_unique<SettingsHost>(*this);
    m_pEnviro = std::make_unique<CQxRegistryEnviro>(&m_ProtectedStore);
    m_Settings.SetHost(m_pSettingsHost.get());
    m_Settings.SetClientEnviro(m_pEnviro.get());
    m_Settings.SetProtectedStore(&m_ProtectedStore);
    // A helper program that Windows finds by its version resource is found
    // on PATH here; its version is not readable (0).
    m_bMergeToolFound = CQxLauncher::FoundOnPath(CQxLauncher::kMergeToolProgram);
    CreateLauncher();
    Bind(wxEVT_MENU, &CQuorlApp::OnFileNew, this, CommandIds::ToWx(ID_FILE_NEW));
}

CQuorlApp::~CQuorlApp()
{
    if (GetLauncher() == m_pLauncher.get()) SetLauncher(nullptr);
    SetAppTaskStarter(nullptr);
    if (GetAppState() == &m_State) SetAppState(nullptr);
    if (GetViewImageList() == &m_ViewImageList) SetViewImageList(nullptr);
    m_State.SetHost(nullptr);
}

CQuorlApp* GetQuorlApp()
{
    return dynamic_cast<CQuorlApp*>(wxApp::GetInstance());
}

bool GetServerLock(int& key)
{
    if (CQxAppState* state = GetAppState()) return state->GetServerLock(key);
    key = 0;
    return false;
}

void ReleaseServerLock(int& key)
{
    if (CQxAppState* state = GetAppState()) state->ReleaseServerLock(key);
    key = 0;
}

bool CQuorlApp::CrashReportsAllowed()
{
    return CrashReportEnabled();
}

bool CQuorlApp::InitInstance()
{
    // Resource library, registry root, system check.
    if (!CQxGuiApp::InitInstance()) return false;

    // Every stored value; this also switches crash reports on or off.
    m_Settings.LoadSettings();

    ReadCommandLine();
    if (!m_bArgsOk)
    {
        ShowMessageBox(nullptr, LoadStringResource(IDS_COMMAND_LINE_USAGE),
                       LoadStringResource(IDS_COMMAND_LINE_CAPTION), MB_OK | MB_ICONWARNING);
        return false;
    }

    // One running instance per connection: a path for a running one is
    // handed to it, else the user may switch to it.
    m_pSingleInstance = std::make_unique<CQxSingleInstance>();
    if (m_pSingleInstance->ApplyStartRule(m_Startup, m_Settings,
                                          [this]
                                          {
                                              switch (DoMessageBox(
                                                  LoadStringResource(IDS_ALREADY_RUNNING_QUESTION),
                                                  MB_YESNOCANCEL | MB_ICONEXCLAMATION))
                                              {
                                              case IDYES:
                                                  return CQxSingleInstance::kYes;
                                              case IDNO:
                                                  return CQxSingleInstance::kNo;
                                              default:
                                                  return CQxSingleInstance::kCancel;
                                              }
                                          }) == CQxSingleInstance::kEndStart)
    {
        m_bEndedQuietly = true;
        return false;
    }

    // The stored version; a failure does not stop the start.
    GetProfile().WriteProfileString("", "Version", GetVersionString().ToStdWstring());

    // The main window's document template: an empty document in the
    // main frame.
    m_pDocTemplate = std::make_unique<CQxSingleDocTemplate>(
        IDR_MAINFRAME, [] { return std::make_unique<CQuorlDoc>(); },
        [this](CQuorlDoc&) { return CreateMainWindow(); });

    // Every connection sends this as the program's version.
    std::string text = BuildServerVersionText(GetVersionString().utf8_string());
    std::memcpy(m_VersionText, text.data(), text.size());
    m_VersionText[text.size()] = 0;
    m_State.SetVersionText(m_VersionText);
    // The start-up fields the command layer consults.
    m_State.m_bExitOnError.store(m_bExitOnError, std::memory_order_relaxed);
    m_State.SetDiffPath(m_DiffPath.ToStdWstring());

    CreateImageLists();

    if (!OpenNewDocument()) return false;

    // From here on other instances may hand their requests to this one.
    m_pInstanceSink = std::make_unique<InstanceSink>(*this);
    m_pSingleInstance->Listen(*m_pInstanceSink);

    SetAppName("Quorl");
    return true;
}

int CQuorlApp::ExitInstance()
{
    // Workers stop asking and posting first. The bus then breaks every
    // wait for this thread (a sink's, a worker's), so the listener can be
    // stopped and every worker joined before the state they use goes.
    m_State.m_ServerState.SetQuitting();
    if (MessageBus* bus = MessageBus::Current()) bus->Shutdown();
    if (!CQxCommandRunner::Get().Stop(m_State.m_ServerState, kWorkerExitBound))
    {
        // A worker still inside the client library would use the state
        // and the language module once they are gone: end here. Every
        // setting is already stored.
        std::cerr
            << "quorl: a command did not end in time; the program ends without waiting for it\n";
        std::_Exit(m_nExitCode);
    }
    if (m_pSingleInstance) m_pSingleInstance->StopListening();
    return CQxGuiApp::ExitInstance();
}

void CQuorlApp::ReadCommandLine()
{
    CQxCommandLine parser(m_Settings, m_Startup);
    parser.SetLogin(
        [](const std::wstring& port, const std::wstring& user, const std::wstring& password)
        {
            // Before any window: the wait's box stands alone.
            CCmd_Login login;
            login.GetClient()->SetPort(port);
            login.GetClient()->SetUser(user);
            guiplatform::RunAndWait(login, [&] { return login.Run(password); });
        });
    // The process's own arguments, so that the -P wipe shows in what the
    // system reports; without them (no entry routine) wx's copy.
    std::vector<std::string> copies;
    std::vector<char*> own;
    int count = GetOriginalArgc();
    char** args = GetOriginalArgv();
    if (!args)
    {
        for (int i = 0; i < argc; ++i)
            copies.push_back(argv[i].utf8_string());
        for (std::string& c : copies)
            own.push_back(c.data());
        own.push_back(nullptr);
        count = static_cast<int>(copies.size());
        args = own.data();
    }
    std::vector<std::string> before;
    for (int i = 0; i < count; ++i)
        before.emplace_back(args[i] ? args[i] : "");
    parser.ProcessArguments(count, args);
    for (int i = 0; i < count; ++i)
    {
        if (!before[i].empty() && args[i] && !*args[i]) ScrubArgument(before[i]);
        for (volatile char* p = before[i].data(); *p; ++p)
            *p = 0;
    }
    for (std::string& c : copies)
        for (volatile char* p = c.data(); *p; ++p)
            *p = 0;

    m_bArgsOk = m_Startup.m_bArgsOk;
    m_bAskIfRunning = m_Startup.m_bAskIfRunning;
    m_StartPath = m_Startup.m_StartPath;
    m_bStartPathGiven = m_Startup.m_bStartPathGiven;
    m_HistoryPath = m_Startup.m_HistoryPath;
    m_HistoryMaxRevs = m_Startup.m_HistoryMaxRevs;
    m_bExitOnError = m_Startup.m_bExitOnError;
    m_FileInfoPath = m_Startup.m_FileInfoPath;
    m_SelectPath = m_Startup.m_SelectPath;
    m_SelectPaths.assign(m_Startup.m_SelectPaths.begin(), m_Startup.m_SelectPaths.end());
    m_DiffPath = m_Startup.m_DiffPath;
    m_ToolsImportPath = m_Startup.m_ToolsImportPath;
    m_StartPane = m_Startup.m_StartPane;
}

bool CQuorlApp::TakeHandOver(const CQxInstanceRequest& request)
{
    if (m_ServerState.IsBusy()) return false;
    if (!request.IsForConnection(m_Settings.GetPort(), m_Settings.GetClient(), m_Settings.GetUser(),
                                 m_Settings.GetPort(true)))
        return false;
    BringToFront();
    m_Startup.m_StartPath = request.m_Path;
    m_Startup.m_bStartPathGiven = true;
    m_StartPath = request.m_Path;
    m_bStartPathGiven = true;
    if (CMainFrame* main = g_pMainFrame.load()) main->OnHandOverPath();
    // Lets a test see what arrived and, once the depot pane has located
    // it, what the pane selected (TraceHandedOverSelection).
    if (const char* trace = std::getenv("QUORL_HANDOVER_TRACE"); trace && *trace)
    {
        std::ofstream(trace, std::ios::app) << wxString(request.m_Path).utf8_string() << "\n";
        m_bTraceSelection = true;
    }
    return true;
}

void CQuorlApp::TraceHandedOverSelection()
{
    CMainFrame* main = g_pMainFrame.load();
    auto* view = main ? dynamic_cast<CDepotView*>(main->GetDepotView()) : nullptr;
    CDepotTreeCtrl* tree = view ? view->GetTree() : nullptr;
    // The path is taken once the pane's refresh has ended; the walk may
    // go on through folder loads.
    if (!tree || !m_Startup.m_StartPath.empty() || tree->IsExpanding() || m_ServerState.IsBusy() ||
        tree->GetSelectedCount() == 0)
        return;
    m_bTraceSelection = false;
    if (const char* trace = std::getenv("QUORL_HANDOVER_TRACE"); trace && *trace)
        std::ofstream(trace, std::ios::app)
            << "selected " << tree->GetSelectedPath().utf8_string() << "\n";
}

void CQuorlApp::BringToFront()
{
    wxFrame* frame = m_pDocTemplate ? m_pDocTemplate->GetFrame() : nullptr;
    if (!frame) return;
    if (frame->IsIconized()) frame->Iconize(false);
    frame->Raise();
    // The last pop-up window that is up comes in front of it.
    wxWindow* popup = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (w != frame && w->IsShown() && dynamic_cast<wxDialog*>(w)) popup = w;
    if (popup) popup->Raise();
}

bool CQuorlApp::OpenNewDocument()
{
    const bool first = !m_pDocTemplate->GetFrame();
    wxFrame* frame = m_pDocTemplate->OpenNew();
    if (!frame) return false;
    if (first)
    {
        SetTopWindow(frame);
        m_MainWindowTarget = WindowTarget::Attach(frame, GetMessageBus());
        m_State.SetMainWindow(m_MainWindowTarget);
        if (auto* main = dynamic_cast<CMainFrame*>(frame))
            main->ActivateFrame();
        else
            frame->Show();
    }
    return true;
}

void CQuorlApp::OnFileNew(wxCommandEvent&)
{
    if (m_pDocTemplate) OpenNewDocument();
}

wxFrame* CQuorlApp::CreateMainWindow()
{
    wxString title = LoadStringResource(IDS_MAIN_FRAME_TITLE);
    CMainFrame::Shared shared{m_Settings,        m_ToolBarImageList,
                              m_ViewImageList,   &m_State.m_bExitOnError,
                              &m_nAppModalCount, &m_Startup};
    shared.programVersion = GetVersionString();
    if (const CWinVersionInfo* os = GetOsInfo()) shared.osName = os->GetOsName();
    auto* frame = new CMainFrame(shared);
    frame->SetPaneOperations(CreatePaneOperations(*frame));
    frame->SetHelpPath(GetHelpPath());
    frame->SetHistoryStart(m_HistoryPath, m_HistoryMaxRevs);
    // A revision count given: the history window does not take its
    // choices from the settings.
    if (m_HistoryMaxRevs != 0) m_bHistoryUseSettings = false;
    frame->SetStartupOperations(std::make_unique<CQxLiveStartupOperations>(*frame));
    // Forms open in the form sheet.
    SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi*
                        { return new CQxSpecSheet(g_pMainFrame.load()); });
    // The real dialogs in the frame's seams, the describe window for the
    // list panes, and the frame's services for both.
    auto dialogs = std::make_unique<CQxOperationDialogs>(*frame);
    // A further program window starts this program's own file.
    dialogs->SetInstanceStart(ModulePath(), m_pEnviro.get());
    frame->SetFrameDialogs(std::move(dialogs));
    CQxListCtrl::SetDescribeWindowFactory([] { return new CQxDescribeWindowAdapter; });
    static std::unique_ptr<CQuorlWindowHost> windowHost;
    windowHost = std::make_unique<CQuorlWindowHost>(*frame);
    IQxWindowHost::Set(windowHost.get());
    frame->Bind(wxEVT_DESTROY,
                [frame](wxWindowDestroyEvent& event)
                {
                    event.Skip();
                    if (event.GetEventObject() == frame) IQxWindowHost::Set(nullptr);
                });
    if (!frame->Create(title.empty() ? wxString("Quorl") : title))
    {
        frame->Destroy();
        return nullptr;
    }
    frame->Bind(
        wxEVT_MENU, [frame](wxCommandEvent&) { frame->Close(); }, CommandIds::ToWx(ID_APP_EXIT));
    return frame;
}

std::unique_ptr<CQxPaneOperations> CQuorlApp::CreatePaneOperations(CMainFrame& frame)
{
    return std::make_unique<CQxLivePaneOperations>(frame);
}

void CQuorlApp::CreateImageLists()
{
    const bool sixteen = m_Settings.m_Use256colorIcons.load() != 0;
    m_ViewImageList.m_bSixteenColours = sixteen;
    m_ToolBarImageList.m_bSixteenColours = sixteen;
    m_ViewImageList.Create();
    m_ToolBarImageList.Create();
    SetViewImageList(&m_ViewImageList);
}

void CQuorlApp::UpdateImageListBackgrounds()
{
    ::UpdateImageListBackgrounds(m_ViewImageList, m_ToolBarImageList);
}

bool CQuorlApp::OnIdle(long count)
{
    if (count == 0) m_nIdleCycle += 2;
    if (m_bTraceSelection) TraceHandedOverSelection();
    m_nIdlePass = m_nIdleCycle;
    bool more = CQxGuiApp::ProcessIdle();
    m_nIdlePass = 0;
    // A traced selection still due keeps the idle passes coming.
    return more || m_bTraceSelection;
}

bool CQuorlApp::ProcessIdle()
{
    return OnIdle(m_nIdleCount++);
}

int CQuorlApp::FilterEvent(wxEvent& event)
{
    // Any event but idle, update-UI and timer events ends an idle cycle;
    // timers never drive idle processing.
    const wxEventType t = event.GetEventType();
    if (t != wxEVT_IDLE && t != wxEVT_UPDATE_UI && t != wxEVT_TIMER) m_nIdleCount = 0;
    if (const int launch = CQuorlLaunchHost::FilterEvent(event); launch != -1) return launch;
    return CQxGuiApp::FilterEvent(event);
}

int RunApplication(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], kCrashReportWriterArg) == 0)
        return RunCrashReportWriterWithDialogs(argc, argv);
    InstallCrashReports();
    int result = -1;
    bool started = false;
    // Kept before wx copies them: the -P wipe must reach these.
    CQxGuiApp::SetOriginalArguments(argc, argv);
    try
    {
        if (wxEntryStart(argc, argv))
        {
            started = true;
            wxApp* app = wxTheApp;
            if (app->CallOnInit())
            {
                result = app->OnRun();
                app->OnExit();
            }
            else
            {
                if (wxWindow* top = app->GetTopWindow()) top->Destroy();
                if (auto* gui = dynamic_cast<CQxGuiApp*>(app)) gui->ExitInstance();
                // A start that failed is no success; one that another
                // instance took over is.
                auto* quorl = dynamic_cast<CQuorlApp*>(app);
                result = quorl && quorl->m_bEndedQuietly ? 0 : 1;
            }
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "quorl: unhandled exception: " << e.what() << "\n";
        WriteCrashReportForException(e.what());
        result = -1;
    }
    catch (...)
    {
        std::cerr << "quorl: unhandled exception\n";
        WriteCrashReportForException("an exception of unknown type");
        result = -1;
    }
    if (started) wxEntryCleanup();
    return result;
}

void CQuorlApp::CreateLauncher()
{
    auto facts = [this]
    {
        CQxLaunchHost::Facts f;
        f.mergeToolFound = m_bMergeToolFound;
        f.mergeToolVersion = m_MergeToolVersion;
        if (CMainFrame* frame = g_pMainFrame.load())
        {
            f.morvaneRevGraph = frame->m_bMorvaneRevGraph;
            f.morvaneAnnotate = frame->m_bMorvaneAnnotate;
            f.morvaneVersion = frame->m_nMorvaneVersion;
        }
        return f;
    };
    m_pLaunchHost = std::make_unique<CQuorlLaunchHost>([this] { return GetMainWindow(); }, facts,
                                                       [this] { BringToFront(); });
    m_pLauncher = std::make_unique<CQxLauncher>(m_State, *m_pLaunchHost);
    SetLauncher(m_pLauncher.get());
    InstallAppTaskStarter();
    InstallCommandLaunch();
}

bool CQuorlApp::RunApp(int mode, int waitMode, wxWindow* owner, int charsetFlag,
                       LaunchWatchRecord* watch, std::wstring* error,
                       std::initializer_list<const wchar_t*> texts)
{
    return m_pLauncher->RunApp(mode, waitMode, CQuorlLaunchHost::AsOwner(owner), charsetFlag, watch,
                               error, texts);
}

bool CQuorlApp::RunProgramWithFile(const wxString& program, const wxString& file)
{
    return m_pLauncher->RunProgramWithFile(program.ToStdWstring(), file.ToStdWstring());
}

bool CQuorlApp::RunMorvaneAnnotate(const wxString& path)
{
    return m_pLauncher->RunMorvaneAnnotate(path.ToStdWstring());
}

bool CQuorlApp::RunMorvaneRevisionGraph(const wxString& path)
{
    return m_pLauncher->RunMorvaneRevisionGraph(path.ToStdWstring());
}
