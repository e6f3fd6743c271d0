/*
 * Fills the clients pane from an asynchronous server command and keeps its rows, their marks and
 * the commands on them in step with the settings. RefreshList starts the command and empties the
 * list; its reply arrives in OnBusMessage, and OnClientsDone turns it into rows. Each client's
 * texts go into the store m_ListAll even if the filter hides it, while a visible row also owns its
 * CQxClient. The names of the marked rows are remembered, so that OnClientChanged can move the
 * marks, or bring back a hidden client, without a reload.
 */
#include "CClientListCtrl.h"

#include "CClientFilterDlg.h"
#include "CCmd_Clients.h"
#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_Get.h"
#include "CQxAppState.h"
#include "CQxClient.h"
#include "CQxListFilters.h"
#include "CQxMenu.h"
#include "CQxPaneView.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "IQxWindowHost.h"
#include "QxAppServices.h"
#include "QxListDates.h"
#include "QxListPaneServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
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
using qxlistpane::ModelessOpen;
using qxlistpane::ServerBusy;
using qxlistpane::StatusBar;

namespace
{
constexpr int kUsersPane = 3, kClientsPane = 4;
constexpr int kMenuNameChars = 50;
constexpr int kCurrentClient = 0, kDefaultClient = 1;
// The depot pane's views up to this one show depot folders to add.
constexpr int kDepotShowsDepot = 1;
// A store entry that no longer stands for a row.
constexpr const wchar_t* kGoneEntry = L"@@";

// Without application state this is 0, which the callers take as no filter.
int FilterFlags()
{
    CQxAppState* app = App();
    return app ? app->m_Settings.m_ClientFilteredFlags.load() : 0;
}

std::wstring Client(int which)
{
    CQxAppState* app = App();
    return app ? app->m_Settings.GetClient(which == kDefaultClient) : std::wstring();
}

// The two texts in upper case compared, without copies: a load sorts by it
// some n log n times.
int CompareUpper(const std::wstring& a, const std::wstring& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        // Equal characters skip the upper-casing, which leaves the conversion to the places where
        // the texts differ.
        if (a[i] == b[i]) continue;
        const wchar_t x = wchar_t(std::towupper(wint_t(a[i])));
        const wchar_t y = wchar_t(std::towupper(wint_t(b[i])));
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text is the start of the other, the shorter sorts first: "ab" against "ABC" agrees
    // for two characters, then 2 < 3 gives -1.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Finds word only where blanks or the ends of the text surround it. Looking for "locked" in
// "unlocked" hits at position 2, but the character before it is n, so the hit does not count and
// the search goes on from position 3.
bool HasWord(const std::wstring& text, const std::wstring& word)
{
    for (size_t at = text.find(word); at != std::wstring::npos; at = text.find(word, at + 1))
    {
        const bool startOk = at == 0 || std::iswspace(wint_t(text[at - 1]));
        const size_t end = at + word.size();
        const bool endOk = end == text.size() || std::iswspace(wint_t(text[end]));
        if (startOk && endOk) return true;
    }
    return false;
}

// A static inside the function is built on first use, so setting the hook does not depend on the
// order in which globals are initialised. It starts empty and is tested before each call.
std::function<void(const wxString&)>& ProgressHook()
{
    static std::function<void(const wxString&)> hook;
    return hook;
}

// Create binds each of these to both OnCommand and OnUpdateCommand. A new command needs an entry
// here and a case in OnCommand and in GetCommandState.
constexpr uint32_t kCommands[] = {ID_PANE_REFRESH,         ID_DESCRIBE_CLIENT,
                                  ID_CLIENT_DELETE,        ID_CLIENT_SWITCH,
                                  ID_CLIENT_MAKE_DEFAULT,  ID_PANE_FILTER_F,
                                  ID_PANE_FILTER_CLEAR_E,  ID_CLIENT_SHOW_CURRENT,
                                  ID_CLIENT_NEW,           ID_CLIENT_NEW_FROM_TEMPLATE,
                                  ID_CLIENT_SAVE_TEMPLATE, ID_CLIENT_CLEAR_TEMPLATE,
                                  ID_DEPOT_FORWARD_CLIENTS};

// The order is that of the column headings and of kSortFields, and OnClientChanged reads the store
// back by these positions, so the three must change together.
std::vector<std::wstring> Texts(const CQxClient& c)
{
    return {c.m_Name, c.m_Owner, c.m_Host, c.m_UpdateDate, c.m_Root, TabsToBlanks(c.m_Description)};
}
} // namespace

void CClientListCtrl::SetProgressHook(std::function<void(const wxString&)> hook)
{
    ProgressHook() = std::move(hook);
}

CClientListCtrl::CClientListCtrl()
{
    m_bSortAscending = true;
    m_nSortColumn = 0;
    m_nSpecType = kSpecClient;
    m_nImage = kRowImage;
    m_strTypeName = LoadStringResource(IDS_CLIENT_TYPE_NAME);
    m_strCaption = m_strTypeName;
    m_ClientFormat.SetId(LoadStringResource(IDS_CLIENT_NAMES_FORMAT));
}

// The rows still present own their client objects, which are freed here one by one.
CClientListCtrl::~CClientListCtrl()
{
    delete m_pEditClient;
    for (int row = 0; row < GetRowCount(); ++row)
        delete GetClient(row);
}

bool CClientListCtrl::Create(wxWindow* parent, wxWindowID id)
{
    if (!CQxListCtrl::Create(parent, id)) return false;
    // Default widths, one for each column; the saved layout is applied before InsertColumns uses
    // the array.
    int widths[kColumns] = {90, 90, 90, 90, 150, 150};
    RestoreColumnLayout(widths, kColumns, kLayoutName);
    std::vector<wxString> names;
    for (uint32_t text :
         {IDS_CLIENT_COLUMN_NAME, IDS_CLIENT_COLUMN_OWNER, IDS_CLIENT_COLUMN_HOST,
          IDS_CLIENT_COLUMN_DATE, IDS_CLIENT_COLUMN_ROOT, IDS_CLIENT_COLUMN_DESCRIPTION})
        names.push_back(LoadStringResource(text));
    InsertColumns(names, widths);
    UpdateCaption();
    // The reply to a load comes in as a bus message, so without this binding the list would stay
    // empty after RefreshList.
    Bind(wxEVT_QX_MESSAGE, &CClientListCtrl::OnBusMessage, this);
    for (uint32_t command : kCommands)
    {
        Bind(wxEVT_MENU, &CClientListCtrl::OnCommand, this, ToWx(command));
        Bind(wxEVT_UPDATE_UI, &CClientListCtrl::OnUpdateCommand, this, ToWx(command));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Loading

wxString CClientListCtrl::UpdateCaption()
{
    // Builds the filter summary from the parts that are set, joined by commas. With owner ann,
    // host box1 and the description text test it reads: ann, box1, "test". With no flags the
    // caption is the plain type name.
    wxString caption = LoadStringResource(IDS_CLIENT_TYPE_NAME);
    const int flags = FilterFlags();
    CQxAppState* app = App();
    if (flags != 0 && app)
    {
        CQxSettings& s = app->m_Settings;
        wxString summary;
        if (flags & CQxListFilters::kOwnerIsMe)
            summary = LoadStringResource(IDS_CLIENT_FILTER_MINE);
        else if (flags & CQxListFilters::kOwnerIsNamed)
            summary = wxString(s.m_ClientFilterOwner.Get());
        if (flags & (CQxListFilters::kHostIsThisComputer | CQxListFilters::kHostIsNamed))
        {
            // The comma depends on what is already there, so a host filter alone does not begin
            // with one.
            if (!summary.empty()) summary += ", ";
            summary +=
                wxString(flags & CQxListFilters::kHostIsThisComputer ? s.GetHost()
                                                                     : s.m_ClientFilterHost.Get());
        }
        if (flags & CQxListFilters::kDescriptionHas)
        {
            if (!summary.empty()) summary += ", ";
            summary += "\"" + wxString(s.m_ClientFilterDesc.Get()) + "\"";
        }
        caption += FormatStringResource(IDS_JOB_CAPTION_FILTER, {summary});
    }
    m_strCaption = caption;
    if (CQxPaneView* view = GetPaneView()) view->UpdateCaption();
    return caption;
}

void CClientListCtrl::RefreshList()
{
    // The selected name is kept before the rows go, so that OnClientsDone can select it again.
    m_strItemName = GetSelectedItemText();
    UpdateCaption();
    if (!GetImageList(wxIMAGE_LIST_SMALL))
        if (CQxViewImageList* images = GetViewImageList()) SetImageList(images, wxIMAGE_LIST_SMALL);
    auto command = std::make_unique<CCmd_Clients>();
    command->Init(GetBusTarget(), true, false, 0);
    // If the command does not start, the unique_ptr frees it and the old rows stay. Clearing comes
    // further down for that reason: the list is emptied only once a reply can be expected.
    if (!command->Run()) return;
    command.release(); // the reply brings it back
    StatusBar(LoadStringResource(IDS_CLIENT_LISTING));
    if (IQxPaneHost* h = Host()) h->NotePaneRefreshed(kClientsPane);
    Clear();
    MarkUpdating();
}

// Takes over the reply and builds the rows. A missing command or one with an error marks the list
// as not updated and adds nothing; a waiting browse request and the status bar are dealt with in
// either case.
void CClientListCtrl::OnClientsDone(std::unique_ptr<CCmd_Clients> command)
{
    const bool ok = command && !command->GetError();
    if (!ok)
        MarkNotUpdated();
    else
    {
        // Names and filter are read once for the whole load, so all rows are judged by the same
        // settings.
        const std::wstring current = Client(kCurrentClient), def = Client(kDefaultClient);
        CQxAppState* app = App();
        const std::wstring user = app ? app->m_Settings.GetUser(false) : std::wstring();
        const CQxListFilters::ClientFilter filter = ReadFilter(user.c_str(), current, def);
        auto& clients = command->GetList();
        const int count = int(clients.size());
        // Painting is held back while the rows go in, and must be released by the Thaw after the
        // loop.
        Freeze();
        int index = 0;
        for (auto& client : clients)
        {
            // Ownership passes to AddClientRow, which gives the object to a row or deletes it.
            AddClientRow(client.release(), index, current, def, filter);
            // The first client already reports, with the full count: for 450 clients the text at
            // index 0 says 450. Later reports come at each multiple of kProgressStep.
            if (index % kProgressStep == 0)
            {
                const wxString text = FormatStringResource(IDS_CLIENT_ROWS_TO_COME,
                                                           {wxString::Format("%d", count - index)});
                StatusBar(text);
                if (ProgressHook()) ProgressHook()(text);
            }
            ++index;
        }
        Thaw();
        // This is the number the server sent, including clients the filter hides.
        AddToStatus(
            FormatStringResource(IDS_CLIENT_COUNT, {wxString::Format("%d", count)}).ToStdWstring(),
            kStatusCompleted);
        // Sorting moves rows, so it has to come before a row number is looked up and selected.
        ReSort();
        if (count > 0 && GetRowCount() > 0)
        {
            // The earlier selection is preferred, then the current client if there was none; a
            // name that is not in the list, for instance because it is filtered out, falls back to
            // the first row.
            int row = FindInList(m_strItemName.empty() ? wxString(current) : m_strItemName);
            if (row < 0) row = 0;
            SelectRow(row, true);
        }
        MarkUpdated();
    }
    ContinueBrowse(ok);
    StatusBar(wxString());
}

// The user may be null, as OnClientChanged passes it. Without application state the result is a
// default-built filter.
CQxListFilters::ClientFilter CClientListCtrl::ReadFilter(const wchar_t* user,
                                                         const std::wstring& current,
                                                         const std::wstring& defaultClient)
{
    CQxAppState* app = App();
    return app ? CQxListFilters(app->m_Settings)
                     .ReadClientFilter(user, current.c_str(), defaultClient.c_str())
               : CQxListFilters::ClientFilter();
}

// Owns client from here on. The texts go into the store in either case, but only a visible client
// becomes a row; a hidden one is deleted, and its store entry is what OnClientChanged can rebuild
// it from.
void CClientListCtrl::AddClientRow(CQxClient* client, int index, const std::wstring& current,
                                   const std::wstring& defaultClient,
                                   const CQxListFilters::ClientFilter& filter)
{
    const bool hidden = CQxListFilters::IsClientFilteredOut(*client, filter);
    const bool isCurrent = client->m_Name == current, isDefault = client->m_Name == defaultClient;
    // Noted even for a hidden client, so that the next change knows which name carried the mark.
    if (isDefault) m_DefaultRowName = client->m_Name;
    if (isCurrent) m_CurrentRowName = client->m_Name;
    std::vector<std::wstring> texts = Texts(*client);
    // A row added after a load takes a store entry of its own at the end.
    (void)index;
    // The store must get the texts before AddRow, which is given them by move.
    m_ListAll.Add(texts);
    if (hidden)
    {
        delete client;
        return;
    }
    AddRow(std::move(texts), reinterpret_cast<uintptr_t>(client),
           GetClientImageIndex(isCurrent, isDefault));
}

// The row data is the pointer AddClientRow stored, so the client is freed together with its row.
void CClientListCtrl::OnRowDeleted(uintptr_t data)
{
    delete reinterpret_cast<CQxClient*>(data);
}

void CClientListCtrl::Clear()
{
    Freeze();
    DeleteAllRows();
    Thaw();
    CQxListCtrl::Clear();
}

namespace
{
// The row object's text of each column.
const std::wstring CQxClient::*const kSortFields[CClientListCtrl::kColumns] = {
    &CQxClient::m_Name,       &CQxClient::m_Owner, &CQxClient::m_Host,
    &CQxClient::m_UpdateDate, &CQxClient::m_Root,  &CQxClient::m_Description};
} // namespace

// Compares without regard to case and turns the sign for a descending sort. A missing object or an
// unknown column counts as equal.
int CClientListCtrl::CompareItems(uintptr_t data1, uintptr_t data2, int column)
{
    const auto* a = reinterpret_cast<const CQxClient*>(data1);
    const auto* b = reinterpret_cast<const CQxClient*>(data2);
    if (!a || !b || column < 0 || column >= kColumns) return 0;
    const auto& fields = kSortFields;
    int r;
    if (column == 3)
    {
        // Column 3 is the date. MakeDateSortKeys rewrites its arguments in place, so it gets
        // copies and the rows keep their displayed text.
        std::wstring first = a->*fields[column], second = b->*fields[column];
        QxListDates::MakeDateSortKeys(first, second);
        r = CompareUpper(first, second);
    }
    else
        r = CompareUpper(a->*fields[column], b->*fields[column]);
    return m_bSortAscending ? r : -r;
}

// The result points into spare, which belongs to the caller, and is valid until spare changes. The
// sort direction is not applied here. Whatever changes the order in CompareItems must change here
// too.
const std::wstring* CClientListCtrl::SortKey(uintptr_t data, int column, std::wstring& spare)
{
    // CompareItems' order: the text (a date column's key) in upper case.
    const auto* client = reinterpret_cast<const CQxClient*>(data);
    if (!client || column < 0 || column >= kColumns) return nullptr;
    spare = client->*kSortFields[column];
    if (column == 3)
    {
        // MakeDateSortKeys works on a pair, so a single key needs an empty partner.
        std::wstring unused;
        QxListDates::MakeDateSortKeys(spare, unused);
    }
    for (wchar_t& c : spare)
        c = wchar_t(std::towupper(wint_t(c)));
    return &spare;
}

// ---------------------------------------------------------------------------
// Messages and commands

void CClientListCtrl::OnBusMessage(QxMessageEvent& event)
{
    // The replies fetched with TakePayload are taken out of the event and handed to their handler,
    // while WM_SPEC_EDIT_DONE carries a plain pointer and a number in its parameters. Messages not
    // listed are skipped on to other handlers.
    switch (event.GetMessage())
    {
    case WM_CLIENTS_DONE:
        OnClientsDone(event.TakePayload<CCmd_Clients>());
        event.SetResult(0);
        break;
    case WM_USER_CHANGED:
        // The rows depend on the user only when the filter asks for the user's own clients; then
        // they belong to the previous user and are dropped. Otherwise the list stays as it is.
        if (FilterFlags() & CQxListFilters::kOwnerIsMe) Clear();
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
    case WM_SYNC_DONE:
        OnSyncDone(event.TakePayload<CCmd_Get>());
        event.SetResult(0);
        break;
    case WM_DESCRIBE_SPEC_DONE:
        OnDescribeSpecDone(event.TakePayload<CCmd_Describe>());
        event.SetResult(0);
        break;
    default:
        event.Skip();
        break;
    }
}

void CClientListCtrl::OnCommand(wxCommandEvent& event)
{
    switch (FromWx(event.GetId()))
    {
    case ID_PANE_REFRESH:
        RefreshList();
        break;
    case ID_DESCRIBE_CLIENT:
        DescribeItem();
        break;
    case ID_CLIENT_DELETE:
        DeleteItem(GetDeleteType());
        break;
    case ID_CLIENT_SWITCH:
        if (const wxString name = GetSelectedItemText(); !name.empty())
            SwitchToClient(name.ToStdWstring(), false, false);
        break;
    case ID_CLIENT_MAKE_DEFAULT:
        OnMakeDefault();
        break;
    case ID_PANE_FILTER_F:
        OnFilterClients();
        break;
    case ID_PANE_FILTER_CLEAR_E:
        OnClearFilter();
        break;
    case ID_CLIENT_SHOW_CURRENT:
        ShowCurrentClient();
        break;
    case ID_CLIENT_NEW:
        OnNewClient();
        break;
    case ID_CLIENT_NEW_FROM_TEMPLATE:
        OnNewFromTemplate();
        break;
    case ID_CLIENT_SAVE_TEMPLATE:
        OnSaveLocalTemplate();
        break;
    case ID_CLIENT_CLEAR_TEMPLATE:
        OnClearLocalTemplate();
        break;
    case ID_DEPOT_FORWARD_CLIENTS:
        OnAddToClientView();
        break;
    default:
        event.Skip();
        break;
    }
}

void CClientListCtrl::OnUpdateCommand(wxUpdateUIEvent& event)
{
    // An id GetCommandState does not know is skipped, so another handler can set its state.
    if (!GetCommandState(FromWx(event.GetId()), event)) event.Skip();
}

// Sets text and enabling for one command and returns false for an unknown id. The update events
// and ShowContextMenu both use it, so menu bar and context menu agree. It reads the selection,
// which must therefore be right beforehand.
bool CClientListCtrl::GetCommandState(uint32_t id, wxUpdateUIEvent& e)
{
    const bool idle = !ServerBusy();
    // Two levels: idle means no server command is running, free also means no modeless window is
    // open.
    const bool free = idle && !ModelessOpen();
    const wxString selected = GetSelectedItemText();
    const bool isCurrent = !selected.empty() && selected.ToStdWstring() == Client(kCurrentClient);
    // Sets the menu text from the format and the selection, and returns whether the command
    // applies to that selection.
    auto selection = [&](uint32_t format)
    {
        wxString text;
        const bool on = SetMenuTextForSelection(&text, format);
        e.SetText(text);
        return on;
    };
    IQxPaneHost* h = Host();
    switch (id)
    {
    case ID_PANE_REFRESH:
        e.Enable(free);
        return true;
    case ID_DESCRIBE_CLIENT:
        e.Enable(selection(IDS_CLIENT_MENU_DESCRIBE) && !ModelessOpen());
        return true;
    case ID_CLIENT_DELETE:
        // Deleting is offered for the current client alone, the same rule OkToDelete checks.
        e.Enable(selection(IDS_CLIENT_MENU_DELETE) && isCurrent && !ModelessOpen());
        return true;
    case ID_CLIENT_SWITCH:
        // The name is cut to kMenuNameChars, so a name of 80 characters shows its first 50 in the
        // menu.
        e.SetText(FormatStringResource(IDS_USER_MENU_SWITCH, {selected.Left(kMenuNameChars)}));
        e.Enable(free && !selected.empty() && !isCurrent);
        return true;
    case ID_CLIENT_MAKE_DEFAULT:
        e.SetText(
            FormatStringResource(IDS_CLIENT_MENU_MAKE_DEFAULT, {selected.Left(kMenuNameChars)}));
        // Together with the switch command above this makes two steps: a client has to be current
        // before it can become the default.
        e.Enable(free && isCurrent && selected.ToStdWstring() != Client(kDefaultClient));
        return true;
    case ID_PANE_FILTER_F:
        e.SetText(LoadStringResource(IDS_CLIENT_MENU_FILTER));
        // The host, if there is one, gets the wanted state and its answer decides; without a host
        // the wanted state is used directly.
        e.Enable(h ? h->SetMenuItemBitmap(e, idle) : idle);
        return true;
    case ID_PANE_FILTER_CLEAR_E:
    {
        e.SetText(LoadStringResource(IDS_CLIENT_MENU_CLEAR_FILTER));
        const bool on = idle && FilterFlags() != 0;
        e.Enable(h ? h->SetMenuItemBitmap(e, on) : on);
        return true;
    }
    // The forms: one open at a time.
    case ID_CLIENT_SHOW_CURRENT:
        e.SetText(FormatStringResource(IDS_CLIENT_MENU_SHOW_CURRENT,
                                       {wxString(Client(kCurrentClient)).Left(kMenuNameChars)}));
        e.Enable(free && !Client(kCurrentClient).empty() && !m_bEditWindowOpen);
        return true;
    case ID_CLIENT_NEW:
        e.SetText(LoadStringResource(IDS_CLIENT_MENU_NEW));
        e.Enable(free && !m_bEditWindowOpen);
        return true;
    case ID_CLIENT_NEW_FROM_TEMPLATE:
        e.SetText(FormatStringResource(IDS_CLIENT_MENU_NEW_FROM_TEMPLATE,
                                       {selected.Left(kMenuNameChars)}));
        e.Enable(free && !selected.empty() && !m_bEditWindowOpen);
        return true;
    case ID_CLIENT_SAVE_TEMPLATE:
    case ID_CLIENT_CLEAR_TEMPLATE:
    {
        // Offered only while the local template is switched on.
        CQxAppState* app = App();
        const bool on = app && app->m_Settings.m_LocalCliTemplateSw.load() != 0;
        const bool save = id == ID_CLIENT_SAVE_TEMPLATE;
        e.SetText(save ? FormatStringResource(IDS_CLIENT_MENU_SAVE_TEMPLATE,
                                              {selected.Left(kMenuNameChars)})
                       : LoadStringResource(IDS_CLIENT_MENU_CLEAR_TEMPLATE));
        // The test of on comes first and implies app is not null, which the template text after it
        // relies on. Saving needs a selected client and an idle server, clearing just a stored
        // template.
        e.Enable(on && (save ? idle && !selected.empty()
                             : !app->m_Settings.m_LocalCliTemplate.Get().empty()));
        return true;
    }
    case ID_DEPOT_FORWARD_CLIENTS:
    {
        CQxAppState* app = App();
        e.Enable(idle && !m_bEditWindowOpen && !Client(kCurrentClient).empty() && app &&
                 app->m_Settings.m_ShowEntireDepot.load() <= kDepotShowsDepot);
        return true;
    }
    default:
        return false;
    }
}

void CClientListCtrl::ShowContextMenu(wxWindow*, wxPoint point)
{
    // Stays -1 when the menu is not opened on a row; the entries that need a client are then left
    // out.
    int row = -1;
    GetContextMenuTarget(&row, &point);
    if (IQxPaneHost* h = Host()) h->HostWindow().Raise();
    // The row is selected before the menu is built, because GetCommandState takes names and states
    // from the selection.
    if (row >= 0) SelectRow(row, false);
    const bool current = row >= 0 && GetRowText(row, 0) == Client(kCurrentClient);
    CQxMenu menu;
    auto add = [&](uint32_t id)
    {
        // The event is never sent; it only carries text and state out of GetCommandState. A
        // command whose state was not set counts as enabled.
        wxUpdateUIEvent state(ToWx(id));
        GetCommandState(id, state);
        menu.Append(ToWx(id), state.GetText());
        menu.Enable(ToWx(id), !state.GetSetEnabled() || state.GetEnabled());
    };
    if (row >= 0)
    {
        add(ID_DESCRIBE_CLIENT);
        add(ID_CLIENT_DELETE);
        menu.AppendSeparator();
        // The current client can become the default, another one can be switched to, so one of the
        // two entries is enough.
        add(current ? ID_CLIENT_MAKE_DEFAULT : ID_CLIENT_SWITCH);
        menu.AppendSeparator();
    }
    add(ID_CLIENT_SHOW_CURRENT);
    add(ID_CLIENT_NEW);
    if (row >= 0) add(ID_CLIENT_NEW_FROM_TEMPLATE);
    if (App() && App()->m_Settings.m_LocalCliTemplateSw.load() != 0)
    {
        if (row >= 0) add(ID_CLIENT_SAVE_TEMPLATE);
        add(ID_CLIENT_CLEAR_TEMPLATE);
    }
    menu.AppendSeparator();
    add(ID_PANE_FILTER_F);
    add(ID_PANE_FILTER_CLEAR_E);
    menu.AppendSeparator();
    menu.Append(ToWx(ID_VIEW_REFRESH_ACTIVE_PANE), LoadStringResource(IDS_MENU_REFRESH));
    // This command has no case in GetCommandState, so text and state are set directly.
    menu.Enable(ToWx(ID_VIEW_REFRESH_ACTIVE_PANE), !ServerBusy());
    if (IQxPaneHost* h = Host()) h->AppendToolsToContextMenu(&menu);
    PopUpListMenu(menu, point);
}

bool CClientListCtrl::OkToDelete()
{
    if (GetSelectedItemText().ToStdWstring() == Client(kCurrentClient)) return true;
    ShowAppMessageBox(this, LoadStringResource(IDS_CLIENT_DELETE_ONLY_CURRENT), MB_ICONINFORMATION);
    return false;
}

void CClientListCtrl::OnFilterClients()
{
    IQxWindowHost* windows = IQxWindowHost::Get();
    // The users list is passed for Browse; without a window host it is 0.
    CClientFilterDlg dialog(this, windows ? windows->GetPaneTarget(kUsersPane) : 0);
    if (dialog.DoModal() == IDOK) RefreshList();
}

void CClientListCtrl::OnClearFilter()
{
    // Just the flags are reset; the owner, host and description texts stay stored and show again
    // in the filter dialog.
    if (CQxAppState* app = App()) app->m_Settings.SetClientFilteredFlags(0);
    RefreshList();
}

// ---------------------------------------------------------------------------
// Switching

void CClientListCtrl::SaveExpandPath()
{
    // Does nothing unless the expand setting is 1. Both callers run it before SetClient, so the
    // selected depot path is taken while the old client is still set.
    CQxAppState* app = App();
    IQxPaneHost* h = Host();
    if (app && h && app->m_Settings.m_ExpandFlag.load() == 1)
        app->m_Settings.SaveConnectionExpandPath(h->GetPaneOperations().GetSelectedDepotPath());
}

// False means there is no application state or the client is locked by another owner. True means
// the switch was not barred, also when the client was already current or SetClient failed.
bool CClientListCtrl::SwitchToClient(const std::wstring& name, bool force, bool portChanged)
{
    CQxAppState* app = App();
    if (!app) return false;
    // The client's form, asked while the window waits: a locked client
    // belongs to its owner. A describe that fails is no obstacle.
    CCmd_Describe describe;
    if (RunAndWait(describe, [&] { return describe.Run(CCmd_Describe::kClient, name); })
            .Succeeded(describe))
    {
        const std::wstring form = describe.GetDescription();
        const std::wstring options = GetSpecFieldValue(L"Options", form);
        // The whole-word test keeps "unlocked" from passing as "locked". A form with neither word
        // in its options is treated as not locked.
        if (!HasWord(options, L"unlocked") && HasWord(options, L"locked"))
        {
            const std::wstring owner = GetSpecFieldValue(L"Owner", form);
            const std::wstring user = app->m_Settings.GetUser(false);
            // Owner and user are compared exactly, including case.
            if (owner != user)
            {
                const wxString text =
                    FormatStringResource(IDS_CLIENT_LOCKED_BY_OWNER, {name, owner, user});
                AddToStatus(text.ToStdWstring(), kStatusWarning);
                ShowAppMessageBox(this, text, MB_ICONWARNING);
                return false;
            }
        }
    }
    // MakeSelectedCurrent takes the name from this member, and the next load selects it.
    m_strItemName = name;
    if (MakeSelectedCurrent(force))
        if (IQxPaneHost* h = Host()) h->ShowPreferences(false, portChanged, 0, 0);
    return true;
}

// Makes the client named in m_strItemName the current one; true only if the setting was really
// changed. Without force, a client that is already current is left alone.
bool CClientListCtrl::MakeSelectedCurrent(bool force)
{
    CQxAppState* app = App();
    if (!app || (!force && m_strItemName.ToStdWstring() == Client(kCurrentClient))) return false;
    SaveExpandPath();
    if (!app->m_Settings.SetClient(m_strItemName.ToStdWstring(), true, false, false))
    {
        ShowAppMessageBox(this, LoadStringResource(IDS_CLIENT_SWITCH_FAILED), MB_ICONWARNING);
        // The old client is still in use, so the remembered name goes back to it and a later load
        // does not select the one that failed.
        m_strItemName = Client(kCurrentClient);
        return false;
    }
    if (IQxPaneHost* h = Host()) h->UpdateCaption(true);
    return true;
}

void CClientListCtrl::OnMakeDefault()
{
    CQxAppState* app = App();
    const wxString selected = GetSelectedItemText();
    // Checked again here, since the command may be run after the selection or the current client
    // has changed.
    if (!app || selected.empty() || selected.ToStdWstring() != Client(kCurrentClient)) return;
    SaveExpandPath();
    if (app->m_Settings.SetClient(selected.ToStdWstring(), true, true, true))
        AddToStatus(FormatStringResource(IDS_CLIENT_MADE_DEFAULT, {selected}).ToStdWstring(),
                    kStatusInfo);
    else
    {
        ShowAppMessageBox(this, LoadStringResource(IDS_CLIENT_SWITCH_FAILED), MB_ICONWARNING);
        m_strItemName = selected;
    }
}

// Moves the mark for the current or the default client after that setting has changed, and shows
// the client if the filter had hidden it.
void CClientListCtrl::OnClientChanged(int which)
{
    // Before a first load there are no rows to mark; OnClientsDone reads the names itself.
    if (m_nLoadState == 0) return;
    // A reference to the remembered name, which still holds the old client here. It is replaced at
    // the very end, because the loop below needs the old name to take the mark off.
    std::wstring& mark = which == kDefaultClient ? m_DefaultRowName : m_CurrentRowName;
    const std::wstring now = Client(which);
    // Both names are needed for either change, as a row can carry both marks. Going from alpha to
    // beta as current while alpha is the default, alpha keeps the default image and beta gains the
    // current one.
    const std::wstring current = Client(kCurrentClient), def = Client(kDefaultClient);
    // Each row shows both marks as they stand now.
    for (const std::wstring& name : {mark, now})
        if (const int row = FindInList(name); row >= 0)
            SetRowImage(row, GetClientImageIndex(name == current, name == def));
    // No row but an entry in the store means the filter hid the client at load time. A name in
    // neither place is left until the next load.
    if (FindInList(now) < 0 && FilterFlags() != 0)
        if (const int entry = FindInNames(now); entry >= 0)
        {
            // A client the filter hid is in use now: its row comes back,
            // its old entry gives way to the new one.
            auto& columns = m_ListAll.m_Columns;
            auto* client = new CQxClient;
            const size_t e = size_t(entry);
            // The object is rebuilt from the stored texts, in the column order of Texts. This has
            // to happen before the name in the entry is overwritten.
            client->Create(columns[0][e], columns[1][e], columns[2][e], columns[3][e],
                           columns[4][e], columns[5][e]);
            // AddClientRow adds a second entry for the same client, so the old one loses its name
            // and a later search finds the new one.
            columns[0][e] = kGoneEntry;
            AddClientRow(client, m_ListAll.GetCount(), current, def,
                         ReadFilter(nullptr, current, def));
            // The new row was added behind the others and has to move to its place in the sort
            // order.
            ReSort();
        }
    mark = now;
}

// ---------------------------------------------------------------------------
// Drag and drop
