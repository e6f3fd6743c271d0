// CMainFrame: the tools menu: building it and the context-menu entries,
// running an entry, capturing its output into the status pane, and the
// tools file's export and import.
#include "CCmd_Info.h"
#include "CMainFrame.h"
#include "CPanePlaceholder.h"
#include "CQxAppState.h"
#include "CQxLauncher.h"
#include "CQxPaneView.h"
#include "CQxToolCapture.h"
#include "CQxToolLine.h"
#include "CQxToolsFile.h"
#include "CToolsArgs.h"
#include "CToolsDlg.h"
#include "ChildReaper.h"
#include "CommandIds.h"
#include "HostErrors.h"
#include "ProcessSpawn.h"
#include "QxAppServices.h"
#include "QxChildEnvironment.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerText.h"
#include "QxServerWait.h"
#include "QxToolSlots.h"
#include "QxWideText.h"
#include "ResourceModule.h"
#include <sys/wait.h>

#include <wx/filedlg.h>
#include <wx/menu.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::CommandIds::ToWx;

namespace
{
// Builds the tools menu from the stored slots and runs an entry when it is chosen. OnToolCommand
// reads the slot, settles folder, prompt and "$" values, parses the line, then either opens a
// document, calls StartTool once, or leaves the runs to RunToolPerItem. StartTool spawns the
// process and may capture its output or wait for its end; its result decides whether the panes are
// refreshed. Import and the tools editor change the same slots, so both finish with
// RebuildToolsMenu, which puts back only the part of the menu after its fixed items.
constexpr int kToolSubMenus = 16;
constexpr size_t kStatusLineChars = 4096;
constexpr int kCaptureWaitMs = 10;

// Menu names mark their access key with "&"; for messages "&Diff" becomes "Diff". A doubled "&&"
// disappears as well.
std::wstring NoAmpersand(std::wstring text)
{
    text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
    return text;
}

// The program is closing: a cancelled wait is no news then.
bool Quitting()
{
    CQxAppState* state = GetAppState();
    return state && state->m_ServerState.IsQuitting();
}

// Blanks and quotes inside the text stay: for "\"a b\"" the first kept position is 1 and the last
// 3, which gives "a b". Once a first character is found, the search from the end cannot fail.
std::wstring TrimBlanksAndQuotes(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \"");
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L" \"") - first + 1);
}

void ErrorBox(wxWindow* parent, const wxString& text)
{
    guiplatform::ShowAppMessageBox(parent, text, guiplatform::MB_ICONERROR);
}

// The menu of the bar that holds item id itself (not in a submenu).
wxMenu* BarMenuHolding(wxMenuBar* bar, uint32_t id)
{
    if (!bar) return nullptr;
    for (size_t m = 0; m < bar->GetMenuCount(); ++m)
    {
        wxMenu* menu = bar->GetMenu(m);
        for (wxMenuItem* item : menu->GetMenuItems())
        {
            // One level of submenus is searched too, and a hit there returns the submenu, since
            // that is the menu to which entries get added.
            if (item->GetId() == ToWx(id)) return menu;
            if (wxMenu* sub = item->GetSubMenu())
                if (sub->FindChildItem(ToWx(id))) return sub;
        }
    }
    return nullptr;
}
} // namespace

wxMenu* CMainFrame::GetToolsMenu() const
{
    // The menu is recognised by an item it holds, not by title or position, so it is still found
    // when the bar is translated or rearranged. That item must be among the fixed ones, or a
    // rebuild would remove it.
    return BarMenuHolding(GetMenuBar(), ID_TOOLS_CUSTOMIZE);
}

wxMenu* CMainFrame::GetBookmarksMenu() const
{
    return BarMenuHolding(GetMenuBar(), ID_BOOKMARKS_ORGANIZE);
}

wxMenu* CMainFrame::GetFavoritesMenu() const
{
    return BarMenuHolding(GetMenuBar(), ID_FAVORITES_ADD_CURRENT);
}

