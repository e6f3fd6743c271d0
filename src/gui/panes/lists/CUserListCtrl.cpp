/*
 * Shows the server's users in a sortable list and runs the commands on them: switching, making a
 * default, passwords, deleting and editing the current user's form. RefreshList sends a command
 * whose reply comes back over the message bus and fills the rows; each row owns its CQxUser.
 * Editing goes from EditUser through OnEditSpecDone to OnSpecEditDone, with m_EditUser holding the
 * user in between. Creating a user takes the same path after switching the connection to the new
 * name, and m_PreviousUser says where to switch back. Drops from the depot pane add its selection
 * to the reviews.
 */
#include "CUserListCtrl.h"

#include "CCmd_Delete.h"
#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_Users.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxMenu.h"
#include "CQxOleDropTarget.h"
#include "CQxPaneView.h"
#include "CQxUser.h"
#include "CQxViewImageList.h"
#include "CSetPwdDlg.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "QxAppServices.h"
#include "QxListDates.h"
#include "QxListPaneServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxServerWait.h"
#include "QxUserForm.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/dnd.h>
#include <wx/settings.h>

#include <algorithm>
#include <cwctype>

using namespace guiplatform;
using guiplatform::CommandIds::FromWx;
using guiplatform::CommandIds::ToWx;

using qxlistpane::App;
using qxlistpane::Host;
using qxlistpane::ServerBusy;
using qxlistpane::StatusBar;

namespace
{
constexpr int kUsersPane = 3;
constexpr int kDropUsers = 6;
// Menu texts show at most this much of a name.
constexpr int kMenuNameChars = 50;
// "ShowEntireDepot" above this: the depot pane shows local files.
constexpr int kDepotShowsDepot = 1;
constexpr int kCurrentUser = 0, kDefaultUser = 1;

// A multi-step depot operation runs.
bool PaneOperation()
{
    IQxPaneHost* h = Host();
    return h && h->IsPaneOperation();
}

bool DepotShowsLocalFiles()
{
    CQxAppState* app = App();
    return app && app->m_Settings.m_ShowEntireDepot.load() > kDepotShowsDepot;
}

void UpdateCaption()
{
    if (IQxPaneHost* h = Host()) h->UpdateCaption(true);
}

std::wstring CurrentUser()
{
    CQxAppState* app = App();
    return app ? app->m_Settings.GetUser(false) : std::wstring();
}

std::wstring DefaultUser()
{
    CQxAppState* app = App();
    return app ? app->m_Settings.GetUser(true) : std::wstring();
}

wxString Shortened(const wxString& name)
{
    return name.Left(kMenuNameChars);
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towupper(wint_t(c)));
    return text;
}

// The commands the list handles itself.
constexpr uint32_t kCommands[] = {
    ID_PANE_REFRESH,      ID_DESCRIBE_USER,       ID_USER_DELETE,
    ID_USER_SWITCH,       ID_USER_MAKE_DEFAULT,   ID_USER_SET_PASSWORD,
    ID_USER_SHOW_CURRENT, ID_DEPOT_FORWARD_USERS, ID_USER_NEW};
} // namespace

CUserListCtrl::CUserListCtrl()
{
    m_bSortAscending = true;
    m_nSpecType = kSpecUser;
    m_strTypeName = LoadStringResource(IDS_USER_TYPE_NAME);
    m_strCaption = m_strTypeName;
    m_DepotFilesFormat.SetId(LoadStringResource(IDS_DEPOT_PATHS_FORMAT));
    m_UsersFormat.SetId(LoadStringResource(IDS_USER_NAMES_FORMAT));
}

// Each row's data is a CQxUser this list owns. m_EditUser is separate: it has not been given to a
// row yet, so it needs its own delete.
CUserListCtrl::~CUserListCtrl()
{
    for (int row = 0; row < GetRowCount(); ++row)
        delete GetUser(row);
    delete m_EditUser;
}

