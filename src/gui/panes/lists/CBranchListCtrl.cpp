/*
 * Shows the server's branches as sortable rows and runs the commands on them. RefreshList sends a
 * CCmd_Branches and empties the list; the reply comes back over the message bus to OnBranchesDone,
 * which fills rows and store, restores the selection and serves whatever waited for the load.
 * Editing takes a similar path: EditBranch fetches the form, OnEditSpecDone opens it and
 * OnSpecEditDone carries the result into the row. m_strItemName carries the selection across
 * reloads, and m_nLoadState decides whether the rows may be used or a load is needed first.
 */
#include "CBranchListCtrl.h"

#include "CCmd_Branches.h"
#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CQxAppState.h"
#include "CQxBranch.h"
#include "CQxFrameDialogs.h"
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
#include "QxResourceIds.h"
#include "QxUserForm.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/datetime.h>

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
constexpr int kPendingPane = 0, kBranchesPane = 2, kUsersPane = 3;
// Menu texts show at most this much of a name.
constexpr int kMenuNameChars = 50;
// A stored layout this wide in both last columns is a broken one.
constexpr int kBrokenWidth = 5000, kRepairedWidth = 90;

int FilterFlags()
{
    CQxAppState* app = App();
    return app ? app->m_Settings.m_BranchFilteredFlags.load() : 0;
}

std::wstring CurrentUser()
{
    CQxAppState* app = App();
    return app ? app->m_Settings.GetUser(false) : std::wstring();
}

void SetLastBranch(const wxString& name)
{
    if (CQxAppState* app = App()) app->m_Settings.SetLastBranch(name.ToStdWstring());
}

std::wstring LastBranch()
{
    CQxAppState* app = App();
    return app ? app->m_Settings.m_LastBranch.Get() : std::wstring();
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towupper(wint_t(c)));
    return text;
}

// Only the first letter counts: "locked" gives true, "unlocked" starts with u and gives false, and
// so do empty options.
bool IsLocked(const std::wstring& options)
{
    return !options.empty() && options[0] == L'l';
}

// The order is that of the columns, and the store, the rows and the field table in CompareItems
// all index by it. A change here has to be made there and in the column titles too.
std::vector<std::wstring> Texts(const CQxBranch& b)
{
    return {b.m_Name, b.m_Owner, b.m_Options, b.m_UpdateDate, TabsToBlanks(b.m_Description)};
}

// The host shows the branches pane as its View menu does (a stale pane
// refreshes).
void ShowBranchesPane()
{
    IQxPaneHost* h = Host();
    if (!h) return;
    wxCommandEvent show(wxEVT_MENU, ToWx(ID_VIEW_BRANCHES));
    show.SetEventObject(&h->HostWindow());
    h->HostWindow().ProcessWindowEvent(show);
}

// Create binds each of these to both OnCommand and OnUpdateCommand, so a command added here needs
// a case in OnCommand and one in GetCommandState.
constexpr uint32_t kCommands[] = {ID_PANE_REFRESH,    ID_BRANCH_NEW,         ID_BRANCH_EDIT,
                                  ID_DESCRIBE_BRANCH, ID_BRANCH_DELETE,      ID_BRANCH_INTEGRATE,
                                  ID_PANE_FILTER_G,   ID_PANE_FILTER_CLEAR_F};
} // namespace

CBranchListCtrl::CBranchListCtrl()
{
    m_bSortAscending = true;
    m_nSortColumn = 0;
    m_nSpecType = kSpecBranch;
    m_nImage = kRowImage;
    m_strTypeName = LoadStringResource(IDS_BRANCH_TYPE_NAME);
    m_strCaption = m_strTypeName;
}

// Each remaining row owns its branch. Once this destructor has ended, a virtual call from the base
// no longer reaches OnRowDeleted, so the branches are deleted here.
CBranchListCtrl::~CBranchListCtrl()
{
    for (int row = 0; row < GetRowCount(); ++row)
        delete GetBranch(row);
    delete m_pEditBranch;
}