// Call it once: each Bind adds another handler, so a second call would run commands twice.
void CMainFrame::CreateUserMenus()
{
    // Handlers are bound to id ranges on the frame, not to menu items, so a rebuilt menu works
    // without new bindings. ID_TOOL_FIRST + i is slot i throughout.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& e) { OnToolCommand(guiplatform::CommandIds::FromWx(e.GetId())); },
        ToWx(ID_TOOL_FIRST), ToWx(ID_TOOL_LAST));
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e)
        { e.Enable(OnUpdateToolCommand(guiplatform::CommandIds::FromWx(e.GetId()))); },
        ToWx(ID_TOOL_FIRST), ToWx(ID_TOOL_LAST));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnExportTools(); }, ToWx(ID_TOOLS_EXPORT));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnImportTools(); }, ToWx(ID_TOOLS_IMPORT));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { EditTools(); }, ToWx(ID_TOOLS_CUSTOMIZE));
    // The range starts one above the base id, so the base itself is not dispatched here.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& e) { OnBookmark(guiplatform::CommandIds::FromWx(e.GetId())); },
        ToWx(ID_BOOKMARK_BASE + 1), ToWx(ID_BOOKMARK_LAST));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& e) { OnFavorite(guiplatform::CommandIds::FromWx(e.GetId())); },
        ToWx(ID_FAVORITE_BASE + 1), ToWx(ID_FAVORITE_LAST));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnAddCurrentToFavorites(); },
        ToWx(ID_FAVORITES_ADD_CURRENT));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OrganizeBookmarks(); }, ToWx(ID_BOOKMARKS_ORGANIZE));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OrganizeFavorites(); }, ToWx(ID_FAVORITES_ORGANIZE));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { PopUserMenu(ID_BOOKMARKS); }, ToWx(ID_BOOKMARKS));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { PopUserMenu(ID_FAVORITES); }, ToWx(ID_FAVORITES));
    // Without an application state the items stay enabled.
    auto notBusy = [](wxUpdateUIEvent& e)
    {
        CQxAppState* state = GetAppState();
        e.Enable(!(state && state->m_ServerState.IsBusy()));
    };
    for (uint32_t id : {ID_TOOLS_IMPORT, ID_TOOLS_EXPORT, ID_FAVORITES_ORGANIZE,
                        ID_FAVORITES_ADD_CURRENT, ID_BOOKMARKS, ID_FAVORITES})
        Bind(wxEVT_UPDATE_UI, notBusy, ToWx(id));
    Bind(wxEVT_UPDATE_UI, notBusy, ToWx(ID_BOOKMARK_BASE + 1), ToWx(ID_BOOKMARK_LAST));
    Bind(wxEVT_UPDATE_UI, notBusy, ToWx(ID_FAVORITE_BASE + 1), ToWx(ID_FAVORITE_LAST));

    RebuildToolsMenu();
    LoadBookmarksMenu();
    LoadFavoritesMenu();
}

wxString CMainFrame::ToolMenuLine(int i) const
{
    if (i < 0 || i >= CQxSettings::kToolSlots) return wxString();
    const CQxSettings& s = m_Shared.settings;
    return wxString(s.GetToolCommand(i) + L" " + s.GetToolArguments(i));
}

// ---------------------------------------------------------------------------
// Menus

void CMainFrame::RebuildToolsMenu()
{
    wxMenu* menu = GetToolsMenu();
    if (!menu) return;
    // The first call finds the menu without tools and records its length; a negative value marks
    // that this has not happened. With 5 fixed items and 8 present, later calls destroy position 5
    // three times.
    if (m_nToolsFixed < 0) m_nToolsFixed = int(menu->GetMenuItemCount());
    // Destroying an item destroys its submenu with it.
    while (int(menu->GetMenuItemCount()) > m_nToolsFixed)
        menu->Destroy(menu->FindItemByPosition(size_t(m_nToolsFixed)));
    // The submenus were destroyed with their items, so the old pointers must not survive.
    m_ToolSubMenus.fill(nullptr);

    const CQxSettings& s = m_Shared.settings;
    const int n = CQxSettings::kToolSlots;
    // An unnamed first slot means there are no tools, so not even a separator is added.
    if (s.GetToolMenuName(0).empty()) return;
    menu->AppendSeparator();
    int i = 0;
    // Entries ahead of the first heading go straight into the menu. Unnamed slots are passed over
    // here, whereas the context menu and the export stop at the first one.
    for (; i < n && !s.GetToolIsSubMenu(i); ++i)
        if (!s.GetToolMenuName(i).empty())
            menu->Append(ToWx(ID_TOOL_FIRST + i), s.GetToolMenuName(i));
    int made = 0;
    // At the top of this loop slot i is a heading, and the entries up to the next heading belong
    // to it. With headings in slots 1 and 4, slots 2 and 3 form the first submenu.
    while (i < n)
    {
        // Headings beyond the limit are dropped together with their entries, which keeps made
        // within the array's used range.
        if (made == kToolSubMenus) break;
        const std::wstring heading = s.GetToolMenuName(i);
        auto* popup = new wxMenu;
        for (++i; i < n && !s.GetToolIsSubMenu(i); ++i)
            if (!s.GetToolMenuName(i).empty())
                popup->Append(ToWx(ID_TOOL_FIRST + i), s.GetToolMenuName(i));
        // From here the parent menu owns the popup and destroys it with its item.
        menu->AppendSubMenu(popup, heading);
        m_ToolSubMenus[size_t(made++)] = popup;
    }
}