bool CUserListCtrl::Create(wxWindow* parent, wxWindowID id)
{
    if (!CQxListCtrl::Create(parent, id)) return false;
    // Name, email, full name, access date: the titles below, the cells in AddUserRow and
    // UpdateUserRow and the cases in CompareItems all follow this order and must change together.
    int widths[kColumns] = {90, 150, 150, 90};
    RestoreColumnLayout(widths, kColumns, kLayoutName);
    std::vector<wxString> names;
    for (uint32_t text : {IDS_USER_COLUMN_NAME, IDS_USER_COLUMN_EMAIL, IDS_USER_COLUMN_FULL_NAME,
                          IDS_USER_COLUMN_ACCESS})
        names.push_back(LoadStringResource(text));
    InsertColumns(names, widths);
    Bind(wxEVT_QX_MESSAGE, &CUserListCtrl::OnBusMessage, this);
    // A command added to kCommands also needs a case in OnCommand and one in GetCommandState;
    // without them its events are skipped.
    for (uint32_t command : kCommands)
    {
        Bind(wxEVT_MENU, &CUserListCtrl::OnCommand, this, ToWx(command));
        Bind(wxEVT_UPDATE_UI, &CUserListCtrl::OnUpdateCommand, this, ToWx(command));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Loading

void CUserListCtrl::RefreshList()
{
    // Read before Clear removes the rows, so that OnUsersDone can select the same user again.
    m_strItemName = GetSelectedItemText();
    // The program's view images may come after the list was made.
    if (!GetImageList(wxIMAGE_LIST_SMALL))
        if (CQxViewImageList* images = GetViewImageList()) SetImageList(images, wxIMAGE_LIST_SMALL);
    auto command = std::make_unique<CCmd_Users>();
    command->Init(GetBusTarget(), true, false, 0);
    // A command that does not start is freed here and the old rows stay; the list is emptied only
    // once a reply is on its way.
    if (!command->Run()) return;
    command.release(); // the reply brings it back
    StatusBar(LoadStringResource(IDS_USER_LISTING));
    if (IQxPaneHost* h = Host()) h->NotePaneRefreshed(kUsersPane);
    Clear();
    MarkUpdating();
}

// The rows were already cleared when the command was sent, so a failed or missing reply leaves the
// list empty and marked as not updated.
void CUserListCtrl::OnUsersDone(std::unique_ptr<CCmd_Users> command)
{
    const bool ok = command && !command->GetError();
    if (!ok)
        MarkNotUpdated();
    else
    {
        auto& users = command->GetList();
        const int count = int(users.size());
        Freeze();
        for (auto& user : users)
            AddUserRow(user.release());
        Thaw();
        AddToStatus(
            FormatStringResource(IDS_USER_COUNT, {wxString::Format("%d", count)}).ToStdWstring(),
            kStatusCompleted);
        ReSort();
        if (count > 0 && GetRowCount() > 0)
        {
            // Goes back to the remembered user, or to the current one if none was remembered. A
            // remembered "ann" missing from the reply gives a negative row, so row 0 is selected
            // instead.
            const bool none = m_strItemName.empty();
            int row = FindInList(none ? wxString(CurrentUser()) : m_strItemName);
            if (row < 0) row = 0;
            SelectRow(row, true);
            if (none) m_strItemName = CurrentUser();
        }
        MarkUpdated();
    }
    ContinueBrowse(ok);
    StatusBar(wxString());
}

int CUserListCtrl::RowImage(const std::wstring& name) const
{
    return GetUserImageIndex(name == CurrentUser(), name == DefaultUser());
}

// Takes over the user: its pointer becomes the row's data. m_ListAll must get the texts first,
// because AddRow then takes them by move. The two marks note which rows carry the user icons, for
// OnUserChanged to find later.
void CUserListCtrl::AddUserRow(CQxUser* user)
{
    std::vector<std::wstring> texts = {TabsToBlanks(user->m_UserName), TabsToBlanks(user->m_Email),
                                       TabsToBlanks(user->m_FullName),
                                       TabsToBlanks(user->m_AccessDate)};
    m_ListAll.Add(texts);
    const std::wstring name = user->m_UserName;
    AddRow(std::move(texts), reinterpret_cast<uintptr_t>(user), RowImage(name));
    if (name == DefaultUser()) m_DefaultMark = name;
    if (name == CurrentUser()) m_CurrentMark = name;
}

// Frees the row's old user, so anything needed from it must be read before the call, and the new
// one must be a different object.
void CUserListCtrl::UpdateUserRow(long row, CQxUser* user)
{
    delete GetUser(row);
    SetRowData(row, reinterpret_cast<uintptr_t>(user));
    SetRowText(row, 0, TabsToBlanks(user->m_UserName));
    SetRowText(row, 1, TabsToBlanks(user->m_Email));
    SetRowText(row, 2, TabsToBlanks(user->m_FullName));
    SetRowText(row, 3, TabsToBlanks(user->m_AccessDate));
}

void CUserListCtrl::OnRowDeleted(uintptr_t data)
{
    delete reinterpret_cast<CQxUser*>(data);
}

void CUserListCtrl::Clear()
{
    Freeze();
    DeleteAllRows();
    Thaw();
    CQxListCtrl::Clear();
}

// Compares without regard to case; names differing only in case count as equal. "alice" and "Bob"
// compare as ALICE and BOB, so alice comes first when ascending, although a plain compare puts B
// before a. Descending order negates the result.
int CUserListCtrl::CompareItems(uintptr_t data1, uintptr_t data2, int column)
{
    const auto* a = reinterpret_cast<const CQxUser*>(data1);
    const auto* b = reinterpret_cast<const CQxUser*>(data2);
    if (!a || !b) return 0;
    std::wstring first, second;
    switch (column)
    {
    case 0:
        first = a->m_UserName, second = b->m_UserName;
        break;
    case 1:
        first = a->m_Email, second = b->m_Email;
        break;
    case 2:
        first = a->m_FullName, second = b->m_FullName;
        break;
    case 3:
        first = a->m_AccessDate, second = b->m_AccessDate;
        // Dates as shown need not sort as text, so both are turned into sort keys first.
        QxListDates::MakeDateSortKeys(first, second);
        break;
    default:
        return 0;
    }
    const int r = Upper(first).compare(Upper(second));
    return m_bSortAscending ? r : -r;
}

// ---------------------------------------------------------------------------
// Bus messages

void CUserListCtrl::OnBusMessage(QxMessageEvent& event)
{
    // The two reply messages hand over their command, which is then owned here. WM_SPEC_EDIT_DONE
    // passes a bare pointer that is not freed here, and OnSpecEditDone must check it before use.
    // Unknown messages are skipped for other handlers.
    switch (event.GetMessage())
    {
    case WM_USERS_DONE:
        OnUsersDone(event.TakePayload<CCmd_Users>());
        event.SetResult(0);
        break;
    case WM_EDITSPEC_DONE:
        OnEditSpecDone(event.TakePayload<CCmd_EditSpec>());
        event.SetResult(0);
        break;
    case WM_SPEC_EDIT_DONE:
        OnSpecEditDone(reinterpret_cast<CCmd_EditSpec*>(event.GetWParam()), int(event.GetLParam()));
        event.SetResult(0);
        break;
    case WM_UPDATE_CMD_UI:
        // A command the depot pane forwards here asks this list's rule.
        if (auto* update = reinterpret_cast<wxUpdateUIEvent*>(event.GetLParam()))
            GetCommandState(FromWx(update->GetId()), *update);
        event.SetResult(0);
        break;
    default:
        event.Skip();
        break;
    }
}

// ---------------------------------------------------------------------------
// Commands and their rules

void CUserListCtrl::OnCommand(wxCommandEvent& event)
{
    switch (FromWx(event.GetId()))
    {
    case ID_PANE_REFRESH:
        RefreshList();
        break;
    case ID_DESCRIBE_USER:
        DescribeItem();
        break;
    case ID_USER_DELETE:
        DeleteItem(GetDeleteType());
        break;
    case ID_USER_SWITCH:
        OnSwitchUser();
        break;
    case ID_USER_MAKE_DEFAULT:
        OnMakeDefault();
        break;
    case ID_USER_SET_PASSWORD:
        OnSetPassword();
        break;
    case ID_USER_SHOW_CURRENT:
        ShowCurrentUser();
        break;
    case ID_DEPOT_FORWARD_USERS:
        OnAddReviews();
        break;
    case ID_USER_NEW:
        OnNewUser();
        break;
    default:
        event.Skip();
        break;
    }
}

void CUserListCtrl::OnUpdateCommand(wxUpdateUIEvent& event)
{
    if (!GetCommandState(FromWx(event.GetId()), event)) event.Skip();
}

// Sets the text and state of one command and returns false for an id it does not know. Menu
// updates, requests forwarded by the depot pane and the context menu all come through here, so a
// rule is written once.
bool CUserListCtrl::GetCommandState(uint32_t id, wxUpdateUIEvent& e)
{
    const bool free = !ServerBusy() && !PaneOperation();
    const wxString selected = GetSelectedItemText();
    const bool isCurrent = !selected.empty() && selected.ToStdWstring() == CurrentUser();
    auto selection = [&](uint32_t format)
    {
        wxString text;
        const bool on = SetMenuTextForSelection(&text, format);
        e.SetText(text);
        return on;
    };
    switch (id)
    {
    case ID_PANE_REFRESH:
        e.Enable(free);
        return true;
    case ID_DESCRIBE_USER:
        // The selection call stands first because && stops at the first false: the text must be
        // set even while the server is busy.
        e.Enable(selection(IDS_USER_MENU_DESCRIBE) && free);
        return true;
    case ID_USER_DELETE:
        e.Enable(selection(IDS_USER_MENU_DELETE) && isCurrent && free);
        return true;
    case ID_USER_SWITCH:
        e.SetText(FormatStringResource(IDS_USER_MENU_SWITCH, {Shortened(selected)}));
        e.Enable(free && !selected.empty() && !isCurrent);
        return true;
    case ID_USER_MAKE_DEFAULT:
        e.SetText(LoadStringResource(IDS_USER_MENU_MAKE_DEFAULT) + Shortened(selected));
        e.Enable(free && isCurrent && selected.ToStdWstring() != DefaultUser());
        return true;
    case ID_USER_SET_PASSWORD:
        return UpdateSetPasswordUI(e, CurrentUser());
    case ID_USER_NEW:
        e.SetText(LoadStringResource(IDS_USER_MENU_NEW));
        e.Enable(free && !m_bEditWindowOpen);
        return true;
    case ID_USER_SHOW_CURRENT:
        e.SetText(
            FormatStringResource(IDS_SHOW_CURRENT_ITEM, {Shortened(wxString(CurrentUser()))}) +
            "...");
        e.Enable(free && !CurrentUser().empty() && !m_bEditWindowOpen);
        return true;
    case ID_DEPOT_FORWARD_USERS:
        e.SetText(FormatStringResource(IDS_DEPOTCMD_FORWARD_USERS, {wxString(CurrentUser())}));
        // A running depot operation does not disable this one, but local files in the depot pane
        // do.
        e.Enable(!ServerBusy() && !m_bEditWindowOpen && !DepotShowsLocalFiles());
        return true;
    default:
        return false;
    }
}

bool CUserListCtrl::CanSetPassword(const std::wstring& user) const
{
    return !ServerBusy() && QxServerLevel() >= kLevelPasswordInForm && !user.empty() &&
           !PaneOperation();
}

bool CUserListCtrl::UpdateSetPasswordUI(wxUpdateUIEvent& e, const std::wstring& user)
{
    e.SetText(FormatStringResource(IDS_USER_MENU_SET_PASSWORD, {Shortened(wxString(user))}));
    e.Enable(CanSetPassword(user));
    return true;
}

// Builds the menu anew from the template: items that make no sense for the row are left out, the
// others get text and state from GetCommandState.
void CUserListCtrl::ShowContextMenu(wxWindow*, wxPoint point)
{
    int row = -1;
    GetContextMenuTarget(&row, &point);
    if (IQxPaneHost* h = Host()) h->HostWindow().Raise();
    std::unique_ptr<wxMenuBar> bar(LoadMenuBarResource(IDR_USER_CONTEXT_MENU));
    if (!bar || bar->GetMenuCount() == 0) return;
    // Remove detaches the menu from the bar and leaves it to the caller to free.
    std::unique_ptr<wxMenu> source(bar->Remove(0));
    const bool current = row >= 0 && GetRowText(row, 0) == CurrentUser();
    std::vector<uint32_t> removed;
    // Off any row there is no user to act on; on the current user's row only switching is
    // pointless; on another row the commands reserved for the current user go.
    if (row < 0)
        removed = {ID_USER_SHOW_CURRENT, ID_DESCRIBE_USER,     ID_USER_DELETE,
                   ID_USER_SWITCH,       ID_USER_SET_PASSWORD, ID_USER_MAKE_DEFAULT};
    else if (current)
        removed = {ID_USER_SWITCH};
    else
        removed = {ID_USER_SHOW_CURRENT, ID_USER_DELETE, ID_USER_SET_PASSWORD,
                   ID_USER_MAKE_DEFAULT};
    CQxMenu menu;
    int position = 0;
    for (wxMenuItem* item : source->GetMenuItems())
    {
        // Counts template items, removed ones included, so that the position does not depend on
        // what was left out.
        const int at = position++;
        if (item->IsSeparator())
        {
            // The separator after the first item goes with the row's items.
            if (!(row < 0 && at == 1)) menu.AppendSeparator();
            continue;
        }
        const uint32_t id = FromWx(item->GetId());
        if (std::find(removed.begin(), removed.end(), id) != removed.end()) continue;
        wxUpdateUIEvent state(item->GetId());
        state.SetText(item->GetItemLabel());
        if (!GetCommandState(id, state))
        {
            // The rest (new user) is the frame's: asked there.
            if (IQxPaneHost* h = Host())
                h->HostWindow().GetEventHandler()->ProcessEventLocally(state);
        }
        menu.Append(item->GetId(),
                    state.GetText().empty() ? item->GetItemLabel() : state.GetText());
        // A rule that sets no state leaves the item enabled.
        menu.Enable(item->GetId(), !state.GetSetEnabled() || state.GetEnabled());
    }
    if (IQxPaneHost* h = Host()) h->AppendToolsToContextMenu(&menu);
    PopUpListMenu(menu, point);
}

bool CUserListCtrl::OkToDelete()
{
    if (GetSelectedItemText().ToStdWstring() == CurrentUser()) return true;
    ShowAppMessageBox(this, LoadStringResource(IDS_USER_DELETE_ONLY_CURRENT), MB_ICONINFORMATION);
    return false;
}

// ---------------------------------------------------------------------------
// Switching

void CUserListCtrl::SaveExpandPath()
{
    CQxAppState* app = App();
    IQxPaneHost* h = Host();
    // Every caller does this before SetUser, while the settings still hold the old user.
    if (app && h && app->m_Settings.m_ExpandFlag.load() == 1)
        app->m_Settings.SaveConnectionExpandPath(h->GetPaneOperations().GetSelectedDepotPath());
}

// Switches to the user named in m_strItemName, which callers set first. False also means it was
// the current user already; after a refused switch m_strItemName is back on the current user.
bool CUserListCtrl::SwitchUser()
{
    CQxAppState* app = App();
    if (!app || m_strItemName.ToStdWstring() == CurrentUser()) return false;
    SaveExpandPath();
    if (!app->m_Settings.SetUser(m_strItemName.ToStdWstring(), true, false, false))
    {
        ShowAppMessageBox(this, LoadStringResource(IDS_LIST_USER_SWITCH_FAILED), MB_ICONWARNING);
        m_strItemName = CurrentUser();
        return false;
    }
    UpdateCaption();
    return true;
}

void CUserListCtrl::OnSwitchUser()
{
    m_strItemName = GetSelectedItemText();
    if (m_strItemName.empty()) return;
    if (SwitchUser())
        if (IQxPaneHost* h = Host()) h->ShowPreferences(false, false, 0, 0);
}

void CUserListCtrl::OnMakeDefault()
{
    CQxAppState* app = App();
    const wxString selected = GetSelectedItemText();
    if (!app || selected.empty() || selected.ToStdWstring() != CurrentUser()) return;
    SaveExpandPath();
    if (app->m_Settings.SetUser(selected.ToStdWstring(), false, true, true))
        AddToStatus(FormatStringResource(IDS_USER_MADE_DEFAULT, {selected}).ToStdWstring(),
                    kStatusInfo);
    else
    {
        ShowAppMessageBox(this, LoadStringResource(IDS_LIST_USER_SWITCH_FAILED), MB_ICONWARNING);
        m_strItemName = selected;
    }
}

// Moves the icon for one of the two marks. With current mark "ann", new current "bob" and default
// "ann", ann's row becomes default only and bob's becomes current only; the other rows are left
// alone.
void CUserListCtrl::OnUserChanged(int which)
{
    // With load state 0 the rows are left alone; AddUserRow sets the marks when a listing arrives.
    // The three panes are told in either case.
    if (m_nLoadState != 0)
    {
        std::wstring& mark = which == kDefaultUser ? m_DefaultMark : m_CurrentMark;
        const std::wstring now = which == kDefaultUser ? DefaultUser() : CurrentUser();
        const std::wstring def = DefaultUser();
        const std::wstring current = CurrentUser();
        // Each row shows both marks as they stand now.
        for (const std::wstring& name : {mark, now})
            if (const int row = FindInList(name); row >= 0)
                SetRowImage(row, GetUserImageIndex(name == current, name == def));
        mark = now;
    }
    MessageBus* bus = MessageBus::Current();
    if (!bus) return;
    for (wxWindow* pane : {m_hClientWnd, m_hBranchWnd, m_hLabelWnd})
        if (pane) bus->Post(WindowTarget::Attach(pane, *bus), WM_USER_CHANGED, 0, 0);
}

// ---------------------------------------------------------------------------
// The current user's form

void CUserListCtrl::ShowCurrentUser()
{
    m_strItemName = CurrentUser();
    if (const int row = FindInList(m_strItemName); row >= 0) SelectRow(row, true);
    m_PreviousUser = m_strItemName;
    EditUser(m_strItemName);
}

void CUserListCtrl::EditSpec(wxString* name)
{
    if (name && name->ToStdWstring() == CurrentUser()) ShowCurrentUser();
}

// Starts fetching the form; OnEditSpecDone gets the reply. For a new user the connection has
// already been switched, so a fetch that does not start must switch it back as well as free
// m_EditUser.
void CUserListCtrl::EditUser(const wxString& name, bool newUser)
{
    if (m_Forms.WarnIfOpen(IDS_USER_FORM_TYPE)) return;
    m_NewUserFlag = newUser;
    delete m_EditUser;
    m_EditUser = new CQxUser;
    if (!m_Forms.Fetch(
            [&](CCmd_EditSpec& command)
            { return command.Run(CCmd_Describe::kUser, name.ToStdWstring(), m_EditUser); },
            IDS_USER_FETCHING_FORM))
    {
        delete m_EditUser;
        m_EditUser = nullptr;
        if (newUser) SwitchBack();
    }
}

void CUserListCtrl::OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command)
{
    if (!command) return;
    command->m_NewName = false;
    command->m_UserFlag = m_NewUserFlag;
    if (CQxPaneView* view = GetPaneView()) command->m_NameListView = intptr_t(view);
    // Additions gathered by OnAddReviews go into the form text before it is shown and are cleared,
    // so the next form does not get them again.
    if (!m_ReviewAdditions.empty())
    {
        command->SetFormText(QxUserForm::AddReviews(command->GetFormText(), m_ReviewAdditions));
        m_ReviewAdditions.clear();
    }
    // Kept from before the edit; OnSpecEditDone compares it to see whether the depot view must be
    // updated.
    m_OldJobView = QxUserForm::FieldValue(command->GetFormText(), L"JobView");
    // The callback runs when the form could not be opened and undoes what EditUser and OnNewUser
    // set up.
    m_Forms.Open(
        command,
        [this](CCmd_EditSpec& failed)
        {
            delete m_EditUser;
            m_EditUser = nullptr;
            if (m_NewUserFlag)
            {
                // Only a user this flow brought to the server may go, and only
                // when the user says so.
                const wxString name = failed.GetObjectName();
                bool deleted = false;
                if (!m_NewUserExisted &&
                    ShowAppMessageBox(this, FormatStringResource(IDS_USER_DELETE_UNOPENED, {name}),
                                      MB_YESNO | MB_ICONQUESTION) == IDYES)
                {
                    // Deletes before SwitchBack, while the connection is still the new user's, and
                    // waits under the server key of the command whose form did not open.
                    CCmd_Delete remove;
                    deleted =
                        RunAndWait(
                            remove,
                            [&] { return remove.Run(CCmd_Delete::kUser, name.ToStdWstring()); },
                            failed.GetServerKey(), this)
                            .Succeeded(remove);
                }
                if (!deleted)
                    if (IQxPaneHost* h = Host())
                    {
                        // Queued rather than run at once, so the refresh comes after this callback
                        // and SwitchBack are through.
                        wxCommandEvent refresh(wxEVT_MENU, ToWx(ID_VIEW_REFRESH_ACTIVE_PANE));
                        h->HostWindow().GetEventHandler()->AddPendingEvent(refresh);
                    }
                SwitchBack();
                m_NewUserFlag = false;
            }
        });
}

void CUserListCtrl::OnSpecEditDone(CCmd_EditSpec* command, int result)
{
    // The pointer comes from a message, so it is used only if it is the form still open.
    if (!m_Forms.IsOpen(command)) return;
    if (CQxListFormFlow::StoredNothing(result))
    {
        delete m_EditUser;
        m_EditUser = nullptr;
    }
    else if (CQxUser* user = m_EditUser)
    {
        // From here the user belongs to this function until it goes to a row or is deleted below.
        m_EditUser = nullptr;
        // The row follows the stored form.
        const std::wstring& form = command->GetSpecText();
        std::wstring name = QxUserForm::FieldValue(form, L"User");
        if (name.empty()) name = command->GetObjectName();
        const long row = FindInList(name);
        CQxUser* old = row >= 0 ? GetUser(row) : nullptr;
        // The access date is not taken from the form: it comes from the old row, or stays empty
        // for a new one. The old user must be read before UpdateUserRow frees it.
        user->Set(name, QxUserForm::FieldValue(form, L"Email"),
                  QxUserForm::FieldValue(form, L"FullName"),
                  old ? old->m_AccessDate : std::wstring());
        // Without a row, the user is added only in load state 2; in other states it is deleted.
        if (row >= 0)
            UpdateUserRow(row, user);
        else if (m_nLoadState == 2)
        {
            AddUserRow(user);
            ReSort();
        }
        else
            delete user;
        // The new user is on the server: the connection goes back.
        if (m_NewUserFlag && name != m_PreviousUser.ToStdWstring()) SwitchBack();
        if (QxUserForm::FieldValue(form, L"JobView") != m_OldJobView)
            if (IQxPaneHost* h = Host()) h->UpdateDepotView(true, 0);
    }
    // Both values are taken before Close and the flag reset, since neither the command nor
    // m_NewUserFlag can be asked afterwards.
    const bool offerDelete = result == CQxListFormFlow::kFormCancel && m_NewUserFlag;
    const wxString formName = command->GetObjectName();
    m_Forms.Close(result);
    m_NewUserFlag = false;
    if (!offerDelete) return;
    m_strItemName = formName;
    if (ShowAppMessageBox(this, FormatStringResource(IDS_USER_DELETE_UNSAVED, {formName}),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
    {
        RefreshList();
        return;
    }
    // The base's delete reply switches back to the previous user.
    auto remove = std::make_unique<CCmd_Delete>();
    remove->Init(GetBusTarget(), true, false, 0);
    remove->SetSwitchToUser(m_PreviousUser.ToStdWstring());
    if (!remove->Run(CCmd_Delete::kUser, formName.ToStdWstring())) return;
    remove.release(); // the reply brings it back
    StatusBar(LoadStringResource(IDS_LIST_DELETING));
}

void CUserListCtrl::OnNewUser()
{
    if (m_bEditWindowOpen)
    {
        WarnEditWindowOpen(IDS_USER_FORM_TYPE);
        return;
    }
    IQxPaneHost* h = Host();
    if (!h) return;
    {
        wxCommandEvent show(wxEVT_MENU, ToWx(ID_VIEW_USERS));
        show.SetEventObject(&h->HostWindow());
        h->HostWindow().ProcessWindowEvent(show);
    }
    // Must be noted before SwitchUser changes it; SwitchBack returns to this name.
    m_PreviousUser = CurrentUser();
    CQxFrameDialogs::NewName prompt;
    prompt.kind = LoadStringResource(IDS_USER_KIND_NAME).ToStdWstring();
    if (FindInList(m_strItemName) >= 0) prompt.name = m_strItemName.ToStdWstring();
    // The count is raised for the dialog and lowered right after it, ahead of the returns below,
    // so that it stays balanced.
    h->AddAppModalCount(1);
    const bool ok = h->GetFrameDialogs().RunNewName(prompt);
    h->AddAppModalCount(-1);
    const std::wstring name = prompt.name;
    if (!ok || name.empty()) return;
    if (FindInList(name) >= 0)
    {
        ShowAppMessageBox(this, FormatStringResource(IDS_USER_EXISTS, {name}), MB_ICONINFORMATION);
        return;
    }
    // With "Ann" listed, typing "ann" passes the exact check above, is found here and needs a yes.
    if (FindInListNoCase(name) >= 0 &&
        ShowAppMessageBox(this, FormatStringResource(IDS_USER_EXISTS_OTHER_CASE, {name}),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Asked before the switch: the connection as the new user may make it.
    m_NewUserExisted = ServerHasUser(name);
    const wxString before = m_strItemName;
    m_strItemName = name;
    // A refused switch leaves m_strItemName on the current user, so the earlier name is put back.
    if (SwitchUser())
        EditUser(name, true);
    else
        m_strItemName = before;
}

// Asks the server rather than the rows, which may be out of date. A failed listing counts as yes,
// so the later offer to delete an unopened user is not made for one that may have been there
// before.
bool CUserListCtrl::ServerHasUser(const wxString& name)
{
    CCmd_Users users;
    if (!RunAndWait(
             users, [&] { return users.Run(); }, 0, this)
             .Succeeded(users))
        return true;
    for (const auto& user : users.GetList())
        if (user && user->m_UserName == name.ToStdWstring()) return true;
    return false;
}

// Does nothing when no previous user was noted; otherwise m_strItemName and the caption follow the
// connection back.
void CUserListCtrl::SwitchBack()
{
    CQxAppState* app = App();
    if (!app || m_PreviousUser.empty()) return;
    SaveExpandPath();
    m_strItemName = m_PreviousUser;
    app->m_Settings.SetUser(m_PreviousUser.ToStdWstring(), true, false, false);
    UpdateCaption();
}

void CUserListCtrl::OnAddReviews()
{
    MessageBus* bus = MessageBus::Current();
    if (ServerBusy() || !bus || !m_hDepotWnd) return;
    m_ReviewAdditions.clear();
    // The depot pane fills m_ReviewAdditions through this pointer, so it must be done when Send
    // returns. OnEditSpecDone later merges the result into the form.
    bus->Send(WindowTarget::Attach(m_hDepotWnd, *bus), WM_GET_DEPOT_SELECTION,
              reinterpret_cast<uintptr_t>(&m_ReviewAdditions), 0);
    if (!m_ReviewAdditions.empty()) ShowCurrentUser();
}

// ---------------------------------------------------------------------------
// The password

void CUserListCtrl::OnSetPassword()
{
    if (QxServerLevel() >= kLevelPasswordInForm && !CurrentUser().empty())
        RunSetPasswordDlg(false, 0);
}

// Runs the box as application modal; with mustChange the caller passes the key of the command that
// is waiting. The result is translated from the wx ids to IDOK or IDCANCEL.
int CUserListCtrl::RunSetPasswordDlg(bool mustChange, int serverKey)
{
    wxWindow* parent = wxGetTopLevelParent(this);
    CSetPwdDlg dialog(parent ? parent : this, mustChange, serverKey);
    IQxPaneHost* h = Host();
    if (h) h->AddAppModalCount(1);
    const int result = dialog.ShowModal();
    if (h) h->AddAppModalCount(-1);
    return result == wxID_OK ? IDOK : IDCANCEL;
}

// ---------------------------------------------------------------------------
// Drag and drop

wxDragResult CUserListCtrl::DragEnter(wxDataObject* data, wxDragResult, wxPoint)
{
    m_DropOk = false;
    if (ServerBusy() || m_bEditWindowOpen || DepotShowsLocalFiles() || !data) return wxDragNone;
    CQxPaneView* view = GetPaneView();
    CQxOleDropTarget* target = view ? view->GetPaneDropTarget() : nullptr;
    // If the pane's drop target already holds this object, the format it matched is used;
    // otherwise the object itself is asked.
    const bool ours = target && target->GetDataObject() == data;
    const bool depotFiles = ours ? target->GetMatchingPair() == m_DepotFilesFormat
                                 : data->IsSupported(m_DepotFilesFormat);
    if (!depotFiles) return wxDragNone;
    m_DropOk = true;
    return wxDragCopy;
}

wxDragResult CUserListCtrl::DragOver(wxDataObject*, wxDragResult, wxPoint)
{
    // This can only take the permission away: once refused, a drag stays refused until it enters
    // again.
    if (ServerBusy() || m_bEditWindowOpen) m_DropOk = false;
    return m_DropOk ? wxDragCopy : wxDragNone;
}

bool CUserListCtrl::Drop(wxDataObject*, wxDragResult, wxPoint point)
{
    MessageBus* bus = MessageBus::Current();
    if (ServerBusy() || m_bEditWindowOpen || !m_DropOk || !bus || !m_hDepotWnd) return false;
    // The depot pane, the drag's source, answers with its follow-up
    // command (add its selection to the reviews).
    const wxPoint screen = ClientToScreen(point);
    // y goes in the upper 16 bits, x in the lower. Screen coordinates can be negative: x -5 and y
    // 300 give 0xFFFB and 0x012C, packed as 0x012CFFFB. Without the cast to 16 bits the sign bits
    // of x would overwrite y.
    const uint32_t packed =
        (uint32_t(uint16_t(int16_t(screen.y))) << 16) | uint32_t(uint16_t(int16_t(screen.x)));
    bus->Send(WindowTarget::Attach(m_hDepotWnd, *bus), WM_DROP_POINT, kDropUsers, intptr_t(packed));
    return true;
}