bool CBranchListCtrl::Create(wxWindow* parent, wxWindowID id)
{
    if (!CQxListCtrl::Create(parent, id)) return false;
    int widths[kColumns] = {90, 90, 60, 90, 250};
    RestoreColumnLayout(widths, kColumns, kLayoutName);
    // Both widths must exceed the limit: 6000 and 6000 reset the last three columns to 90 each,
    // while 6000 and 250 are kept. Name and owner keep their restored widths in either case.
    if (widths[3] > kBrokenWidth && widths[4] > kBrokenWidth)
        widths[2] = widths[3] = widths[4] = kRepairedWidth;
    std::vector<wxString> names;
    for (uint32_t text :
         {IDS_BRANCH_COLUMN_NAME, IDS_BRANCH_COLUMN_OWNER, IDS_BRANCH_COLUMN_OPTIONS,
          IDS_BRANCH_COLUMN_DATE, IDS_BRANCH_COLUMN_DESCRIPTION})
        names.push_back(LoadStringResource(text));
    InsertColumns(names, widths);
    UpdateCaption();
    Bind(wxEVT_QX_MESSAGE, &CBranchListCtrl::OnBusMessage, this);
    for (uint32_t command : kCommands)
    {
        Bind(wxEVT_MENU, &CBranchListCtrl::OnCommand, this, ToWx(command));
        Bind(wxEVT_UPDATE_UI, &CBranchListCtrl::OnUpdateCommand, this, ToWx(command));
    }
    Bind(wxEVT_LIST_ITEM_SELECTED,
         [this](wxListEvent& e)
         {
             e.Skip();
             RememberSelection();
         });
    // Coming back to a list without a remembered selection selects the
    // last branch used.
    Bind(wxEVT_SET_FOCUS,
         [this](wxFocusEvent& e)
         {
             e.Skip();
             // A list with a single row is left alone here, as is one where a row is already
             // selected; those go to RememberSelection. If the last branch is not among the rows,
             // the first row is taken.
             if (m_strItemName.empty() && GetRowCount() > 1 && GetSelectedItem() < 0)
             {
                 int row = FindInList(LastBranch());
                 SelectRow(row < 0 ? 0 : row, true);
                 m_strItemName = GetSelectedItemText();
             }
             else
                 RememberSelection();
         });
    return true;
}

// An empty selection changes nothing, so the remembered name outlives the moments when no row is
// selected and can still be found after the next load.
void CBranchListCtrl::RememberSelection()
{
    const wxString name = GetSelectedItemText();
    if (name.empty()) return;
    m_strItemName = name;
    SetLastBranch(name);
}

// ---------------------------------------------------------------------------
// Loading

wxString CBranchListCtrl::UpdateCaption()
{
    wxString caption = LoadStringResource(IDS_BRANCH_TYPE_NAME);
    const int flags = FilterFlags();
    if (flags != 0)
    {
        wxString owner;
        // The user's own branches take precedence when both owner flags are set. The named owner
        // is read from the settings only in the second case.
        if (flags & CQxListFilters::kOwnerIsMe)
            owner = LoadStringResource(IDS_CLIENT_FILTER_MINE);
        else if (flags & CQxListFilters::kOwnerIsNamed)
            if (CQxAppState* app = App())
                owner = wxString(app->m_Settings.m_BranchFilterOwner.Get());
        caption += FormatStringResource(IDS_JOB_CAPTION_FILTER, {owner});
    }
    m_strCaption = caption;
    if (CQxPaneView* view = GetPaneView()) view->UpdateCaption();
    return caption;
}

void CBranchListCtrl::RefreshList()
{
    // The name is taken while the rows still exist; OnBranchesDone looks it up again among the new
    // rows.
    m_strItemName = GetSelectedItemText();
    UpdateCaption();
    if (!GetImageList(wxIMAGE_LIST_SMALL))
        if (CQxViewImageList* images = GetViewImageList()) SetImageList(images, wxIMAGE_LIST_SMALL);
    auto command = std::make_unique<CCmd_Branches>();
    command->Init(GetBusTarget(), true, false, 0);
    // When the command cannot start, the unique_ptr deletes it and the old rows stay. Clearing
    // before this point would leave an empty list with no reply on its way to fill it.
    if (!command->Run()) return;
    command.release(); // the reply brings it back
    StatusBar(LoadStringResource(IDS_BRANCH_LISTING));
    if (IQxPaneHost* h = Host()) h->NotePaneRefreshed(kBranchesPane);
    Clear();
    MarkUpdating();
}