void CMainFrame::AppendToolsToContextMenu(wxMenu* menu)
{
    const CQxSettings& s = m_Shared.settings;
    const int n = CQxSettings::kToolSlots;
    if (!menu || s.GetToolMenuName(0).empty()) return;
    bool separatorPlaced = false;
    int popups = 0;
    // The first unnamed slot ends the list, so named slots behind a gap do not appear.
    for (int i = 0; i < n && !s.GetToolMenuName(i).empty(); ++i)
    {
        // If a heading is not meant for the context menu, only the heading is skipped. Its entries
        // come up in later rounds and, if flagged themselves, are added directly to the menu.
        if (!s.GetToolOnContext(i)) continue;
        if (!s.GetToolIsSubMenu(i))
        {
            // The enable rule is applied while building, so an entry that cannot run on the
            // present selection is left out, not greyed.
            if (!OnUpdateToolCommand(ID_TOOL_FIRST + i)) continue;
            // The separator waits for the first entry that is really added, so a menu without
            // usable tools gets no stray line.
            if (!separatorPlaced) menu->AppendSeparator();
            separatorPlaced = true;
            menu->Append(ToWx(ID_TOOL_FIRST + i), s.GetToolMenuName(i));
            continue;
        }
        if (popups == kToolSubMenus) continue;
        auto* popup = new wxMenu;
        int j = i + 1;
        for (; j < n && !s.GetToolIsSubMenu(j) && !s.GetToolMenuName(j).empty(); ++j)
            if (s.GetToolOnContext(j) && OnUpdateToolCommand(ID_TOOL_FIRST + j))
                popup->Append(ToWx(ID_TOOL_FIRST + j), s.GetToolMenuName(j));
        // An unattached popup has no owner and is deleted here. Its entries are then visited
        // singly, but they fail the same tests again.
        if (popup->GetMenuItemCount() == 0)
        {
            delete popup;
            continue;
        }
        if (!separatorPlaced) menu->AppendSeparator();
        separatorPlaced = true;
        menu->AppendSubMenu(popup, s.GetToolMenuName(i));
        ++popups;
        // The loop's own ++i then lands on j. For a heading in slot 3 with entries 4 and 5, j is
        // 6, i becomes 5, and the next round looks at 6.
        i = j - 1;
    }
}

// ---------------------------------------------------------------------------
// Running an entry

int CMainFrame::ActivePaneIndex() const
{
    CQxPaneView* view = CQxPaneView::GetActiveView();
    if (!view) return -1;
    if (view == static_cast<wxWindow*>(m_pDepotView)) return 0;
    for (int i = 0; i < kRightPanes; ++i)
        if (view == static_cast<wxWindow*>(m_pRightPanes[size_t(i)])) return i + 1;
    return -1;
}

// Gives null when the active view is not one of this frame's panes, even if that view has content.
CQxPaneContent* CMainFrame::ActivePaneContent() const
{
    CQxPaneView* view = CQxPaneView::GetActiveView();
    return ActivePaneIndex() >= 0 && view ? view->GetPaneContent() : nullptr;
}

// Returns false only when the user cancelled the query, which tells the caller to stop. A failed
// query still returns true, with root empty. A root once found is kept in the application state,
// so later calls need no server.
bool CMainFrame::ClientRootForTool(std::wstring& root)
{
    root.clear();
    CQxAppState* state = GetAppState();
    if (!state) return true;
    if (state->GetClientRoot().empty())
    {
        CCmd_Info info;
        const guiplatform::ServerWaitResult asked = guiplatform::RunAndWait(
            info, [&] { return info.Run(); }, 0, this);
        if (asked.Cancelled()) return false;
        if (asked.Succeeded(info) && !info.GetInfo().m_ClientRootDir.empty())
            state->SetClientRoot(info.GetInfo().m_ClientRootDir);
    }
    root = state->GetClientRoot();
    return true;
}

