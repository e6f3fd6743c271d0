// The main window's connection commands: the recent-connections submenu
// and the switch it shares with the favorites, the stored default, the
// logout, the settings-change refresh, and the programs started for the
// user on the connection (a terminal, the file manager).
#include "CClientListCtrl.h"
#include "CCmd_Logout.h"
#include "CMainFrame.h"
#include "COptionsTreeDlg.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxPaneOperations.h"
#include "CQxPreferencesRefresh.h"
#include "CQxRecentConnections.h"
#include "CQxStartupOperations.h"
#include "CStatusView.h"
#include "CUserListCtrl.h"
#include "CommandIds.h"
#include "ProcessSpawn.h"
#include "QxChildEnvironment.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "QxWideText.h"
#include "QxWindowFunctions.h"
#include "ResourceModule.h"
#include "UserProgram.h"

#include <wx/menu.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

using guiplatform::CommandIds::ToWx;

namespace
{
// Where the recent-connections submenu sits in the menu bar.
constexpr size_t kConnectionMenu = 3, kRecentItem = 4;
// Both end ids belong to the range, hence the + 1. The same count bounds the removal and append
// loops and the index check before a switch.
constexpr int kRecentItems = ID_RECENT_CONNECTION_LAST - ID_RECENT_CONNECTION_FIRST + 1;
// Right-hand pane indexes.
constexpr int kLabelsPane = 1, kBranchesPane = 2, kUsersPane = 3, kClientsPane = 4, kJobsPane = 5,
              kSubmittedPane = 6;

// GTK shows nothing of a label after its tab (it reads it as the
// accelerator): the menu shows blanks there instead.
wxString ShownLabel(const std::wstring& label)
{
    wxString shown(label);
    shown.Replace("\t", "    ");
    return shown;
}

// An empty path and a failed stat both count as no folder. stat follows symbolic links, so a link
// to a folder passes.
bool IsFolder(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

// The submenu is found by position, not by id: positions start at 0, so 3 and 4 mean the fourth
// menu's fifth item. Anything inserted before either one needs the constants changed. Callers must
// expect null, which also comes back when the item there has no submenu.
wxMenu* CMainFrame::GetRecentConnectionsMenu() const
{
    wxMenuBar* bar = GetMenuBar();
    // With exactly three menus the highest position is 2, so a count equal to the constant is
    // already too small.
    if (!bar || bar->GetMenuCount() <= kConnectionMenu) return nullptr;
    wxMenu* menu = bar->GetMenu(kConnectionMenu);
    if (menu->GetMenuItemCount() <= kRecentItem) return nullptr;
    return menu->FindItemByPosition(kRecentItem)->GetSubMenu();
}

// Rebuilds the submenu from the stored entries. The id offset of an item is also its index in
// m_RecentLabels, and SwitchToRecentConnection relies on that match.
void CMainFrame::LoadRecentConnectionsMenu()
{
    wxMenu* menu = GetRecentConnectionsMenu();
    if (!menu) return;
    for (int i = 0; i < kRecentItems; ++i)
    {
        wxMenuItem* item = menu->FindChildItem(ToWx(ID_RECENT_CONNECTION_FIRST + uint32_t(i)));
        // Items are appended with consecutive ids from the first one, so the first id not found
        // marks the end of the old items.
        if (!item) break;
        menu->Destroy(item);
    }
    // A shorter new list must not leave labels of the previous one in the slots behind it.
    m_RecentLabels.fill(std::wstring());
    std::array<std::wstring, CQxRecentConnections::kEntries> entries;
    for (int i = 0; i < CQxRecentConnections::kEntries; ++i)
        entries[size_t(i)] = m_Shared.settings.GetRecentPcu(i);
    const std::vector<std::wstring> texts = CQxRecentConnections::SortedMenuTexts(entries);
    for (size_t k = 0; k < texts.size() && k < size_t(kRecentItems); ++k)
    {
        // The number in the label starts at 1 while slot and id offset start at 0: the third text
        // gets number 3, slot 2 and the first id plus 2. The slot keeps the label with its tab for
        // ParseLabel; only the menu receives the blanked text.
        m_RecentLabels[k] = CQxRecentConnections::ItemLabel(int(k) + 1, texts[k]);
        menu->Append(ToWx(ID_RECENT_CONNECTION_FIRST + uint32_t(k)), ShownLabel(m_RecentLabels[k]));
    }
}

void CMainFrame::SwitchToRecentConnection(int index)
{
    if (m_bPaneOperation || index < 0 || index >= kRecentItems) return;
    wxMenuBar* bar = GetMenuBar();
    // What the menu shows is what the switch uses: an item gone from the
    // menu switches nothing.
    if (!bar || !bar->FindItem(ToWx(ID_RECENT_CONNECTION_FIRST + uint32_t(index)))) return;
    CQxRecentConnections::Connection c;
    // A label that does not parse ends the switch before any setting has been touched.
    if (!CQxRecentConnections::ParseLabel(m_RecentLabels[size_t(index)], c)) return;
    SwitchConnection(c.port, c.client, c.user);
}

// Port and user are set first and the client is switched last, because the result of the client
// switch decides whether the other two stay.
void CMainFrame::SwitchConnection(const std::wstring& port, const std::wstring& client,
                                  const std::wstring& user)
{
    CQxSettings& s = m_Shared.settings;
    // Both values must be read before the setters below overwrite them; they serve the port
    // comparison and the way back.
    const std::wstring oldUser = s.GetUser(), oldPort = s.GetPort();
    // The selected path belongs to the connection being left, so it is saved while the settings
    // still hold that connection.
    if (s.m_ExpandFlag.load() == 1) s.SaveConnectionExpandPath(m_pPaneOps->GetSelectedDepotPath());
    // For this run only; a new port closes the kept windows, a new user
    // empties the run's password.
    s.SetPort(port, true, false, false);
    s.SetUser(user, true, false, false);
    // The settings already hold the new port here, so the change is judged against the saved one.
    // If the client switch fails, port and user return to their old values with the same run-only
    // flags.
    if (!SwitchClient(client, true, port != oldPort))
    {
        s.SetPort(oldPort, true, false, false);
        s.SetUser(oldUser, true, false, false);
    }
}

bool CMainFrame::SwitchClient(const std::wstring& client, bool flag, bool portChanged)
{
    return m_pPaneOps->SwitchToClient(client, flag, portChanged);
}

void CMainFrame::OnMakeConnectionDefault()
{
    // The current values are written back to themselves with the last two flags set, the ones
    // SwitchConnection leaves off for a change that lasts only this run.
    CQxSettings& s = m_Shared.settings;
    // The first failure stops the chain; what was stored stays stored.
    const bool ok = s.SetPort(s.GetPort(), true, true, true) &&
                    s.SetClient(s.GetClient(), true, true, true) &&
                    s.SetUser(s.GetUser(), true, true, true);
    if (ok) return;
    AddAppModalCount(1);
    guiplatform::ShowAppMessageBox(this,
                                   guiplatform::LoadStringResource(IDS_CONNECTION_DEFAULT_FAILED),
                                   guiplatform::MB_ICONWARNING);
    AddAppModalCount(-1);
}

void CMainFrame::OnLogout()
{
    CCmd_Logout logout;
    // The command lives on this stack frame and the lambda holds it by reference, so it has to be
    // finished before the function returns.
    guiplatform::RunAndWait(
        logout, [&] { return logout.Run(false); }, 0, this);
}

// Without pane operations the result is -1.
int CMainFrame::NewChangelist(int key, const std::wstring* description, bool flag)
{
    return m_pPaneOps ? m_pPaneOps->CreateChangelist(key, description, flag) : -1;
}

// With show set, the dialog runs and the settings before and after it are compared. Without it,
// the change has already been made elsewhere and only the refresh follows, as a full one is
// requested through m_bFullDepotRefresh.
void CMainFrame::ShowPreferences(bool show, bool portChanged, uint32_t suggestedPage, uint32_t page)
{
    CQxSettings& s = m_Shared.settings;
    // This must be taken before the dialog can store anything. When no dialog runs, the two
    // snapshots cannot show an earlier change, so portChanged and the refresh flag carry that
    // news.
    const CQxPreferencesRefresh::Snapshot before = CQxPreferencesRefresh::Take(s);
    if (show)
    {
        const uint32_t start = CQxPreferencesRefresh::StartPage(
            suggestedPage, page, s.m_OptionStartUpOption.load(), s.m_OptionStartUpPage.load());
        AddAppModalCount(1);
        if (m_PreferencesDialog)
            m_PreferencesDialog(start);
        else
        {
            // Its result does not matter: an Apply may have stored values
            // before a Cancel.
            COptionsTreeDlg dialog;
            dialog.m_StartPage = start;
            dialog.DoModal();
        }
        AddAppModalCount(-1);
    }
    else
        m_bFullDepotRefresh = true;
    UpdateCaption(true);

    const CQxPreferencesRefresh::Plan plan = CQxPreferencesRefresh::Decide(
        before, CQxPreferencesRefresh::Take(s), portChanged, m_bFullDepotRefresh);
    if (m_pStatusView)
    {
        if (plan.showAllChanged) m_pStatusView->FollowShowStatusMsgs();
        if (plan.lineLimitsChanged) m_pStatusView->ApplyLineLimits();
    }
    if (plan.depotCaption) UpdateDepotCaption(s.m_ShowEntireDepot.load());
    if (plan.clearSubmitted) m_pPaneOps->ClearList(kSubmittedPane);
    if (plan.clearJobs) m_pPaneOps->ClearList(kJobsPane);
    // The plan's answer replaces the flag, which went into Decide as input, so a request set
    // earlier is weighed once and then follows the plan.
    m_bFullDepotRefresh = plan.fullRefresh;
    if (!plan.fullRefresh) return;
    // On the same server only the depot view is updated. For another server the lists are emptied
    // first, and the submitted pane's filter with them, since their rows came from the old one.
    if (!plan.otherServer)
        UpdateDepotView(true, 0);
    else
    {
        m_pPaneOps->ClearList(kSubmittedPane);
        m_pPaneOps->ClearSubmittedFilter();
        for (int pane : {kBranchesPane, kClientsPane, kUsersPane, kLabelsPane, kJobsPane})
            m_pPaneOps->ClearList(pane);
        UpdateDepotView(false, 0);
    }
    m_bExpandPending = s.m_ExpandFlag.load() != 0;
}

// Returns 0 on success and an error code otherwise; both callers hand a nonzero code to
// ToolStartFailed.
int CMainFrame::StartUserProgram(const std::vector<std::string>& argv, const std::string& folder)
{
    if (argv.empty()) return EINVAL;
    platform::UserProgram run{argv, BuildChildEnvironment(), folder};
    return platform::StartUserProgram(run);
}

void CMainFrame::OnCommandPrompt()
{
    CQxAppState* app = GetAppState();
    if (app && app->GetClientRoot().empty())
    {
        // The server's information brings the root; its reply goes on.
        m_nInfoMode = 2;
        // The mode is set before the request so that it is in place when the reply arrives.
        OnServerInfo();
        return;
    }
    OpenCommandPrompt();
}

void CMainFrame::OpenCommandPrompt()
{
    // Takes back the 2 that OnCommandPrompt may have set while it waited for the root.
    m_nInfoMode = 0;
    CQxAppState* app = GetAppState();
    const std::string root = app ? Utf8FromWide(app->GetClientRoot()) : std::string();
    // A root that does not exist here leaves the program's own folder.
    const std::vector<std::string> argv = CommandPromptArgv(std::getenv("SHELL"));
    // An empty argument list comes back as EINVAL, and front() on an empty vector is undefined, so
    // the name has to be chosen by the same test.
    if (const int code = StartUserProgram(argv, IsFolder(root) ? root : std::string()))
        ToolStartFailed(code, argv.empty() ? std::wstring() : WideFromUtf8(argv.front()));
}

void CMainFrame::OnExplorer()
{
    CQxAppState* app = GetAppState();
    const std::vector<std::string> argv =
        ExplorerArgv(GetExplorerCommand(), app ? app->GetClientRoot() : std::wstring());
    // The client root travels in the arguments here, so no start folder is given. With no
    // arguments built, the message names the configured command instead.
    if (const int code = StartUserProgram(argv, std::string()))
        ToolStartFailed(code, argv.empty() ? GetExplorerCommand() : WideFromUtf8(argv.front()));
}

int CMainFrame::ShowInPendingPane(const std::wstring& path, bool own, bool others, bool keep)
{
    // The pending pane is index 0. It is brought up first if another one shows, with
    // m_bHoverSwitch raised only for the length of that switch.
    if (m_nRightPane != 0)
    {
        m_bHoverSwitch = true;
        OnViewPending();
        m_bHoverSwitch = false;
    }
    return m_pStartupOps->FindOpenedFile(path, own, others, keep);
}

void CMainFrame::BindMenu(uint32_t id, void (CMainFrame::*handler)())
{
    // The lambda copies the member pointer, so it stays valid after this call returns. The event
    // is not skipped, so its handling ends here.
    Bind(
        wxEVT_MENU, [this, handler](wxCommandEvent&) { (this->*handler)(); }, ToWx(id));
}

void CMainFrame::BindConnectionCommands()
{
    // One handler serves the whole id range, both ends included; the distance from the first id is
    // the index, so the first id plus 2 switches to slot 2.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& e)
        {
            SwitchToRecentConnection(
                int(guiplatform::CommandIds::FromWx(e.GetId()) - ID_RECENT_CONNECTION_FIRST));
        },
        ToWx(ID_RECENT_CONNECTION_FIRST), ToWx(ID_RECENT_CONNECTION_LAST));
    const auto bind = [this](uint32_t id, void (CMainFrame::*handler)()) { BindMenu(id, handler); };
    bind(ID_MAKE_CONNECTION_DEFAULT, &CMainFrame::OnMakeConnectionDefault);
    bind(ID_FRAME_LOGOUT, &CMainFrame::OnLogout);
    bind(ID_NEW_WINDOW, &CMainFrame::OnNewWindow);
    bind(ID_FRAME_COMMAND_PROMPT, &CMainFrame::OnCommandPrompt);
    bind(ID_FRAME_EXPLORER, &CMainFrame::OnExplorer);
    // BindMenu takes only handlers without parameters, so this call with its four arguments is
    // bound directly.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&)
        {
            m_nModalCount = 0;
            ShowPreferences(true, false, 0, 0);
        },
        ToWx(ID_PREFERENCES));
    // The menu bar has to be attached by now: without it the loader finds no submenu and returns
    // without adding items.
    LoadRecentConnectionsMenu();
}