// Besides dropping the rows, this forgets a window waiting for branch copies. OnBranchListRequest
// therefore has to note its asker after RefreshList, which comes through here.
void CBranchListCtrl::Clear()
{
    m_strItemName = GetSelectedItemText();
    if (!m_strItemName.empty()) SetLastBranch(m_strItemName);
    Freeze();
    DeleteAllRows();
    Thaw();
    m_pCopyRequester = 0;
    CQxListCtrl::Clear();
}

void CBranchListCtrl::OnBranchesDone(std::unique_ptr<CCmd_Branches> command)
{
    const bool ok = command && !command->GetError();
    if (!ok)
    {
        // A failed load also drops a new branch that was waiting for it, so the form does not open
        // unexpectedly after some later load.
        MarkNotUpdated();
        m_NewBranchPending = false;
    }
    else
    {
        auto& branches = command->GetList();
        const int count = int(branches.size());
        Freeze();
        int index = 0;
        for (auto& branch : branches)
            AddBranchRow(branch.release(), index++);
        Thaw();
        // The count is that of the reply, filtered branches included: 12 branches with 4 hidden
        // report 12 while 8 rows show.
        AddToStatus(
            FormatStringResource(IDS_BRANCH_COUNT, {wxString::Format("%d", count)}).ToStdWstring(),
            kStatusCompleted);
        ReSort();
        if (count > 0 && GetRowCount() > 0)
        {
            // Sorting comes first because the search yields a row number, which a later sort would
            // make stale. The remembered name is tried first, then the stored last branch, and row
            // 0 when neither is shown. The row count is tested as well since the filter may have
            // hidden the whole reply.
            int row = FindInList(m_strItemName.empty() ? wxString(LastBranch()) : m_strItemName);
            SelectRow(row < 0 ? 0 : row, true);
            m_strItemName = GetSelectedItemText();
        }
        if (m_pCopyRequester) SendBranchCopies();
        MarkUpdated();
        // This comes after the rows are complete and marked updated, because opening the form
        // sends a new request of its own.
        if (m_NewBranchPending) OnNewBranch();
    }
    ContinueBrowse(ok);
    StatusBar(wxString());
}

// Takes ownership of branch in either case: a visible one passes to its row, a hidden one is
// deleted. The caller must not use the pointer afterwards, and has to search by name to learn
// whether a row was added.
void CBranchListCtrl::AddBranchRow(CQxBranch* branch, int index)
{
    CQxAppState* app = App();
    const bool hidden =
        app && CQxListFilters(app->m_Settings).IsBranchFilteredOut(*branch, nullptr);
    std::vector<std::wstring> texts = Texts(*branch);
    // The store keeps the reply's order; a branch added after a load
    // takes an entry of its own at the end.
    (void)index;
    // The store is filled before the filter is applied, so FindInNames can tell a hidden branch
    // from an unknown one. It also has to precede AddRow, which is given texts by move.
    m_ListAll.Add(texts);
    if (hidden)
    {
        delete branch;
        return;
    }
    AddRow(std::move(texts), reinterpret_cast<uintptr_t>(branch), kRowImage);
}

// The row's old branch is deleted first, so branch must be a different object. From here on the
// row owns it.
void CBranchListCtrl::UpdateBranchRow(CQxBranch* branch, long row)
{
    delete GetBranch(row);
    SetRowData(row, reinterpret_cast<uintptr_t>(branch));
    const std::vector<std::wstring> texts = Texts(*branch);
    for (int column = 0; column < kColumns; ++column)
        SetRowText(row, column, texts[size_t(column)]);
}

// index is a position in the store, not a row: the two differ as soon as the list is sorted or a
// branch is hidden. A position outside the store is ignored.
void CBranchListCtrl::UpdateBranchStore(const CQxBranch& branch, int index)
{
    if (index < 0 || index >= m_ListAll.GetCount()) return;
    const std::vector<std::wstring> texts = Texts(branch);
    for (int column = 0; column < kColumns; ++column)
        m_ListAll.m_Columns[size_t(column)][size_t(index)] = texts[size_t(column)];
}

void CBranchListCtrl::OnRowDeleted(uintptr_t data)
{
    delete reinterpret_cast<CQxBranch*>(data);
}