void CMainFrame::OnToolCommand(uint32_t id)
{
    const int index = int(id) - int(ID_TOOL_FIRST);
    if (index < 0 || index >= CQxSettings::kToolSlots) return;
    CQxSettings& s = m_Shared.settings;
    // The entry is copied out, so this run keeps one set of values while dialogs and waits let
    // other events through.
    const CQxToolsFile::Entry e = ReadToolEntry(s, index);
    if (e.isSubMenu) return;

    std::wstring folder = e.folder;
    // "$r" counts only at the start of the folder: with the root "/ws", "$r/src" becomes
    // "/ws/src". Cancelling the query ends the command.
    if (folder.compare(0, 2, L"$r") == 0)
    {
        std::wstring root;
        if (!ClientRootForTool(root)) return;
        folder = root + folder.substr(2);
    }

    // The folder-browser form: the file manager on the folder.
    if (!e.isConsole && e.command.empty() && e.arguments.empty())
    {
        // The first selected file supplies the folder. If there is none, or its path has no slash,
        // the folder is empty and the home directory is used below.
        if (folder == L"%f")
        {
            folder.clear();
            std::vector<std::wstring> paths;
            const int pane = ActivePaneIndex();
            if ((pane == 0 || pane == 1) && ActivePaneContent()->GetSelectedLocalPaths(paths) &&
                !paths.empty())
                folder = paths[0].substr(
                    0, paths[0].rfind(L'/') == std::wstring::npos ? 0 : paths[0].rfind(L'/'));
        }
        if (folder.empty()) folder = WideFromUtf8(std::getenv("HOME") ? std::getenv("HOME") : "/");
        if (const int code = ShellOpenTool(folder, std::wstring())) ToolStartFailed(code, folder);
        return;
    }

    wxString typed;
    if (e.isPrompt)
    {
        const wxString question =
            e.promptText.empty()
                ? FormatStringResource(IDS_TOOL_PROMPT, {NoAmpersand(e.name)})
                : FormatStringResource(IDS_TOOL_PROMPT_TEXT, {NoAmpersand(e.name), e.promptText});
        const wxString commandText =
            FormatStringResource(IDS_TOOL_PROMPT_COMMAND, {e.command, e.arguments});
        bool ok;
        // A hook, when set, answers in place of the modal dialog and delivers the same two
        // results: accepted or not, and the typed text.
        if (m_UserMenuHooks.prompt)
            ok = m_UserMenuHooks.prompt(question, commandText, e.isShowBrowse != 0, typed);
        else
        {
            CToolsArgs dialog(this);
            dialog.m_Caption = question;
            dialog.m_StatusText = commandText;
            dialog.m_bShowBrowse = e.isShowBrowse != 0;
            dialog.m_ClientRoot = [this](std::wstring& root) { return ClientRootForTool(root); };
            ok = dialog.DoModal() == guiplatform::IDOK;
            typed = dialog.GetArgs();
        }
        SetMessageText(wxString());
        if (!ok) return;
    }

    const std::wstring line = CQxToolLine::JoinLine(e.command, typed.ToStdWstring(), e.arguments);
    CQxToolLine::Values values;
    values.port = s.GetPort();
    values.client = s.GetClient();
    values.user = s.GetUser();
    values.password = s.GetPassword();
    values.typed = typed.ToStdWstring();
    // The client root is fetched only when the line has a "$r", which spares other tools a server
    // query. Adding 2 steps over the "$" and its letter.
    for (int pos = 0; (pos = CQxToolLine::FindDollarMacro(line, pos)) >= 0; pos += 2)
        if (line[size_t(pos) + 1] == L'r' && !ClientRootForTool(values.root)) return;
    CQxToolLine tool;
    if (!tool.Parse(line, values))
    {
        // Shown before expansion: the stored text holds no password.
        ErrorBox(this, FormatStringResource(IDS_TOOL_TWO_PLACEHOLDERS, {line}));
        return;
    }

    const wchar_t letter = tool.Letter();
    const int pane = ActivePaneIndex();
    std::vector<std::wstring> items;
    // A line without a list of items counts as one, so the check for opening several documents
    // passes.
    int count = 1;
    // The folder goes along unresolved here; RunToolPerItem works out "%f" for each item.
    auto perItem = [&](wchar_t l) { RunToolPerItem(tool, l, index, folder); };
    switch (letter)
    {
    case L'O':
    case L'D':
    case L'F':
    case L'L':
    case L'R':
    {
        // These two letters are tied to one pane each, depot for L and pending for R. In another
        // pane the command ends without a message.
        if ((letter == L'L' && pane != 0) || (letter == L'R' && pane != 1)) return;
        // With the pane settled, L and R need the same local paths as F, so they share its branch.
        count = ExpandSelectionMacro(letter == L'L' || letter == L'R' ? L'F' : letter, items);
        if (count <= 0)
        {
            const uint32_t msg = count < 0        ? IDS_TOOL_NO_ITEMS
                                 : letter == L'O' ? IDS_TOOL_NO_OPENED
                                                  : IDS_TOOL_NO_SELECTION;
            ErrorBox(this, FormatStringResource(msg, {tool.Shown()}));
            return;
        }
        break;
    }
    case L'l':
        if (pane == 0) perItem(letter);
        return;
    case L'r':
    case L'p':
    case L'P':
        // RunToolPerItem tests for the small letter only. A capital P passed on would end in its
        // local-path branch.
        if (pane == 1) perItem(letter == L'P' ? L'p' : letter);
        return;
    case L'd':
    case L'f':
    case L'o':
        // No pane test is needed for these: RunToolPerItem returns at once outside the depot and
        // pending panes.
        perItem(letter);
        return;
    case L'C':
    case L'c':
    case L'J':
    case L'j':
        // In the pending tree changelists and jobs are taken from the item texts. In other panes
        // the same letters stand for the selected name, like the group below.
        if (pane == 1)
        {
            perItem(wchar_t(std::towlower(letter)));
            return;
        }
        [[fallthrough]];
    case L'A':
    case L'a':
    case L'B':
    case L'b':
    case L'I':
    case L'i':
    case L'S':
    case L's':
    case L'U':
    case L'u':
        if (ExpandPaneNameMacro(items) == 0)
        {
            ErrorBox(this, FormatStringResource(IDS_TOOL_NO_NAME, {tool.Shown()}));
            return;
        }
        break;
    default:
        break;
    }

    // Reached only by single runs. If no directory can be derived the folder stays empty, and
    // StartTool then falls back to the client root.
    if (folder == L"%f")
    {
        folder.clear();
        std::vector<std::wstring> paths;
        if ((pane == 0 || pane == 1) && ActivePaneContent()->GetSelectedLocalPaths(paths) &&
            !paths.empty() && paths[0].rfind(L'/') != std::wstring::npos)
            folder = paths[0].substr(0, paths[0].rfind(L'/'));
    }

    if (e.command.empty())
    {
        // Opening takes a single document, so several selected paths are refused before they are
        // joined into one text.
        if (count > 1)
        {
            ErrorBox(this, FormatStringResource(IDS_TOOL_OPEN_ONE, {NoAmpersand(e.name)}));
            return;
        }
        const std::wstring document = TrimBlanksAndQuotes(tool.Joined(items));
        if (const int code = ShellOpenTool(document, folder))
            ToolStartFailed(code, document);
        else if (s.m_ShowCommandTrace.load() != 0)
            AddStatusMessage(document, 7, false);
        return;
    }
    // The panes are reloaded only after StartTool reports success; a failed start or a cancelled
    // wait gives false.
    if (StartTool(index, tool.Argv(items), tool.Shown(items), folder) && e.isRefresh)
        RefreshAfterTool();
}