void CMainFrame::OnNewWindow()
{
    // Not beside a pane's modeless operation dialog.
    if (m_bModelessOpDialog) return;
    CQxFrameDialogs::Connection c;
    c.switchClient = [this](const std::wstring& client, bool portChanged)
    { return SwitchClient(client, true, portChanged); };
    c.updateCaption = [this](bool add) { UpdateCaption(add); };
    // The change is already made when this is called, so the refresh runs without opening the
    // preferences.
    c.applyChange = [this](bool portChanged) { ShowPreferences(false, portChanged, 0, 0); };
    c.selectedDepotPath = [this] { return m_pPaneOps->GetSelectedDepotPath(); };
    c.setStatusText = [this](const std::wstring& text) { SetStatusBarText(text); };
    // Appends the column names to the given vector, converted from wxString to the wide strings
    // the dialog data holds.
    auto columns = [](CQxListCtrl* list, std::vector<std::wstring>& names)
    {
        std::vector<wxString> texts;
        list->GetColumnNames(&texts);
        for (const wxString& text : texts)
            names.push_back(text.ToStdWstring());
    };
    // A list that does not exist leaves its target and column names at their defaults.
    if (CQxListCtrl* clients = GetClientListWnd())
    {
        c.clientList = clients->GetBusTarget();
        columns(clients, c.clientColumns);
    }
    if (CQxListCtrl* users = GetUserListWnd())
    {
        c.userList = users->GetBusTarget();
        columns(users, c.userColumns);
    }
    GetFrameDialogs().RunConnection(c);
}