int CBranchListCtrl::CompareItems(uintptr_t data1, uintptr_t data2, int column)
{
    const auto* a = reinterpret_cast<const CQxBranch*>(data1);
    const auto* b = reinterpret_cast<const CQxBranch*>(data2);
    if (!a || !b || column < 0 || column >= kColumns) return 0;
    const std::wstring CQxBranch::*fields[kColumns] = {
        &CQxBranch::m_Name, &CQxBranch::m_Owner, &CQxBranch::m_Options, &CQxBranch::m_UpdateDate,
        &CQxBranch::m_Description};
    std::wstring first = a->*fields[column], second = b->*fields[column];
    // Dates are turned into sort keys before they are compared; the other columns compare as text
    // without regard to case. Both strings are copies, so the branches themselves stay unchanged.
    if (column == 3) QxListDates::MakeDateSortKeys(first, second);
    const int r = Upper(first).compare(Upper(second));
    return m_bSortAscending ? r : -r;
}

// ---------------------------------------------------------------------------
// Messages and commands

void CBranchListCtrl::OnBusMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_BRANCHES_DONE:
        OnBranchesDone(event.TakePayload<CCmd_Branches>());
        event.SetResult(0);
        break;
    case WM_EDITSPEC_DONE:
        OnEditSpecDone(event.TakePayload<CCmd_EditSpec>());
        event.SetResult(0);
        break;
    case WM_SPEC_EDIT_DONE:
        // This message only lends the command, while the two above hand theirs over.
        // OnSpecEditDone compares the pointer with the open form before it reads through it.
        OnSpecEditDone(reinterpret_cast<CCmd_EditSpec*>(event.GetWParam()), int(event.GetLParam()));
        event.SetResult(0);
        break;
    case WM_USER_CHANGED:
        OnUserChanged();
        event.SetResult(0);
        break;
    case WM_BRANCH_LIST_CLEAR:
        // The result is the address of m_BranchCopies itself. It may still be empty when the asker
        // gets it, if a load has to come first.
        event.SetResult(reinterpret_cast<intptr_t>(
            OnBranchListRequest(TargetId(event.GetWParam()), event.GetLParam() != 0)));
        break;
    default:
        event.Skip();
        break;
    }
}

void CBranchListCtrl::OnCommand(wxCommandEvent& event)
{
    switch (FromWx(event.GetId()))
    {
    case ID_PANE_REFRESH:
        RefreshList();
        break;
    case ID_BRANCH_NEW:
        OnNewBranch();
        break;
    case ID_BRANCH_EDIT:
        OnEditBranch();
        break;
    case ID_DESCRIBE_BRANCH:
        DescribeItem();
        break;
    case ID_BRANCH_DELETE:
        DeleteItem(GetDeleteType());
        break;
    case ID_BRANCH_INTEGRATE:
        OnIntegrateBranch();
        break;
    case ID_PANE_FILTER_G:
        OnFilterByOwner();
        break;
    case ID_PANE_FILTER_CLEAR_F:
        OnClearFilter();
        break;
    default:
        event.Skip();
        break;
    }
}

void CBranchListCtrl::OnUpdateCommand(wxUpdateUIEvent& event)
{
    if (!GetCommandState(FromWx(event.GetId()), event)) event.Skip();
}