// With the command trace on, failures go to the status pane among the traced commands; otherwise a
// message box shows them.
void CMainFrame::ToolStartFailed(int code, const std::wstring& shown)
{
    std::wstring system = WideFromUtf8(platform::ErrnoText(code));
    const wxString text =
        FormatStringResource(IDS_TOOL_START_FAILED, {std::to_wstring(code), shown, system});
    if (m_Shared.settings.m_ShowCommandTrace.load() != 0)
        AddStatusMessage(text.ToStdWstring(), 3, false);
    else
        ErrorBox(this, text);
}

int CMainFrame::ShellOpenTool(const std::wstring& document, const std::wstring& folder)
{
    // A document is opened by its associated program, never executed.
    const std::vector<std::string> argv{"xdg-open", Utf8FromWide(document)};
    const std::string dir = Utf8FromWide(folder);
    platform::SpawnIo io;
    io.newSession = true;
    // The spawn data keeps a pointer, so dir has to live until SpawnProcess has returned.
    io.directory = &dir;
    pid_t pid = 0;
    const int code = platform::SpawnProcess(argv, io, pid);
    if (code == 0) platform::ReapChild(pid);
    // Zero says that the opener was started, not that the document opened: its exit status is not
    // looked at.
    return code;
}

bool CMainFrame::StartTool(int index, std::vector<std::string> argv, const std::wstring& shown,
                           std::wstring folder)
{
    CQxSettings& s = m_Shared.settings;
    const CQxToolsFile::Entry e = ReadToolEntry(s, index);
    // A console entry without a program opens the terminal's shell.
    if (argv.empty() && !e.isConsole)
    {
        ToolStartFailed(EINVAL, shown);
        return false;
    }
    // An empty folder means the client root, as far as it is known at this point; no query is made
    // for it.
    if (folder.empty())
        if (CQxAppState* state = GetAppState()) folder = state->GetClientRoot();
    // Only the program name is mapped; the arguments pass through as they were parsed.
    if (!argv.empty()) argv[0] = Utf8FromWide(CQxLauncher::MapStoredProgram(WideFromUtf8(argv[0])));
    // A console tool whose output goes to the status pane runs unseen, its
    // output piped here, as a minimised console would; the others get a
    // terminal.
    if (e.isConsole && !e.isOutput2Status)
    {
        std::wstring title = e.command;
        // A title of 254 characters stays whole, while one of 255 or more is cut to 245.
        if (title.size() >= 255) title = title.substr(0, 245);
        argv = CQxLauncher::TerminalArgv(title, e.isCloseOnExit != 0, argv);
    }

    int fds[2] = {-1, -1};
    // If no pipe can be made, capture is false and the tool still runs, only without its output
    // being shown.
    const bool capture = e.isOutput2Status && platform::MakePipe(fds) == 0;
    const std::string dir = Utf8FromWide(folder);
    const std::vector<std::string> environment = BuildChildEnvironment();
    platform::SpawnIo io;
    io.newSession = true;
    io.directory = &dir;
    io.environment = &environment;
    // Both streams share one pipe, so errors and normal output appear in the order they were
    // written.
    if (capture) io.out = io.err = fds[1];
    pid_t pid = 0;
    const int code = platform::SpawnProcess(argv, io, pid);
    // This copy of the write end must go before reading starts. While it is open, the reader would
    // never see the end of the pipe.
    platform::CloseDescriptor(fds[1]);
    if (code != 0)
    {
        platform::CloseDescriptor(fds[0]);
        ToolStartFailed(code, shown);
        return false;
    }
    if (s.m_ShowCommandTrace.load() != 0) AddStatusMessage(shown, 7, false);
    if (capture)
    {
        // The read end is handed over here and closed by CaptureToolOutput. The process is given
        // to the reaper afterwards, whether the capture ended or was cancelled.
        const bool alive = CaptureToolOutput(fds[0], shown);
        platform::ReapChild(pid);
        return alive;
    }
    // Nothing depends on when such a tool ends, so the call returns while it is still running.
    if (!e.isRefresh)
    {
        platform::ReapChild(pid);
        return true;
    }
    // The window goes on painting while the tool runs; a cancelled wait
    // leaves the tool running and has it reaped.
    const wxString caption = GetTitle();
    const wxString waiting = FormatStringResource(IDS_LAUNCH_WAITING_CAPTION, {shown});
    SetTitle(waiting);
    const guiplatform::ServerWaitResult waited = guiplatform::WaitForWork(
        [pid](const guiplatform::ServerWork& work)
        {
            while (!work.Cancelled())
            {
                int status = 0;
                const pid_t got = waitpid(pid, &status, WNOHANG);
                // 0 means the tool is still running. An error other than an interruption, such as
                // no such child, also ends the wait, as there is nothing left to wait for.
                if (got == pid || (got < 0 && errno != EINTR)) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(kCaptureWaitMs));
            }
            return false;
        },
        this, waiting);
    // waitpid has not collected the process in this case, so the reaper must; after a completed
    // wait it is already collected. The false result also ends a per-item series and prevents the
    // refresh.
    if (!waited.Done())
    {
        platform::ReapChild(pid);
        SetTitle(caption);
        if (waited.Cancelled() && !Quitting())
            AddStatusMessage(LoadStringResource(IDS_COMMAND_CANCELLED).ToStdWstring(),
                             kStatusWarning, false);
        return false;
    }
    SetTitle(caption);
    return true;
}

// Takes over fd and closes it. Returns true when reading ran to its end and false when it was
// cancelled. The end comes only when every holder of the write end has closed it, so a background
// process that inherited it keeps the wait going.
bool CMainFrame::CaptureToolOutput(int fd, const std::wstring& shown)
{
    // The pipe is read on a worker while the window goes on; its lines
    // reach the status pane as status messages.
    const wxString caption = GetTitle();
    const wxString waiting = FormatStringResource(IDS_LAUNCH_WAITING_CAPTION, {shown});
    SetTitle(waiting);
    const guiplatform::ServerWaitResult captured = guiplatform::WaitForWork(
        [this, fd](const guiplatform::ServerWork& work)
        {
            // The lines go to the status pane on the window's thread; the
            // window outlives the wait.
            auto show = [this](std::vector<std::string>& lines)
            {
                if (lines.empty()) return;
                std::vector<std::wstring> texts;
                for (const std::string& line : lines)
                {
                    std::wstring text = AnsiToWide(line.data(), line.size());
                    // Very long lines are cut so that a single one cannot flood the status pane.
                    if (text.size() > kStatusLineChars) text.resize(kStatusLineChars);
                    texts.push_back(std::move(text));
                }
                lines.clear();
                // The texts are captured by value, because the worker goes on to fill new lines
                // before the window thread gets to these.
                CallAfter(
                    [this, texts]
                    {
                        for (const std::wstring& text : texts)
                            AddStatusMessage(text, 0, false);
                    });
            };
            auto capture = std::make_unique<CQxToolCapture>();
            std::vector<std::string> lines;
            while (!work.Cancelled())
            {
                pollfd p{fd, POLLIN, 0};
                // The short timeout brings the loop back to the cancel test even when the tool
                // prints nothing.
                const int ready = poll(&p, 1, kCaptureWaitMs);
                if (ready < 0 && errno == EINTR) continue;
                if (ready == 0) continue;
                const ssize_t got =
                    ready > 0 ? read(fd, capture->WriteArea(), capture->Room()) : -1;
                if (got < 0 && errno == EINTR) continue;
                // Zero is the end of the pipe. A failed poll arrives here as -1 and ends the loop
                // in the same way.
                if (got <= 0) break;
                capture->Commit(size_t(got), lines);
                show(lines);
            }
            if (work.Cancelled()) return false;
            // Called only after the loop ended by itself; a cancelled capture returns before this
            // and shows nothing more.
            capture->Finish(lines);
            show(lines);
            return true;
        },
        this, waiting);
    platform::CloseDescriptor(fd);
    SetTitle(caption);
    if (captured.Cancelled() && !Quitting())
        AddStatusMessage(LoadStringResource(IDS_COMMAND_CANCELLED).ToStdWstring(), kStatusWarning,
                         false);
    return captured.Done() && captured.value;
}