// Besides the enabled state this sets the item's text, and it works from the selected row. A
// caller that means a particular row must select it beforehand, as ShowContextMenu does.
bool CBranchListCtrl::GetCommandState(uint32_t id, wxUpdateUIEvent& e)
{
    const bool idle = !ServerBusy();
    const bool modeless = ModelessOpen();
    const int row = GetSelectedItem();
    const CQxBranch* branch = row >= 0 ? GetBranch(row) : nullptr;
    const bool locked = branch && IsLocked(branch->m_Options);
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
        e.Enable(idle && !modeless);
        return true;
    case ID_BRANCH_NEW:
        // A new branch asked for while busy waits only until the item is
        // drawn again.
        m_NewBranchPending = false;
        e.SetText(LoadStringResource(IDS_BRANCH_MENU_NEW));
        e.Enable(idle && !m_bEditWindowOpen && !modeless);
        return true;
    case ID_BRANCH_EDIT:
    {
        const bool ownLock =
            branch && wxString(branch->m_Owner).CmpNoCase(wxString(CurrentUser())) == 0;
        // selection() stands first in the chain because it also sets the menu text; behind a test
        // that fails it would be skipped and the text would stay unset. A locked branch passes
        // when its owner equals the current user, upper and lower case being the same.
        e.Enable(selection(IDS_BRANCH_MENU_EDIT) && !modeless && !m_bEditWindowOpen &&
                 (!locked || ownLock));
        return true;
    }
    case ID_DESCRIBE_BRANCH:
        e.Enable(selection(IDS_BRANCH_MENU_DESCRIBE));
        return true;
    case ID_BRANCH_DELETE:
        e.Enable(selection(IDS_BRANCH_MENU_DELETE) && !modeless && !locked);
        return true;
    case ID_BRANCH_INTEGRATE:
    {
        const wxString name = GetSelectedItemText();
        e.SetText(FormatStringResource(IDS_BRANCH_MENU_INTEGRATE, {name.Left(kMenuNameChars)}));
        // An integration also has to wait while the pending pane has its edit window open.
        const bool changeForm = h && h->GetPaneOperations().IsEditWindowOpen(kPendingPane);
        e.Enable(idle && GetRowCount() > 0 && !name.empty() && !modeless && !changeForm);
        return true;
    }
    case ID_PANE_FILTER_G:
        e.SetText(LoadStringResource(IDS_BRANCH_MENU_FILTER));
        e.Enable(h ? h->SetMenuItemBitmap(e, idle) : idle);
        return true;
    case ID_PANE_FILTER_CLEAR_F:
    {
        e.SetText(LoadStringResource(IDS_BRANCH_MENU_CLEAR_FILTER));
        const bool on = idle && FilterFlags() != 0;
        e.Enable(h ? h->SetMenuItemBitmap(e, on) : on);
        return true;
    }
    default:
        return false;
    }
}

void CBranchListCtrl::ShowContextMenu(wxWindow*, wxPoint point)
{
    int row = -1;
    GetContextMenuTarget(&row, &point);
    if (IQxPaneHost* h = Host()) h->HostWindow().Raise();
    // The row is selected before any item is added, since GetCommandState judges the selection. A
    // click outside the rows leaves row at -1, and the items that need a branch are left out.
    if (row >= 0) SelectRow(row, false);
    CQxMenu menu;
    auto add = [&](uint32_t id)
    {
        wxUpdateUIEvent state(ToWx(id));
        GetCommandState(id, state);
        menu.Append(ToWx(id), state.GetText());
        // A state that nobody set counts as enabled, as it does for an update event in general.
        menu.Enable(ToWx(id), !state.GetSetEnabled() || state.GetEnabled());
    };
    // The menu's own draw of the new item keeps a waiting new branch.
    const bool pending = m_NewBranchPending;
    add(ID_BRANCH_NEW);
    m_NewBranchPending = pending;
    if (row >= 0)
    {
        add(ID_BRANCH_EDIT);
        add(ID_DESCRIBE_BRANCH);
        add(ID_BRANCH_DELETE);
        menu.AppendSeparator();
        add(ID_BRANCH_INTEGRATE);
    }
    menu.AppendSeparator();
    add(ID_PANE_FILTER_G);
    add(ID_PANE_FILTER_CLEAR_F);
    menu.AppendSeparator();
    menu.Append(ToWx(ID_VIEW_REFRESH_ACTIVE_PANE), LoadStringResource(IDS_MENU_REFRESH));
    menu.Enable(ToWx(ID_VIEW_REFRESH_ACTIVE_PANE), !ServerBusy());
    if (IQxPaneHost* h = Host()) h->AppendToolsToContextMenu(&menu);
    PopUpListMenu(menu, point);
}

// ---------------------------------------------------------------------------
// Filter, integrate, the user and the branch list request