void CMainFrame::RefreshAfterTool()
{
    // The lists of the branches, clients, users, labels and jobs panes,
    // then the depot pane.
    for (int right : {2, 4, 3, 1, 5})
        if (auto* view = dynamic_cast<CQxPaneView*>(m_pRightPanes[size_t(right)]))
            if (CQxPaneContent* content = view->GetPaneContent()) content->RefreshAfterTool();
    if (auto* view = dynamic_cast<CQxPaneView*>(m_pDepotView))
        if (CQxPaneContent* content = view->GetPaneContent()) content->RefreshAfterTool();
}

// ---------------------------------------------------------------------------
// Export and import

void CMainFrame::OnExportTools()
{
    CQxSettings& s = m_Shared.settings;
    wxString path;
    if (m_UserMenuHooks.file)
        path = m_UserMenuHooks.file(true, LoadStringResource(IDS_TOOLS_EXPORT_TITLE),
                                    LoadStringResource(IDS_TOOLS_EXPORT_NAME));
    else
    {
        wxFileDialog dialog(
            this, LoadStringResource(IDS_TOOLS_EXPORT_TITLE), wxString(s.m_TempFiles.Get()),
            LoadStringResource(IDS_TOOLS_EXPORT_NAME), LoadStringResource(IDS_TOOLS_EXPORT_FILTER),
            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() == wxID_OK) path = dialog.GetPath();
    }
    // An empty path stands for a cancelled dialog or hook.
    if (path.empty()) return;

    std::wstring text = CQxToolsFile::HeadLine(s.GetUser()) +
                        FormatStringResource(IDS_TOOLS_FILE_NOTE, {s.GetUser()}).ToStdWstring() +
                        L"\r\n";
    // Writing stops at the first unnamed slot, so entries behind a gap are not exported.
    for (int i = 0; i < CQxSettings::kToolSlots && !s.GetToolMenuName(i).empty(); ++i)
    {
        const CQxToolsFile::Entry e = ReadToolEntry(s, i);
        // An entry the format cannot hold is named in the status pane, and the export goes on with
        // the next.
        if (!CQxToolsFile::CanWrite(e))
        {
            AddStatusMessage(
                FormatStringResource(IDS_TOOLS_EXPORT_SKIPPED, {e.name, e.name}).ToStdWstring(), 2,
                false);
            continue;
        }
        text += CQxToolsFile::EntryLine(e);
    }
    const std::string bytes = CQxToolsFile::EncodeUtf16(text);
    // Binary mode keeps the encoded bytes and their line ends exactly as they are.
    std::ofstream out(path.utf8_string(), std::ios::binary | std::ios::trunc);
    // The flush forces buffered data out now, so a write error shows up here and not after success
    // has been announced.
    if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())) || !(out.flush()))
    {
        ErrorBox(this, FormatStringResource(IDS_TOOLS_EXPORT_CREATE_FAILED,
                                            {path, std::to_wstring(errno)}));
        return;
    }
    out.close();
    AddStatusMessage(FormatStringResource(IDS_TOOLS_EXPORTED, {path}).ToStdWstring(), 1, false);
}

void CMainFrame::OnImportTools()
{
    wxString path;
    if (m_UserMenuHooks.file)
        path = m_UserMenuHooks.file(false, LoadStringResource(IDS_TOOLS_IMPORT_TITLE), "tools.txt");
    else
    {
        wxFileDialog dialog(this, LoadStringResource(IDS_TOOLS_IMPORT_TITLE),
                            wxString(m_Shared.settings.m_TempFiles.Get()), "tools.txt",
                            LoadStringResource(IDS_TOOLS_IMPORT_FILTER),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK) path = dialog.GetPath();
    }
    if (path.empty()) return;
    wxString error;
    ImportToolsFile(path, error);
    // An error does not mean that nothing was imported: entries read before it are already stored.
    if (!error.empty()) ErrorBox(this, error);
}

void CMainFrame::ImportToolsFile(const wxString& path, wxString& error)
{
    CQxSettings& s = m_Shared.settings;
    // Close-on-exec keeps the descriptor out of tools started meanwhile.
    const int fd = open(path.utf8_string().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = FormatStringResource(IDS_TOOLS_IMPORT_OPEN_FAILED, {path, std::to_wstring(errno)});
        return;
    }
    int last = -1;
    // Finds the highest named slot, past any gaps. With names in 0, 1 and 4, last is 4, the first
    // imported entry goes to slot 5, and slots 2 and 3 stay as they are.
    for (int i = 0; i < CQxSettings::kToolSlots; ++i)
        if (!s.GetToolMenuName(i).empty()) last = i;

    std::string bytes;
    char chunk[65536];
    ssize_t got;
    // An interrupted read is repeated. The loop ends with got at 0 for the end of the file or
    // below 0 for an error, which is tested once the descriptor is closed.
    while ((got = read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) bytes.append(chunk, size_t(got));
    close(fd);
    if (got < 0)
    {
        error = FormatStringResource(IDS_TOOLS_IMPORT_READ_FAILED, {path});
        return;
    }
    std::vector<CQxToolsFile::Entry> entries;
    // The limit is the number of slots behind last, and it keeps ++last below from running past
    // the final slot.
    const CQxToolsFile::ParseResult result = CQxToolsFile::Parse(
        CQxToolsFile::Decode(bytes), CQxSettings::kToolSlots - 1 - last, entries);
    // Entries read before an error stay imported.
    for (const CQxToolsFile::Entry& e : entries)
        WriteToolEntry(s, ++last, e);
    if (result.status == CQxToolsFile::kFull)
        error = FormatStringResource(IDS_TOOLS_IMPORT_FULL, {result.detail});
    else if (result.status == CQxToolsFile::kMalformed)
        error = FormatStringResource(IDS_TOOLS_IMPORT_MALFORMED, {result.detail});
    // Runs after errors too, since a partly read file may have added entries.
    RebuildToolsMenu();
    if (!entries.empty())
        AddStatusMessage(
            FormatStringResource(IDS_TOOLS_IMPORTED, {std::to_wstring(entries.size()), path})
                .ToStdWstring(),
            1, false);
}

// The tools editor; the menu follows what is stored, after OK or Cancel.
void CMainFrame::EditTools()
{
    // The editor receives the same placeholder search that OnUpdateToolCommand uses, so both
    // recognise the same placeholders.
    CToolsDlg dialog(this, &CQxToolLine::FindToolArgMacro);
    dialog.DoModal();
    RebuildToolsMenu();
}