void CBranchListCtrl::OnFilterByOwner()
{
    CQxAppState* app = App();
    IQxPaneHost* h = Host();
    if (!app || !h) return;
    CQxFrameDialogs::OwnerFilter filter;
    // Mode 1 stands for a named owner and 0 for the user's own branches, which is also what the
    // dialog starts with when no filter is set.
    filter.mode = (FilterFlags() & CQxListFilters::kOwnerIsNamed) ? 1 : 0;
    filter.owner = app->m_Settings.m_BranchFilterOwner.Get();
    filter.showIncBlank = false;
    if (IQxWindowHost* windows = IQxWindowHost::Get())
        filter.userList = windows->GetPaneTarget(kUsersPane);
    h->AddAppModalCount(1);
    const bool ok = h->GetFrameDialogs().RunOwnerFilter(filter);
    h->AddAppModalCount(-1);
    if (!ok) return;
    app->m_Settings.SetBranchFilteredFlags(filter.mode == 1 ? CQxListFilters::kOwnerIsNamed
                                                            : CQxListFilters::kOwnerIsMe);
    app->m_Settings.SetBranchFilterOwner(filter.owner);
    // The filter is applied as rows are added, and hidden branches keep no object to make a row
    // from, so a changed filter needs a new load.
    RefreshList();
}

void CBranchListCtrl::OnClearFilter()
{
    if (CQxAppState* app = App()) app->m_Settings.SetBranchFilteredFlags(0);
    RefreshList();
}

void CBranchListCtrl::OnIntegrateBranch()
{
    const wxString name = GetSelectedItemText();
    MessageBus* bus = MessageBus::Current();
    if (name.empty() || !bus || !m_hDepotWnd) return;
    m_strItemName = name;
    SetLastBranch(name);
    const std::wstring text = name.ToStdWstring();
    // The message carries a pointer into the local text, valid only until this method returns. A
    // receiver that needs the name longer has to copy it.
    bus->Send(WindowTarget::Attach(m_hDepotWnd, *bus), WM_INTEGRATE_BRANCH,
              reinterpret_cast<uintptr_t>(text.c_str()), 0);
}

void CBranchListCtrl::OnUserChanged()
{
    // Rows filtered by "mine" belong to the former user. With a named owner or no filter the user
    // makes no difference, and the rows stay.
    if (FilterFlags() & CQxListFilters::kOwnerIsMe) Clear();
}

// The returned pointer refers to a member that the next request empties, so the asker must not
// keep it or its elements beyond that.
const std::vector<std::unique_ptr<CQxBranch>>* CBranchListCtrl::OnBranchListRequest(TargetId asker,
                                                                                    bool force)
{
    m_BranchCopies.clear();
    if (m_nLoadState != 2 || force)
    {
        RefreshList();
        m_pCopyRequester = asker;
    }
    else
    {
        CopyBranches();
        m_pCopyRequester = 0;
    }
    return &m_BranchCopies;
}

// Copies only the rows, so branches hidden by the filter are not handed out. It appends to
// m_BranchCopies and relies on OnBranchListRequest having emptied it.
void CBranchListCtrl::CopyBranches()
{
    for (int row = 0; row < GetRowCount(); ++row)
        if (const CQxBranch* b = GetBranch(row))
        {
            auto copy = std::make_unique<CQxBranch>();
            copy->Create(b->m_Name, b->m_Owner, b->m_Options, b->m_UpdateDate, b->m_Description);
            m_BranchCopies.push_back(std::move(copy));
        }
    if (!m_strItemName.empty()) SetLastBranch(m_strItemName);
}

void CBranchListCtrl::SendBranchCopies()
{
    const TargetId asker = m_pCopyRequester;
    // The asker is cleared before the send, so a new request made while the message is handled is
    // not wiped out afterwards.
    m_pCopyRequester = 0;
    CopyBranches();
    // A window gone meanwhile is no target any more: the bus drops it.
    if (MessageBus* bus = MessageBus::Current())
        bus->Send(asker, WM_BRANCH_SENT_1441, reinterpret_cast<uintptr_t>(&m_BranchCopies), 0);
}

// ---------------------------------------------------------------------------
// The branch form

void CBranchListCtrl::OnNewBranch()
{
    ShowBranchesPane();
    // Tested after the pane is shown, because showing a stale pane starts a refresh and makes the
    // server busy. The request then waits in m_NewBranchPending until OnBranchesDone calls this
    // method again.
    if (ServerBusy())
    {
        m_NewBranchPending = true;
        return;
    }
    m_NewBranchPending = false;
    m_strItemName.clear();
    m_NewSpec = true;
    EditBranch(kNewSpecName);
}

void CBranchListCtrl::OnEditBranch()
{
    m_strItemName = GetSelectedItemText();
    if (m_strItemName.empty()) return;
    m_NewSpec = false;
    EditBranch(m_strItemName);
}

void CBranchListCtrl::EditSpec(wxString* name)
{
    if (!name || name->empty()) return;
    m_strItemName = *name;
    m_NewSpec = false;
    EditBranch(*name);
}

// An open form is checked first, since m_pEditBranch may belong to it and is deleted next. The new
// object must live until the reply, as the command gets its address; only a fetch that fails to
// start deletes it here.
void CBranchListCtrl::EditBranch(const wxString& name)
{
    if (m_Forms.WarnIfOpen(IDS_BRANCH_FORM_TYPE)) return;
    delete m_pEditBranch;
    m_pEditBranch = new CQxBranch;
    if (!m_Forms.Fetch(
            [&](CCmd_EditSpec& command)
            { return command.Run(CCmd_Describe::kBranch, name.ToStdWstring(), m_pEditBranch); },
            IDS_BRANCH_FETCHING_FORM))
    {
        delete m_pEditBranch;
        m_pEditBranch = nullptr;
    }
}

void CBranchListCtrl::OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command)
{
    if (!command) return;
    // The reply does not tell a new branch from an edited one here; m_NewSpec, set when the form
    // was asked for, decides it.
    command->m_NameCheck = m_NewSpec;
    command->m_NewName = m_NewSpec;
    if (CQxPaneView* view = GetPaneView()) command->m_NameListView = intptr_t(view);
    m_Forms.Open(command,
                 [this](CCmd_EditSpec&)
                 {
                     delete m_pEditBranch;
                     m_pEditBranch = nullptr;
                 });
}

void CBranchListCtrl::OnSpecEditDone(CCmd_EditSpec* command, int result)
{
    if (!m_Forms.IsOpen(command)) return;
    bool refresh = false;
    CQxBranch* branch = m_pEditBranch;
    // Ownership moves to the local pointer, so each path below must either delete branch or pass
    // it on to a row, exactly once.
    m_pEditBranch = nullptr;
    // A form closed after a failed send stored nothing: the row stays.
    if (CQxListFormFlow::StoredNothing(result) || !branch || m_nLoadState != 2)
        delete branch;
    else
    {
        // The row follows the stored form; its date is today's.
        const std::wstring& form = command->GetSpecText();
        std::wstring name = QxUserForm::FieldValue(form, L"Branch");
        // A new branch may still carry the placeholder: with "x_new_spec_name_x" in the form the
        // saved name is used, and if that is empty too, the command's object name.
        if (name.empty() || name == kNewSpecName) name = command->m_SavedName;
        if (name.empty()) name = command->GetObjectName();
        branch->Create(name, QxUserForm::FieldValue(form, L"Owner"),
                       QxUserForm::FieldValue(form, L"Options"),
                       wxDateTime::Now().Format("%Y/%m/%d").ToStdWstring(),
                       GetSpecFieldValue(L"Description:", form));
        CQxAppState* app = App();
        const bool hidden =
            app && CQxListFilters(app->m_Settings).IsBranchFilteredOut(*branch, nullptr);
        // shown is a visible row and known a store position that also covers hidden branches.
        // Neither means a new branch, both an ordinary row, and known alone a branch the filter
        // has been hiding.
        const int shown = FindInList(name);
        const int known = FindInNames(name);
        int target = -1;
        if (known < 0)
        {
            AddBranchRow(branch, GetRowCount());
            ReSort();
            target = FindInList(name);
            // AddBranchRow may have hidden the new branch, and then the earlier selection is
            // sought instead.
            if (target < 0) target = FindInList(m_strItemName);
        }
        else if (shown >= 0)
        {
            // An edit can move a branch across the filter, for example by a new owner. A row that
            // must vanish or a hidden branch that must appear is left to a full reload; otherwise
            // row and store are changed in place.
            if (hidden)
            {
                delete branch;
                refresh = true;
            }
            else
            {
                // The store is updated first, while branch is still owned here; the next call
                // gives it to the row.
                UpdateBranchStore(*branch, known);
                UpdateBranchRow(branch, shown);
            }
            target = shown;
        }
        else
        {
            if (hidden)
                UpdateBranchStore(*branch, known);
            else
                refresh = true;
            delete branch;
            target = FindInList(m_strItemName);
        }
        if (target >= 0 && !refresh) SelectRow(target, true);
    }
    m_Forms.Close(result);
    if (refresh) RefreshList();
}
