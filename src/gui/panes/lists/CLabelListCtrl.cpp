/*
 * Shows the server's labels in a sortable list and lets the user filter, edit, compare, sync and
 * change them. Server work is asynchronous: a method starts a command object, gives up ownership
 * once Run has succeeded, and the reply comes back through OnBusMessage, which passes the object
 * to the matching handler; a few commands are addressed to the depot pane instead. Menu texts and
 * enabled states come from GetCommandState, both for update events and for the pop-up menus built
 * here. The add and delete/sync dialogs are modeless and write their choice into members of the
 * pane, so they refer to the pane's data while they are open. Each row owns its CQxLabel through
 * the row data, and m_pEditLabel holds the label of a form being fetched or edited.
 */
#include "CLabelListCtrl.h"

#include "CCmd_Describe.h"
#include "CCmd_Diff2.h"
#include "CCmd_EditSpec.h"
#include "CCmd_Fstat.h"
#include "CCmd_Get.h"
#include "CCmd_LabelSynch.h"
#include "CCmd_Labels.h"
#include "CDiff2ObjsDlg.h"
#include "CLabelAddReplace.h"
#include "CLabelDelSync.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxLabel.h"
#include "CQxMenu.h"
#include "CQxOleDropTarget.h"
#include "CQxPaneView.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "IQxDescribeWindow.h"
#include "IQxPaneHost.h"
#include "IQxWindowHost.h"
#include "QxAppServices.h"
#include "QxLabelForm.h"
#include "QxListDates.h"
#include "QxListPaneServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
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
constexpr int kLabelsPane = 1, kUsersPane = 3, kClientsPane = 4, kSubmittedPane = 6;
// The server level from which labels can be made from a template.
constexpr int kLevelLabelTemplate = 6;
// Menu texts cut a label's name to this many characters.
constexpr size_t kMenuNameChars = 50;
// The dialogs' replies.
constexpr uintptr_t kReplyRun = 1;
// The depot pane's drop kinds: on a row, beside the rows.
constexpr uintptr_t kDropOnRow = 4, kDropBeside = 40;
// Labels hold files only above this level.
constexpr int kLevelLabelFiles = 10;
// Appended to a depot path to narrow it to the revision the client has: "//depot/a.c" becomes
// "//depot/a.c#have,have".
const std::wstring kHaveRange = L"#have,have";

// Gives 0 without an application state, so every level test in this pane fails and the features
// that depend on a level stay off.
int ServerLevel()
{
    CQxAppState* app = App();
    return app ? app->m_ServerState.m_ServerLevel.load() : 0;
}

std::wstring CurrentUser()
{
    CQxAppState* app = App();
    return app ? app->m_Settings.GetUser(false) : std::wstring();
}

std::wstring LastLabel()
{
    CQxAppState* app = App();
    return app ? app->m_Settings.m_LastLabel.Get() : std::wstring();
}

void SetLastLabel(const wxString& name)
{
    if (CQxAppState* app = App()) app->m_Settings.SetLastLabel(name.ToStdWstring());
}

// Works on its own copy, one character at a time with towupper, so the length never changes and
// the result follows the C locale.
std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towupper(wint_t(c)));
    return text;
}

// The order here is the column order: Create's headings, CompareItems' field table and the indexes
// UpdateLabelRow uses must all agree with it, and there must be kColumns texts.
std::vector<std::wstring> Texts(const CQxLabel& l)
{
    return {l.m_Name, l.m_Owner, l.m_Options, l.m_UpdateDate, TabsToBlanks(l.m_Description)};
}

// Sends the host window the same menu event a user's click would. ProcessWindowEvent runs the
// handler before it returns, so callers can go on as soon as this is done.
void ShowLabelsPane()
{
    IQxPaneHost* h = Host();
    if (!h) return;
    wxCommandEvent show(wxEVT_MENU, ToWx(ID_VIEW_LABELS));
    show.SetEventObject(&h->HostWindow());
    h->HostWindow().ProcessWindowEvent(show);
}

// Kept as a function static so that it is built on first use, whatever the order of static
// initialisation. It is empty until SetProgressHook is called, so it has to be tested before it is
// called.
std::function<void(const wxString&)>& ProgressHook()
{
    static std::function<void(const wxString&)> hook;
    return hook;
}

// Create binds both OnCommand and OnUpdateCommand for exactly these ids. A new command needs an
// entry here as well as its cases in OnCommand and GetCommandState; without the entry neither
// handler is reached from an event.
constexpr uint32_t kCommands[] = {ID_PANE_REFRESH,
                                  ID_LABEL_NEW,
                                  ID_LABEL_EDIT,
                                  ID_DESCRIBE_LABEL,
                                  ID_LABEL_DELETE,
                                  ID_LABEL_LIST_FILES,
                                  ID_PANE_FILTER_A,
                                  ID_PANE_FILTER_CLEAR_A,
                                  ID_LABEL_FILE_FILTER,
                                  ID_PANE_FILTER_D,
                                  ID_PANE_FILTER_E,
                                  ID_LABEL_FILE_FILTER_CLEAR,
                                  ID_PANE_FILTER_CLEAR_D,
                                  ID_LABEL_COMPARE,
                                  ID_DEPOT_DROP_LABEL_ADD,
                                  ID_DEPOT_DROP_LABEL_DELETE,
                                  ID_DEPOT_DROP_LABEL_SYNC,
                                  ID_DEPOT_DROP_LABEL_VIEW,
                                  ID_LABEL_NEW_FROM_TEMPLATE,
                                  ID_LABEL_DROP_OPTION_ADD,
                                  ID_LABEL_DROP_OPTION_DELETE,
                                  ID_LABEL_DROP_OPTION_SYNC,
                                  ID_LABEL_DROP_OPTION_VIEW,
                                  ID_LABEL_DROP_OPTION_FILTER,
                                  ID_LABEL_DROP_OPTION_HAVE,
                                  ID_LABEL_DROP_OPTION_MENU};

// The drop options' commands and their stored values.
struct DropOptionCommand
{
    uint32_t command;
    int option;
    uint32_t text;
};
// The table drives four places: binding aside, OnCommand finds the option to store,
// GetCommandState the text and check mark, and ShowDropMenu the items in this order.
constexpr DropOptionCommand kDropOptions[] = {
    {ID_LABEL_DROP_OPTION_MENU, CLabelListCtrl::kDropShowMenu, IDS_LABEL_DROP_OPTION_MENU},
    {ID_LABEL_DROP_OPTION_ADD, CLabelListCtrl::kDropAddReplace, IDS_LABEL_DROP_OPTION_ADD},
    {ID_LABEL_DROP_OPTION_DELETE, CLabelListCtrl::kDropDelete, IDS_LABEL_DROP_OPTION_DELETE},
    {ID_LABEL_DROP_OPTION_SYNC, CLabelListCtrl::kDropSync, IDS_LABEL_DROP_OPTION_SYNC},
    {ID_LABEL_DROP_OPTION_FILTER, CLabelListCtrl::kDropFilter, IDS_LABEL_DROP_OPTION_FILTER},
    {ID_LABEL_DROP_OPTION_HAVE, CLabelListCtrl::kDropFilterHave, IDS_LABEL_DROP_OPTION_HAVE},
    {ID_LABEL_DROP_OPTION_VIEW, CLabelListCtrl::kDropSetView, IDS_LABEL_DROP_OPTION_VIEW},
};

// Returns the raw setting, which may lie outside the known options. The menus map such a value to
// kDropShowMenu before they use it.
int StoredDropOption()
{
    CQxAppState* app = App();
    return app ? app->m_Settings.m_LabelDragDropOption.load() : 0;
}
} // namespace

void CLabelListCtrl::SetProgressHook(std::function<void(const wxString&)> hook)
{
    ProgressHook() = std::move(hook);
}

// Takes the owner filter over from the settings, so the first listing is already filtered as in
// the last session. The file filter is not stored and starts empty.
CLabelListCtrl::CLabelListCtrl()
{
    m_bSortAscending = true;
    m_nSortColumn = 0;
    m_nSpecType = kSpecLabel;
    m_nImage = kRowImage;
    if (CQxAppState* app = App())
    {
        CQxSettings& s = app->m_Settings;
        m_CurrentUser = s.GetUser(false);
        m_OwnerFilter = s.m_LabelFilterByOwner.Get();
        m_OwnerFilterFlags = s.m_LabelFilterByOwnerFlag.load();
        m_IncludeNoOwner = s.m_LabelFilterIncBlank.load() != 0;
    }
    m_strTypeName = LoadStringResource(IDS_LABEL_TYPE_NAME);
    m_strCaption = m_strTypeName;
    m_DepotFilesFormat.SetId(LoadStringResource(IDS_DEPOT_PATHS_FORMAT));
}

// Labels still in rows are owned by those rows and freed here, along with a form's label that
// never became one. m_pListing is not freed, since it only points at a command whose reply owns
// it.
CLabelListCtrl::~CLabelListCtrl()
{
    for (int row = 0; row < GetRowCount(); ++row)
        delete GetLabel(row);
    delete m_pEditLabel;
}

// The base window has to exist before columns and event handlers can be attached, so a failed base
// Create ends here. The default widths pass through RestoreColumnLayout before InsertColumns uses
// them.
bool CLabelListCtrl::Create(wxWindow* parent, wxWindowID id)
{
    if (!CQxListCtrl::Create(parent, id)) return false;
    int widths[kColumns] = {90, 90, 60, 90, 250};
    RestoreColumnLayout(widths, kColumns, kLayoutName);
    std::vector<wxString> names;
    for (uint32_t text : {IDS_LABEL_COLUMN_NAME, IDS_LABEL_COLUMN_OWNER, IDS_LABEL_COLUMN_OPTIONS,
                          IDS_LABEL_COLUMN_DATE, IDS_LABEL_COLUMN_DESCRIPTION})
        names.push_back(LoadStringResource(text));
    InsertColumns(names, widths);
    UpdateCaption();
    Bind(wxEVT_QX_MESSAGE, &CLabelListCtrl::OnBusMessage, this);
    for (uint32_t command : kCommands)
    {
        // wx sees the converted id; OnCommand and OnUpdateCommand turn it back with FromWx before
        // they compare it with the ID_ constants.
        Bind(wxEVT_MENU, &CLabelListCtrl::OnCommand, this, ToWx(command));
        Bind(wxEVT_UPDATE_UI, &CLabelListCtrl::OnUpdateCommand, this, ToWx(command));
    }
    // Skip lets the other handlers of the selection event run as well; this one only notes the
    // name.
    Bind(wxEVT_LIST_ITEM_SELECTED,
         [this](wxListEvent& e)
         {
             e.Skip();
             RememberSelection();
         });
    Bind(wxEVT_SET_FOCUS,
         [this](wxFocusEvent& e)
         {
             e.Skip();
             // On focus with no remembered name, no selection and more than one row, the label
             // last used is selected, or row 0 when it is not in the list. In other cases the
             // present selection is just noted.
             if (m_strItemName.empty() && GetRowCount() > 1 && GetSelectedItem() < 0)
             {
                 const int row = FindInList(LastLabel());
                 SelectRow(row < 0 ? 0 : row, true);
                 m_strItemName = GetSelectedItemText();
             }
             else
                 RememberSelection();
         });
    return true;
}

// An empty selection changes nothing, so the last real name survives a moment in which no row is
// selected. The name goes to the member for this pane and to the settings for the next listing.
void CLabelListCtrl::RememberSelection()
{
    const wxString name = GetSelectedItemText();
    if (name.empty()) return;
    m_strItemName = name;
    SetLastLabel(name);
}

// ---------------------------------------------------------------------------
// Loading

wxString CLabelListCtrl::UpdateCaption()
{
    // The user is read again because it can change while the pane is open. With the kOwnerMe bit
    // set the current user's name is shown and the stored m_OwnerFilter ignored; the text then
    // depends on which of the two filters is on.
    m_CurrentUser = CurrentUser();
    const std::wstring owner = m_OwnerFilterFlags & kOwnerMe ? m_CurrentUser : m_OwnerFilter;
    const bool byOwner = m_OwnerFilterFlags != 0, byFiles = !m_FileFilter.empty();
    wxString caption;
    if (byOwner && byFiles)
        caption = FormatStringResource(IDS_LABEL_CAPTION_OWNER_FILES, {owner});
    else if (byOwner)
        caption = FormatStringResource(IDS_LABEL_CAPTION_OWNER, {owner});
    else if (byFiles)
        caption = LoadStringResource(IDS_LABEL_CAPTION_FILES);
    else
        caption = LoadStringResource(IDS_LABEL_TYPE_NAME);
    m_strCaption = caption;
    if (CQxPaneView* view = GetPaneView()) view->UpdateCaption();
    return caption;
}

// Only starts the listing: the rows arrive later in OnLabelsDone. The old rows are cleared after
// Run has succeeded, so a command that could not start leaves the list on screen as it was.
void CLabelListCtrl::RefreshList()
{
    m_strItemName = GetSelectedItemText();
    // The image list is attached on the first refresh at which the view has one, and is then kept.
    if (!GetImageList(wxIMAGE_LIST_SMALL))
        if (CQxViewImageList* images = GetViewImageList()) SetImageList(images, wxIMAGE_LIST_SMALL);
    // The comparison is strict: at level 10 labels cannot be listed by file, at level 11 they can.
    const bool holdsFiles = ServerLevel() > kLevelLabelFiles;
    if (!holdsFiles && !m_FileFilter.empty())
    {
        // An older server lists no labels by file: the filter goes.
        m_FileFilter.clear();
        UpdateCaption();
    }
    m_FetchArgs = holdsFiles ? m_FileFilter : std::vector<std::wstring>();
    auto command = std::make_unique<CCmd_Labels>();
    command->Init(GetBusTarget(), true, false, 0);
    // When Run fails the unique_ptr still owns the command and frees it on return.
    if (!command->Run(m_FetchArgs)) return;
    command.release(); // the reply brings it back
    StatusBar(LoadStringResource(IDS_LABEL_LISTING));
    if (IQxPaneHost* h = Host()) h->NotePaneRefreshed(kLabelsPane);
    Clear();
    MarkUpdating();
}

// The rows go before the new listing is started, so labels of the old filter never stay under the
// new caption, even if the listing cannot start.
void CLabelListCtrl::ApplyFilter()
{
    UpdateCaption();
    m_strItemName = GetSelectedItemText();
    Clear();
    RefreshList();
}

void CLabelListCtrl::Clear()
{
    // The selected name is saved before the rows go. It is also stored in the settings because
    // RefreshList reads the selection again: after ApplyFilter has cleared the rows it finds none,
    // m_strItemName becomes empty, and OnLabelsDone falls back on LastLabel() to select the same
    // label.
    m_strItemName = GetSelectedItemText();
    if (!m_strItemName.empty()) SetLastLabel(m_strItemName);
    Freeze();
    DeleteAllRows();
    Thaw();
    CQxListCtrl::Clear();
}

// Turns the server's answer into rows. The file filter was applied by the server through the
// command's arguments, while the owner filter is applied here. A failed listing marks the pane as
// not updated and drops a waiting new-label request.
void CLabelListCtrl::OnLabelsDone(std::unique_ptr<CCmd_Labels> command)
{
    // Worked out afresh for each listing; OnFilterByOwner uses it to decide whether its dialog
    // offers the choice about labels without an owner.
    m_SawNoOwner = false;
    const bool ok = command && !command->GetError();
    if (!ok)
    {
        MarkNotUpdated();
        m_NewLabelPending = false;
    }
    else
    {
        // The settings store has the user in use (the pane may predate it).
        m_CurrentUser = CurrentUser();
        // The same choice as in UpdateCaption, so the rows shown agree with the owner named in the
        // caption.
        const std::wstring owner = m_OwnerFilterFlags & kOwnerMe ? m_CurrentUser : m_OwnerFilter;
        auto& labels = command->GetList();
        const int count = int(labels.size());
        // Painting is held back while the rows go in, so a long list is not redrawn for each of
        // them.
        Freeze();
        int index = 0;
        for (auto& item : labels)
        {
            // From here the label belongs to this loop: it is either handed to a row by
            // AddLabelRow or deleted below.
            CQxLabel* label = item.release();
            // Noted before the filter is applied, so labels without an owner count even when they
            // are hidden. For a named owner "anna", a label of "Anna" is hidden, and one without
            // an owner is shown only with m_IncludeNoOwner.
            if (label->m_Owner.empty()) m_SawNoOwner = true;
            // The owner filter compares exactly, whatever the server's case.
            const bool shown = m_OwnerFilterFlags == 0 ||
                               (label->m_Owner.empty() && m_IncludeNoOwner) ||
                               label->m_Owner == owner;
            if (!shown)
                delete label;
            else
            {
                AddLabelRow(label);
                // The mask works as "every kProgressStep-th" only while the step is a power of
                // two; with 64 it would be indexes 0, 64, 128. The index also counts hidden
                // labels, and count - index includes the present one, so index 0 of 500 reports
                // 500.
                if ((index & (kProgressStep - 1)) == 0)
                {
                    const wxString text = FormatStringResource(
                        IDS_LABEL_ROWS_TO_COME, {wxString::Format("%d", count - index)});
                    StatusBar(text);
                    if (ProgressHook()) ProgressHook()(text);
                }
            }
            ++index;
        }
        Thaw();
        // The number is of all labels received, hidden ones included, so it can be larger than the
        // number of rows.
        AddToStatus(
            FormatStringResource(IDS_LABEL_COUNT, {wxString::Format("%d", count)}).ToStdWstring(),
            kStatusCompleted);
        // Sorting has to come before the search below, since it changes the row numbers.
        ReSort();
        if (count > 0 && GetRowCount() > 0)
        {
            // The remembered name is tried first, then the label from the settings; when it is not
            // in the list, the first row is selected so that commands have something to act on.
            const int row =
                FindInList(m_strItemName.empty() ? wxString(LastLabel()) : m_strItemName);
            SelectRow(row < 0 ? 0 : row, true);
            m_strItemName = GetSelectedItemText();
        }
        MarkUpdated();
        // Carries out a new-label request that came while the server was busy. OnNewLabel checks
        // again and simply waits once more if the server is still busy.
        if (m_NewLabelPending) OnNewLabel();
    }
    ContinueBrowse(ok);
    StatusBar(wxString());
}

// Takes ownership of the label: from now on the row data holds it and OnRowDeleted frees it. The
// texts go to m_ListAll first because the move into AddRow empties the local vector.
void CLabelListCtrl::AddLabelRow(CQxLabel* label)
{
    std::vector<std::wstring> texts = Texts(*label);
    m_ListAll.Add(texts);
    AddRow(std::move(texts), reinterpret_cast<uintptr_t>(label), kRowImage);
}

// Replaces a row's label and takes ownership of the new one. The old label is deleted first, so
// the caller must not pass the one the row already holds.
void CLabelListCtrl::UpdateLabelRow(CQxLabel* label, long row)
{
    delete GetLabel(row);
    SetRowData(row, reinterpret_cast<uintptr_t>(label));
    const std::vector<std::wstring> texts = Texts(*label);
    for (int column = 0; column < kColumns; ++column)
        SetRowText(row, column, texts[size_t(column)]);
}

// The counterpart of AddLabelRow: a row's data is its CQxLabel, and deleting the row must free it
// exactly once.
void CLabelListCtrl::OnRowDeleted(uintptr_t data)
{
    delete reinterpret_cast<CQxLabel*>(data);
}

// Sorts by the fields themselves, without regard to case: "b" against "A" compares "B" with "A",
// which is positive, so "A" comes first when ascending. The sign is turned for descending order. A
// missing label or a column out of range counts as equal.
int CLabelListCtrl::CompareItems(uintptr_t data1, uintptr_t data2, int column)
{
    const auto* a = reinterpret_cast<const CQxLabel*>(data1);
    const auto* b = reinterpret_cast<const CQxLabel*>(data2);
    if (!a || !b || column < 0 || column >= kColumns) return 0;
    const std::wstring CQxLabel::*fields[kColumns] = {&CQxLabel::m_Name, &CQxLabel::m_Owner,
                                                      &CQxLabel::m_Options, &CQxLabel::m_UpdateDate,
                                                      &CQxLabel::m_Description};
    std::wstring first = a->*fields[column], second = b->*fields[column];
    // Dates are rewritten as sort keys, in copies, since their display text need not sort in time
    // order.
    if (column == 3) QxListDates::MakeDateSortKeys(first, second);
    const int r = Upper(first).compare(Upper(second));
    return m_bSortAscending ? r : -r;
}

// ---------------------------------------------------------------------------
// Messages and commands

void CLabelListCtrl::OnBusMessage(QxMessageEvent& event)
{
    // TakePayload moves the sent object into this pane's hands, so the handlers receive a
    // unique_ptr and the object is freed when they finish. A handled message gets result 0; others
    // are skipped on.
    switch (event.GetMessage())
    {
    case WM_LABELS_DONE:
        OnLabelsDone(event.TakePayload<CCmd_Labels>());
        event.SetResult(0);
        break;
    case WM_EDITSPEC_DONE:
        OnEditSpecDone(event.TakePayload<CCmd_EditSpec>());
        event.SetResult(0);
        break;
    // Here the command is only pointed at, not taken over. OnSpecEditDone compares the pointer
    // with the open form before it uses it.
    case WM_SPEC_EDIT_DONE:
        OnSpecEditDone(reinterpret_cast<CCmd_EditSpec*>(event.GetWParam()), int(event.GetLParam()));
        event.SetResult(0);
        break;
    // The same message brings batches of files while the listing runs and the finished command at
    // the end; the lParam tells them apart.
    case WM_FSTAT_DONE:
        if (event.GetLParam() == CCmd_Fstat::kBatchLParam)
        {
            if (auto batch = event.TakePayload<CQxFstatBatch>()) OnFstatBatch(*batch);
        }
        else if (auto command = event.TakePayload<CQxCommand>())
        {
            // The payload comes as the base type. Ownership passes to the new unique_ptr only
            // after the cast has succeeded, so a command of another kind is freed by the first
            // one.
            if (auto* fstat = dynamic_cast<CCmd_Fstat*>(command.get()))
            {
                command.release();
                OnFstatDone(std::unique_ptr<CCmd_Fstat>(fstat));
            }
        }
        event.SetResult(0);
        break;
    case WM_USER_CHANGED:
        OnUserChanged();
        event.SetResult(0);
        break;
    case WM_LABEL_ADD_DONE:
        OnAddDone(event.GetWParam(), event.GetLParam());
        event.SetResult(0);
        break;
    case WM_LABEL_DELETE_DONE:
    case WM_LABEL_SYNC_DONE:
        OnDeleteOrSyncDone(event.GetMessage() == WM_LABEL_SYNC_DONE, event.GetWParam(),
                           event.GetLParam());
        event.SetResult(0);
        break;
    case WM_LABELSYNC_DONE:
        if (auto command = event.TakePayload<CQxCommand>())
            if (auto* sync = dynamic_cast<CCmd_LabelSynch*>(command.get()))
            {
                command.release();
                OnLabelSyncDone(std::unique_ptr<CCmd_LabelSynch>(sync));
            }
        event.SetResult(0);
        break;
    case WM_LABEL_DROP_MENU:
        // The lParam points at two ints, x and then y in screen coordinates; they are copied into
        // a wxPoint here, while the sender's array still exists.
        if (const int* point = reinterpret_cast<const int*>(event.GetLParam()))
            ShowDropMenu(event.GetWParam() != 0, wxPoint(point[0], point[1]));
        event.SetResult(0);
        break;
    case WM_LABEL_UPDATE_CMD_UI:
        // Lets a sender outside the pane have its own update event filled with the state of the
        // clear-file-filter command.
        if (auto* update = reinterpret_cast<wxUpdateUIEvent*>(event.GetLParam()))
            GetCommandState(ID_PANE_FILTER_CLEAR_D, *update);
        event.SetResult(0);
        break;
    default:
        event.Skip();
        break;
    }
}

void CLabelListCtrl::OnCommand(wxCommandEvent& event)
{
    switch (FromWx(event.GetId()))
    {
    case ID_PANE_REFRESH:
        RefreshList();
        break;
    case ID_LABEL_NEW:
        OnNewLabel();
        break;
    case ID_LABEL_EDIT:
        m_strItemName = GetSelectedItemText();
        // Tells OnEditSpecDone that the form is for an existing label, so the name check for new
        // ones stays off.
        m_NewLabel = false;
        if (!m_strItemName.empty()) EditLabel(m_strItemName);
        break;
    case ID_DESCRIBE_LABEL:
        DescribeItem();
        break;
    case ID_LABEL_DELETE:
        DeleteItem(GetDeleteType());
        break;
    case ID_LABEL_LIST_FILES:
        OnListFiles();
        break;
    case ID_LABEL_COMPARE:
        OnCompareLabels();
        break;
    case ID_PANE_FILTER_A:
        OnFilterByOwner();
        break;
    case ID_PANE_FILTER_CLEAR_A:
        OnClearOwnerFilter();
        break;
    case ID_LABEL_FILE_FILTER:
    case ID_PANE_FILTER_D:
        OnFilterByFiles(false);
        break;
    case ID_PANE_FILTER_E:
        OnFilterByFiles(true);
        break;
    case ID_LABEL_FILE_FILTER_CLEAR:
    case ID_PANE_FILTER_CLEAR_D:
        OnClearFileFilter();
        break;
    case ID_LABEL_NEW_FROM_TEMPLATE:
        OnNewFromTemplate();
        break;
    case ID_DEPOT_DROP_LABEL_ADD:
        OnAddReplace();
        break;
    case ID_DEPOT_DROP_LABEL_DELETE:
    case ID_DEPOT_DROP_LABEL_SYNC:
        OnDeleteOrSync(FromWx(event.GetId()) == ID_DEPOT_DROP_LABEL_SYNC);
        break;
    case ID_DEPOT_DROP_LABEL_VIEW:
        OnSetView();
        break;
    default:
        // The drop options have no cases of their own. A match returns at once, because falling
        // through would skip the event and offer it to other handlers too.
        for (const DropOptionCommand& entry : kDropOptions)
            if (entry.command == FromWx(event.GetId()))
            {
                OnDropOption(entry.option);
                return;
            }
        event.Skip();
        break;
    }
}

void CLabelListCtrl::OnUpdateCommand(wxUpdateUIEvent& event)
{
    if (!GetCommandState(FromWx(event.GetId()), event)) event.Skip();
}

// Sets text and enabled state for one command, and returns false for an id that is not the pane's.
// It is called on real update events and on ones made up for pop-up menus. Two cases also change
// the pane: ID_LABEL_NEW drops a waiting new-label request and ID_LABEL_NEW_FROM_TEMPLATE
// remembers the selected name.
bool CLabelListCtrl::GetCommandState(uint32_t id, wxUpdateUIEvent& e)
{
    const bool idle = !ServerBusy();
    const bool modeless = ModelessOpen();
    const wxString selected = GetSelectedItemText();
    const bool locked = IsSelectedLocked(2);
    const wxString short_name = selected.Left(kMenuNameChars);
    // Puts the selected name into the format, sets the text and returns whether the command can
    // apply to the selection.
    auto selection = [&](uint32_t format)
    {
        wxString text;
        const bool on = SetMenuTextForSelection(&text, format);
        e.SetText(text);
        return on;
    };
    IQxPaneHost* h = Host();
    auto bitmap = [&](bool on) { return h ? h->SetMenuItemBitmap(e, on) : on; };
    int depotSelection = 0;
    // The depot pane is asked only for the two commands that need its selection count, since this
    // runs often and Send waits for the answer.
    if (id == ID_PANE_FILTER_D || id == ID_PANE_FILTER_E)
        if (MessageBus* bus = MessageBus::Current(); bus && m_hDepotWnd)
            depotSelection =
                int(bus->Send(WindowTarget::Attach(m_hDepotWnd, *bus), WM_GET_DEPOT_SELCOUNT));
    switch (id)
    {
    case ID_PANE_REFRESH:
        e.Enable(idle && !modeless);
        return true;
    case ID_LABEL_NEW:
        // Because asking for this state clears the request, ShowContextMenu saves the flag and
        // puts it back.
        m_NewLabelPending = false;
        e.SetText(LoadStringResource(IDS_LABEL_MENU_NEW));
        e.Enable(idle && !m_bEditWindowOpen);
        return true;
    case ID_LABEL_EDIT:
    {
        const bool own = wxString(GetSelectedColumnText(1)).CmpNoCase(wxString(CurrentUser())) == 0;
        // A locked label can still be edited by its owner, compared without regard to case.
        // selection() stands first in the condition because it also sets the menu text; behind a
        // false operand it would not run.
        e.Enable(selection(IDS_LABEL_MENU_EDIT) && !m_bEditWindowOpen && (!locked || own));
        return true;
    }
    case ID_DESCRIBE_LABEL:
        e.Enable(selection(IDS_LABEL_MENU_DESCRIBE));
        return true;
    case ID_LABEL_DELETE:
        e.Enable(selection(IDS_LABEL_MENU_DELETE) && !locked);
        return true;
    case ID_LABEL_LIST_FILES:
        e.SetText(FormatStringResource(IDS_LABEL_MENU_LIST_FILES, {short_name}));
        // Only one file listing runs at a time: m_pListing stays set until its reply has come.
        e.Enable(idle && !selected.empty() && !m_pListing);
        return true;
    case ID_LABEL_COMPARE:
        e.SetText(LoadStringResource(IDS_LABEL_MENU_COMPARE));
        e.Enable(idle && m_hDepotWnd);
        return true;
    case ID_PANE_FILTER_A:
        e.SetText(LoadStringResource(IDS_LABEL_MENU_FILTER_OWNER));
        e.Enable(bitmap(idle));
        return true;
    case ID_PANE_FILTER_CLEAR_A:
        e.SetText(LoadStringResource(IDS_LABEL_MENU_CLEAR_OWNER));
        e.Enable(bitmap(idle && m_OwnerFilterFlags != 0));
        return true;
    case ID_LABEL_FILE_FILTER:
        e.Enable(idle);
        return true;
    case ID_LABEL_FILE_FILTER_CLEAR:
        e.Enable(idle && (m_OwnerFilterFlags != 0 || !m_FileFilter.empty()));
        return true;
    case ID_PANE_FILTER_D:
    case ID_PANE_FILTER_E:
        e.SetText(LoadStringResource(id == ID_PANE_FILTER_D ? IDS_LABEL_MENU_FILTER_FILES
                                                            : IDS_LABEL_MENU_FILTER_HAVE));
        e.Enable(bitmap(idle && ServerLevel() > kLevelLabelFiles && depotSelection > 0));
        return true;
    case ID_PANE_FILTER_CLEAR_D:
        e.SetText(LoadStringResource(IDS_MENU_CLEAR_FILTER));
        e.Enable(bitmap(idle && !m_FileFilter.empty()));
        return true;
    case ID_LABEL_NEW_FROM_TEMPLATE:
        e.SetText(FormatStringResource(IDS_LABEL_MENU_FROM_TEMPLATE, {short_name}));
        if (!selected.empty()) m_strItemName = selected;
        e.Enable(ServerLevel() >= kLevelLabelTemplate && idle && !selected.empty() &&
                 !m_bEditWindowOpen);
        return true;
    case ID_DEPOT_DROP_LABEL_ADD:
    case ID_DEPOT_DROP_LABEL_DELETE:
        e.SetText(FormatStringResource(id == ID_DEPOT_DROP_LABEL_ADD ? IDS_LABEL_MENU_ADD_REPLACE
                                                                     : IDS_LABEL_MENU_DELETE_FILES,
                                       {short_name}));
        e.Enable(idle && !selected.empty() && !locked && !modeless);
        return true;
    case ID_DEPOT_DROP_LABEL_SYNC:
    {
        CQxAppState* app = App();
        const wxString client = app ? wxString(app->m_Settings.GetClient(false)) : wxString();
        e.SetText(
            FormatStringResource(IDS_LABEL_MENU_SYNC, {client.Left(kMenuNameChars), short_name}));
        // No test for a lock here, unlike the add, delete and view commands: a sync changes the
        // client's files and not the label.
        e.Enable(idle && !selected.empty() && !modeless);
        return true;
    }
    case ID_DEPOT_DROP_LABEL_VIEW:
        e.SetText(FormatStringResource(IDS_LABEL_MENU_SET_VIEW, {short_name}));
        e.Enable(idle && !selected.empty() && !m_bEditWindowOpen && !locked);
        return true;
    default:
        for (const DropOptionCommand& entry : kDropOptions)
            if (entry.command == id)
            {
                const int stored = StoredDropOption();
                // A stored value outside the known options is shown as kDropShowMenu, so exactly
                // one option carries the check mark.
                const bool known = stored >= kDropAddReplace && stored <= kDropSetView;
                e.SetText(LoadStringResource(entry.text));
                e.Check(entry.option == (known ? stored : int(kDropShowMenu)));
                e.Enable(true);
                return true;
            }
        return false;
    }
}

// Selects the row under the pointer, then builds the menu for it. Commands that need a label
// appear only when a row was hit; new label and refresh are there in both cases.
void CLabelListCtrl::ShowContextMenu(wxWindow*, wxPoint point)
{
    if (IQxPaneHost* h = Host()) h->HostWindow().Raise();
    // While a label dialog is open the menu only brings it up.
    if (wxWindow* open = m_pAddReplaceDlg ? static_cast<wxWindow*>(m_pAddReplaceDlg)
                                          : static_cast<wxWindow*>(m_pDelSyncDlg))
    {
        open->Raise();
        open->SetFocus();
        return;
    }
    int row = -1;
    GetContextMenuTarget(&row, &point);
    // The commands read the selection and not the menu's row, so the clicked row must be selected
    // before their states are asked for.
    if (row >= 0) SelectRow(row, false);
    CQxMenu menu;
    auto add = [&](uint32_t id)
    {
        wxUpdateUIEvent state(ToWx(id));
        GetCommandState(id, state);
        menu.Append(ToWx(id), state.GetText());
        // An update event whose handler did not call Enable says nothing about the state; such an
        // item stays enabled.
        menu.Enable(ToWx(id), !state.GetSetEnabled() || state.GetEnabled());
    };
    // Building the item runs GetCommandState, which clears the flag. Without this save and
    // restore, opening the menu would cancel a new-label request still waiting for the server.
    const bool pending = m_NewLabelPending;
    add(ID_LABEL_NEW);
    m_NewLabelPending = pending;
    if (row >= 0)
    {
        add(ID_LABEL_EDIT);
        add(ID_DESCRIBE_LABEL);
        add(ID_LABEL_DELETE);
        add(ID_LABEL_NEW_FROM_TEMPLATE);
        menu.AppendSeparator();
        add(ID_LABEL_LIST_FILES);
        add(ID_DEPOT_DROP_LABEL_ADD);
        add(ID_DEPOT_DROP_LABEL_DELETE);
        add(ID_DEPOT_DROP_LABEL_SYNC);
        add(ID_DEPOT_DROP_LABEL_VIEW);
        add(ID_LABEL_COMPARE);
    }
    menu.AppendSeparator();
    if (!m_FileFilter.empty()) add(ID_PANE_FILTER_CLEAR_D);
    menu.Append(ToWx(ID_VIEW_REFRESH_ACTIVE_PANE), LoadStringResource(IDS_MENU_REFRESH));
    menu.Enable(ToWx(ID_VIEW_REFRESH_ACTIVE_PANE), !ServerBusy());
    if (IQxPaneHost* h = Host()) h->AppendToolsToContextMenu(&menu);
    PopUpListMenu(menu, point);
}

void CLabelListCtrl::ShowFilterMenu(bool set, const wxPoint& screen)
{
    CQxMenu menu;
    auto add = [&](uint32_t id)
    {
        wxUpdateUIEvent state(ToWx(id));
        GetCommandState(id, state);
        menu.Append(ToWx(id), state.GetText());
        menu.Enable(ToWx(id), !state.GetSetEnabled() || state.GetEnabled());
    };
    if (set)
    {
        add(ID_PANE_FILTER_A);
        add(ID_PANE_FILTER_D);
        add(ID_PANE_FILTER_E);
    }
    else
    {
        add(ID_PANE_FILTER_CLEAR_A);
        add(ID_PANE_FILTER_CLEAR_D);
    }
    PopUpListMenu(menu, screen);
}

// ---------------------------------------------------------------------------
// Filters and the user

void CLabelListCtrl::OnFilterByOwner()
{
    CQxAppState* app = App();
    IQxPaneHost* h = Host();
    if (!app || !h) return;
    CQxFrameDialogs::OwnerFilter filter;
    // Mode 1 is a named owner and mode 0 the current user, the latter also when no filter is set.
    filter.mode = (m_OwnerFilterFlags & kOwnerNamed) ? 1 : 0;
    filter.owner = m_OwnerFilter;
    filter.incBlank = m_IncludeNoOwner;
    filter.showIncBlank = m_SawNoOwner;
    if (IQxWindowHost* windows = IQxWindowHost::Get())
        filter.userList = windows->GetPaneTarget(kUsersPane);
    // The count must be lowered again on every path, so it is restored before the result is looked
    // at.
    h->AddAppModalCount(1);
    const bool ok = h->GetFrameDialogs().RunOwnerFilter(filter);
    h->AddAppModalCount(-1);
    if (!ok) return;
    CQxSettings& s = app->m_Settings;
    m_OwnerFilter = filter.owner;
    s.SetLabelFilterByOwner(m_OwnerFilter);
    // The flags are replaced, not combined, so just one of the two bits is set after the dialog.
    // Each value goes to the member and to the settings, from which the constructor reads it next
    // time.
    m_OwnerFilterFlags = filter.mode == 1 ? kOwnerNamed : kOwnerMe;
    s.SetLabelFilterByOwnerFlag(m_OwnerFilterFlags);
    m_IncludeNoOwner = filter.incBlank;
    s.SetLabelFilterIncBlank(m_IncludeNoOwner ? 1 : 0);
    ApplyFilter();
}

void CLabelListCtrl::OnClearOwnerFilter()
{
    // Only the flags are cleared. The owner's name stays, so the filter dialog can offer it again.
    m_OwnerFilterFlags = 0;
    if (CQxAppState* app = App()) app->m_Settings.SetLabelFilterByOwnerFlag(0);
    ApplyFilter();
}

// Fills m_FileFilter with the paths selected in the depot pane, optionally narrowed to the
// revisions the client has, and lists again. The tests repeat those of GetCommandState because a
// command can arrive without its state having been asked for.
void CLabelListCtrl::OnFilterByFiles(bool atHave)
{
    MessageBus* bus = MessageBus::Current();
    if (ServerBusy() || ServerLevel() <= kLevelLabelFiles || !bus || !m_hDepotWnd) return;
    m_FileFilter.clear();
    // Send returns only after the depot pane has handled the message, so the vector is ready on
    // the next line. If nothing is selected it stays empty, which means no file filter.
    bus->Send(WindowTarget::Attach(m_hDepotWnd, *bus), WM_GET_DEPOT_SELECTION,
              reinterpret_cast<uintptr_t>(&m_FileFilter), 0);
    if (atHave)
        for (std::wstring& spec : m_FileFilter)
            spec += kHaveRange;
    ApplyFilter();
}

void CLabelListCtrl::OnClearFileFilter()
{
    CQxListCtrl::Clear();
    m_FileFilter.clear();
    ApplyFilter();
}

void CLabelListCtrl::OnUserChanged()
{
    m_CurrentUser = CurrentUser();
    // Only the "me" filter depends on the user. Its rows belong to the former user and are
    // dropped; this method starts no new listing.
    if (m_OwnerFilterFlags & kOwnerMe)
    {
        Clear();
        UpdateCaption();
    }
}

// ---------------------------------------------------------------------------
// A label's files

void CLabelListCtrl::OnListFiles()
{
    const wxString name = GetSelectedItemText();
    // A second listing would mix its files with the count and text of the first.
    if (name.empty() || m_pListing) return;
    m_strItemName = name;
    // The label is noted now because the selection can move before the replies arrive, and they
    // must be reported under the right name.
    m_ListedLabel = name;
    m_LabelFileCount = 0;
    m_LabelFilesText.clear();
    CQxAppState* app = App();
    // The dialog needs the setting and a factory for the describe window; otherwise the files go
    // to the status log.
    m_FilesInDialog = app && app->m_Settings.m_LabelFilesInDialog.load() != 0 &&
                      CQxListCtrl::GetDescribeWindowFactory();
    auto command = std::make_unique<CCmd_Fstat>();
    command->Init(GetBusTarget(), true, false, 0);
    // "//...@name" stands for every file in the label: for label "rel1" the argument is
    // "//...@rel1".
    if (!command->RunFile(false, L"//...@" + name.ToStdWstring(), true, 0))
    {
        StatusBar(wxString());
        return;
    }
    // The pointer is kept only to recognise this command's replies, not to own it. OnFstatBatch
    // and OnFstatDone ignore replies whose command is a different one.
    m_pListing = command.release(); // the reply brings it back
    StatusBar(LoadStringResource(IDS_LABEL_LISTING_FILES));
}

void CLabelListCtrl::OnFstatBatch(const CQxFstatBatch& batch)
{
    // Batches of other listings would spoil the running count and text.
    if (!m_pListing || batch.command != m_pListing) return;
    for (const auto& file : batch.records)
    {
        if (!file) continue;
        ++m_LabelFileCount;
        const wxString rev = wxString::Format("%d", int(file->m_HeadRev));
        const wxString change = wxString::Format("%d", int(file->m_HeadChange));
        const wxString action = CQxFileStats::GetActionName(file->m_HeadAction);
        // For the dialog the lines are collected until OnFstatDone opens it; otherwise each file
        // is reported at once, with the label's name in the line.
        if (m_FilesInDialog)
            m_LabelFilesText +=
                FormatStringResource(IDS_LABEL_FILE_LINE,
                                     {file->m_DepotPath, rev, file->m_HeadType, change, action})
                    .ToStdWstring() +
                L"\n";
        else
            AddToStatus(
                FormatStringResource(IDS_LABEL_FILE_STATUS, {m_ListedLabel, file->m_DepotPath, rev,
                                                             file->m_HeadType, change, action})
                    .ToStdWstring(),
                kStatusInfo);
    }
}

void CLabelListCtrl::OnFstatDone(std::unique_ptr<CCmd_Fstat> command)
{
    if (!command || command.get() != m_pListing) return;
    // Cleared before the error is looked at, so a failed listing also lets a new one start.
    m_pListing = nullptr;
    StatusBar(wxString());
    if (command->GetError()) return;
    const wxString count = wxString::Format("%d", m_LabelFileCount);
    const wxString line = FormatStringResource(IDS_LABEL_FILE_COUNT, {m_ListedLabel, count});
    AddToStatus(line.ToStdWstring(), kStatusCompleted);
    // A label without files opens no window; the count in the status log says enough.
    if (m_FilesInDialog && m_LabelFileCount > 0)
    {
        m_LabelFilesText += L"\n" + line.ToStdWstring();
        QxDescribeSetup setup;
        setup.description = m_LabelFilesText;
        setup.objectName = m_ListedLabel;
        setup.caption = FormatStringResource(IDS_LABEL_FILES_CAPTION, {m_ListedLabel});
        setup.specType = kSpecLabel;
        setup.isLabel = true;
        IQxDescribeWindow* window = CQxListCtrl::GetDescribeWindowFactory()();
        // A window that could not be created is destroyed here and must not be registered with the
        // host below.
        if (window && !window->Create(this, setup))
        {
            window->DestroyWindow();
            window = nullptr;
        }
        if (window)
            if (IQxPaneHost* h = Host())
                if (auto* w = dynamic_cast<wxWindow*>(window)) h->AddModelessWindow(w);
    }
    m_LabelFilesText.clear();
}

void CLabelListCtrl::OnCompareLabels()
{
    IQxPaneHost* h = Host();
    MessageBus* bus = MessageBus::Current();
    if (!h || !bus || !m_hDepotWnd || ServerBusy()) return;
    wxWindow* top = wxGetTopLevelParent(this);
    CDiff2ObjsDlg dialog(top ? top : this);
    dialog.m_ObjectKind = CDiff2ObjsDlg::kLabels;
    dialog.m_Name1 = GetSelectedItemText();
    const TargetId self = GetBusTarget();
    // The dialog can ask for the pane of any kind, but only labels have one here. The lambda
    // copies the id and so does not depend on the pane object.
    dialog.m_PaneOfKind = [self](int kind) { return kind == CDiff2ObjsDlg::kLabels ? self : 0; };
    h->AddAppModalCount(1);
    const int result = dialog.DoModal();
    h->AddAppModalCount(-1);
    if (result != guiplatform::IDOK) return;
    // Both labels become whole-depot arguments, so "a" and "b" compare "//...@a" with "//...@b".
    const std::wstring first = L"//...@" + dialog.m_Name1.ToStdWstring();
    const std::wstring second = L"//...@" + dialog.m_Name2.ToStdWstring();
    auto command = std::make_unique<CCmd_Diff2>();
    // The depot pane shows the answer.
    command->Init(WindowTarget::Attach(m_hDepotWnd, *bus), true);
    CQxAppState* app = App();
    // The setting travels with the command, because the reply goes to the depot pane, which did
    // not start it and has to know how to show the result.
    command->m_CallerValue = app ? app->m_Settings.m_Diff2InDialog.load() : 0;
    command->m_Collect = command->m_CallerValue != 0;
    command->m_CallerText = first + L"\n" + second;
    if (!command->Run(first, second, 0, 0, L"", L"", false, false, true)) return;
    command.release(); // the depot pane's reply takes it
    StatusBar(LoadStringResource(IDS_DEPOT_DIFF2_RUNNING));
}

// ---------------------------------------------------------------------------
// The label form

void CLabelListCtrl::OnNewLabel()
{
    // The pane is brought up first, so the user sees where the request went even if it has to
    // wait.
    ShowLabelsPane();
    if (ServerBusy())
    {
        // The request is kept and OnLabelsDone calls this method again when the next listing has
        // arrived.
        m_NewLabelPending = true;
        return;
    }
    m_NewLabelPending = false;
    m_strItemName.clear();
    m_NewLabel = true;
    EditLabel(kNewSpecName);
}

void CLabelListCtrl::EditSpec(wxString* name)
{
    if (!name || name->empty()) return;
    m_strItemName = *name;
    m_NewLabel = false;
    EditLabel(*name);
}

// Fetches the form for a label, or for a new one when the name is kNewSpecName; the answer comes
// to OnEditSpecDone. m_pEditLabel must outlive this call, since the command is given the pointer
// and works with it until the form is closed.
void CLabelListCtrl::EditLabel(const wxString& name)
{
    if (m_Forms.WarnIfOpen(IDS_LABEL_FORM_TYPE)) return;
    // A label left from an earlier fetch is freed first, as the pointer is about to be
    // overwritten.
    delete m_pEditLabel;
    m_pEditLabel = new CQxLabel;
    if (!m_Forms.Fetch(
            [&](CCmd_EditSpec& command)
            { return command.Run(CCmd_Describe::kLabel, name.ToStdWstring(), m_pEditLabel); },
            IDS_LABEL_FETCHING_FORM))
    {
        // No reply will come for a command that did not start, so the label is freed here and the
        // pointer cleared against a second delete.
        delete m_pEditLabel;
        m_pEditLabel = nullptr;
    }
}

void CLabelListCtrl::OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command)
{
    if (!command) return;
    command->m_NameCheck = m_NewLabel;
    command->m_NewName = m_NewLabel;
    if (CQxPaneView* view = GetPaneView()) command->m_NameListView = intptr_t(view);
    // Set by OnSetView: the chosen files are added to the form's view before it opens. They are
    // cleared at once, or the next label edited would get them too.
    if (!m_ViewFiles.empty())
    {
        command->SetFormText(QxLabelForm::AddViewLines(command->GetFormText(), m_ViewFiles));
        m_ViewFiles.clear();
    }
    m_Forms.Open(command,
                 [this](CCmd_EditSpec&)
                 {
                     // The pointer is cleared together with the delete, so that neither EditLabel
                     // nor the destructor frees the label again.
                     delete m_pEditLabel;
                     m_pEditLabel = nullptr;
                 });
}

void CLabelListCtrl::OnSpecEditDone(CCmd_EditSpec* command, int result)
{
    // A reply for a form that is no longer open is ignored, before its pointer is used.
    if (!m_Forms.IsOpen(command)) return;
    CQxLabel* label = m_pEditLabel;
    // The label leaves the member here and is then either deleted or given to a row, so each path
    // has exactly one owner.
    m_pEditLabel = nullptr;
    // A label becomes a row only if something was stored and the list is in load state 2;
    // otherwise it is deleted, and delete on a null pointer does nothing.
    if (CQxListFormFlow::StoredNothing(result) || !label || m_nLoadState != 2)
        delete label;
    else
    {
        const std::wstring& form = command->GetSpecText();
        std::wstring name = QxUserForm::FieldValue(form, L"Label");
        // A new label's form may still hold the placeholder name. The name is then taken from the
        // one saved, and failing that from the name the command was started with.
        if (name.empty() || name == kNewSpecName) name = command->m_SavedName;
        if (name.empty()) name = command->GetObjectName();
        // The date is this machine's today in year/month/day form, so the row is right without
        // another listing.
        label->Create(name, QxUserForm::FieldValue(form, L"Owner"),
                      QxUserForm::FieldValue(form, L"Options"),
                      wxDateTime::Now().Format("%Y/%m/%d").ToStdWstring(),
                      GetSpecFieldValue(L"Description:", form));
        // A saved label without a row (renamed by its form, or its row
        // gone meanwhile) becomes a row of its own.
        long row = FindInList(name);
        if (row >= 0)
            UpdateLabelRow(label, row);
        else
        {
            AddLabelRow(label);
            // Sorting can move the new row, so its number is looked up again before it is
            // selected.
            ReSort();
            row = FindInList(name);
        }
        if (row >= 0) SelectRow(row, true);
    }
    // Runs whether or not anything was stored, so the form is always closed.
    m_Forms.Close(result);
}

void CLabelListCtrl::OnNewFromTemplate()
{
    IQxPaneHost* h = Host();
    const wxString templateName = GetSelectedItemText();
    if (!h || ServerBusy() || templateName.empty() || m_bEditWindowOpen ||
        ServerLevel() < kLevelLabelTemplate)
        return;
    m_strItemName = templateName;
    CQxFrameDialogs::TemplateName prompt;
    prompt.templateName = templateName.ToStdWstring();
    // The template's own name is refused, as the new label must not be the template itself.
    prompt.refused = {prompt.templateName};
    prompt.kind = kSpecLabel;
    h->AddAppModalCount(1);
    const bool ok = h->GetFrameDialogs().RunTemplateName(prompt);
    h->AddAppModalCount(-1);
    if (!ok || prompt.newName.empty()) return;
    // Makes OnEditSpecDone turn on the checks for a new name.
    m_NewLabel = true;
    delete m_pEditLabel;
    m_pEditLabel = new CQxLabel;
    if (!m_Forms.Fetch(
            [&](CCmd_EditSpec& command)
            {
                return command.RunWithTemplate(CCmd_Describe::kLabel, prompt.newName,
                                               prompt.templateName, m_pEditLabel);
            },
            IDS_LABEL_FETCHING_FORM))
    {
        delete m_pEditLabel;
        m_pEditLabel = nullptr;
    }
}

// ---------------------------------------------------------------------------
// A label's files

std::vector<std::wstring> CLabelListCtrl::DepotSelection()
{
    // Returns an empty list when there is no depot pane. DepotTarget succeeds only with a current
    // bus, so the pointer needs no second test.
    std::vector<std::wstring> specs;
    TargetId depot = 0;
    if (DepotTarget(depot))
        MessageBus::Current()->Send(depot, WM_GET_DEPOT_SELECTION,
                                    reinterpret_cast<uintptr_t>(&specs), 0);
    return specs;
}

// Writes the target only if there are a bus and a depot window; false means that there is nothing
// to send to.
bool CLabelListCtrl::DepotTarget(TargetId& target)
{
    MessageBus* bus = MessageBus::Current();
    if (!bus || !m_hDepotWnd) return false;
    target = WindowTarget::Attach(m_hDepotWnd, *bus);
    return target != 0;
}

// Opens the modeless add dialog and returns; its button arrives later as WM_LABEL_ADD_DONE in
// OnAddDone. The fields have to be filled before Create, which builds the window from them.
void CLabelListCtrl::OnAddReplace()
{
    IQxPaneHost* h = Host();
    const wxString label = GetSelectedItemText();
    if (!h || ModelessOpen() || label.empty()) return;
    m_strItemName = label;
    CQxAppState* app = App();
    const int choice = app ? app->m_Settings.m_LabelAddRplDefault.load() : 0;
    // Noted at opening, because the selection can change while the dialog stays open.
    m_AddLabel = label;
    m_DepotSelection = DepotSelection();
    auto* dialog = new CLabelAddReplace(this);
    dialog->m_LabelName = label;
    // The dialog gets the addresses of two members: it starts with the files in m_DepotSelection
    // and leaves the user's choice in m_AddFiles. Neither may be a local variable here.
    dialog->m_InitialFiles = &m_DepotSelection;
    dialog->m_Result = &m_AddFiles;
    dialog->m_Scope = choice;
    dialog->m_DefaultChoice = choice;
    dialog->m_RevisionMode = CLabelAddReplace::kNoRevision;
    const TargetId self = GetBusTarget();
    dialog->m_PaneOfKind = [self](int kind) -> TargetId
    {
        IQxWindowHost* windows = IQxWindowHost::Get();
        if (kind == CLabelAddReplace::kAtLabel) return self;
        if (!windows) return 0;
        if (kind == CLabelAddReplace::kAtChange) return windows->GetPaneTarget(kSubmittedPane);
        if (kind == CLabelAddReplace::kAtClient) return windows->GetPaneTarget(kClientsPane);
        return 0;
    };
    m_pAddReplaceDlg = dialog;
    // While this flag is set, ModelessOpen keeps other label operations and the refresh command
    // away. It must be lowered again if Create fails, or they would stay disabled.
    h->SetModelessOpDialog(true);
    if (!dialog->Create())
    {
        dialog->DestroyWindow();
        m_pAddReplaceDlg = nullptr;
        h->SetModelessOpDialog(false);
    }
}

// One dialog serves both commands; only the texts and the reply message differ, and the message
// later tells OnDeleteOrSyncDone what to do.
void CLabelListCtrl::OnDeleteOrSync(bool sync)
{
    IQxPaneHost* h = Host();
    const wxString label = GetSelectedItemText();
    if (!h || ModelessOpen() || label.empty()) return;
    m_strItemName = label;
    m_LabelFileCount = 0;
    m_LabelFilesText.clear();
    m_DelSyncLabel = label;
    m_DepotSelection = DepotSelection();
    auto* dialog = new CLabelDelSync(this);
    dialog->m_LabelName = label;
    dialog->m_Caption =
        FormatStringResource(sync ? IDS_LABEL_SYNC_CAPTION : IDS_LABEL_DELETE_CAPTION, {label});
    dialog->m_OkText = LoadStringResource(sync ? IDS_LABEL_SYNC_OK : IDS_LABEL_DELETE_OK);
    dialog->m_SelectSpecs = &m_DepotSelection;
    dialog->m_Result = &m_DelSyncFiles;
    dialog->m_ReplyMessage = sync ? WM_LABEL_SYNC_DONE : WM_LABEL_DELETE_DONE;
    m_pDelSyncDlg = dialog;
    h->SetModelessOpDialog(true);
    if (!dialog->Create())
    {
        dialog->DestroyWindow();
        m_pDelSyncDlg = nullptr;
        h->SetModelessOpDialog(false);
    }
}

void CLabelListCtrl::CloseAddReplace()
{
    if (!m_pAddReplaceDlg) return;
    // wx windows are destroyed through DestroyWindow and not deleted. With the pointer cleared,
    // ShowContextMenu stops raising the dialog and late replies are ignored.
    m_pAddReplaceDlg->DestroyWindow();
    m_pAddReplaceDlg = nullptr;
    if (IQxPaneHost* h = Host()) h->SetModelessOpDialog(false);
}

void CLabelListCtrl::CloseDelSync()
{
    if (!m_pDelSyncDlg) return;
    m_pDelSyncDlg->DestroyWindow();
    m_pDelSyncDlg = nullptr;
    if (IQxPaneHost* h = Host()) h->SetModelessOpDialog(false);
}

// Runs the dialog's choice. A preview leaves the dialog open for another try, while a real run or
// any other button closes it.
void CLabelListCtrl::OnAddDone(uintptr_t button, intptr_t preview)
{
    if (!m_pAddReplaceDlg) return;
    if (button == kReplyRun)
    {
        // The default choice is stored only on a real run, not on a preview.
        if (!preview)
            if (CQxAppState* app = App())
                app->m_Settings.SetLabelAddRplDefault(m_pAddReplaceDlg->m_DefaultChoice);
        if (m_AddFiles.empty())
            AddToStatus(LoadStringResource(IDS_LABEL_NO_FILES_CHOSEN).ToStdWstring(), kStatusInfo);
        else
        {
            auto command = std::make_unique<CCmd_LabelSynch>();
            command->Init(GetBusTarget(), true);
            const bool add = m_pAddReplaceDlg->m_Scope == CLabelAddReplace::kScopeAdd;
            // Passing the pane marks the run as a preview, and null as a real one. The scope was
            // read from the dialog above, before it is closed below.
            if (command->Run(m_AddLabel.ToStdWstring(), m_AddFiles, preview ? this : nullptr, false,
                             add))
            {
                command.release(); // the reply brings it back
                StatusBar(LoadStringResource(IDS_LABEL_SYNCING));
            }
        }
    }
    if (!preview || button != kReplyRun) CloseAddReplace();
}

void CLabelListCtrl::OnDeleteOrSyncDone(bool sync, uintptr_t button, intptr_t preview)
{
    if (!m_pDelSyncDlg) return;
    if (button == kReplyRun)
    {
        TargetId depot = 0;
        // With no files chosen nothing is started and a status line says so; after a preview the
        // dialog stays open for another choice.
        if (m_DelSyncFiles.empty())
            AddToStatus(LoadStringResource(IDS_LABEL_NO_FILES_CHOSEN).ToStdWstring(), kStatusInfo);
        else if (!sync)
        {
            // Each revision turned into "#none" takes the file out.
            std::vector<std::wstring> files = m_DelSyncFiles;
            // The part from the last '#' is replaced: "//depot/a.c#3" and plain "//depot/a.c" both
            // become "//depot/a.c#none". This is done on a copy, because m_DelSyncFiles belongs to
            // a dialog that stays open after a preview.
            for (std::wstring& file : files)
            {
                const size_t hash = file.rfind(L'#');
                if (hash != std::wstring::npos) file.erase(hash);
                file += L"#none";
            }
            auto command = std::make_unique<CCmd_LabelSynch>();
            command->Init(GetBusTarget(), true);
            if (command->Run(m_DelSyncLabel.ToStdWstring(), std::move(files),
                             preview ? this : nullptr, false, false))
            {
                command.release(); // the reply brings it back
                StatusBar(LoadStringResource(IDS_LABEL_SYNCING));
            }
        }
        else if (DepotTarget(depot))
        {
            // The depot pane reports the sync.
            auto command = std::make_unique<CCmd_Get>();
            command->Init(depot, true);
            // On success the command is left for the depot pane's reply; otherwise the unique_ptr
            // frees it.
            if (command->Run(m_DelSyncFiles, preview ? this : nullptr, false)) command.release();
        }
    }
    if (!preview || button != kReplyRun) CloseDelSync();
}

void CLabelListCtrl::OnLabelSyncDone(std::unique_ptr<CCmd_LabelSynch> command)
{
    if (!command) return;
    std::vector<std::wstring>& lines = command->GetStrList();
    CQxAppState* app = App();
    const bool detail = app && app->m_Settings.m_LabelShowPreviewDetail.load() != 0;
    // The single lines are reported only for a preview and only if the setting asks for them. The
    // count below is reported in every case.
    if (!lines.empty() && detail && command->IsPreview())
        // The lines came newest first.
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            AddToStatus(*line, kStatusInfo);
    AddToStatus(
        FormatStringResource(command->IsPreview() ? IDS_LABEL_PREVIEW_DONE : IDS_LABEL_SYNC_DONE,
                             {wxString::Format("%d", int(lines.size()))})
            .ToStdWstring(),
        kStatusCompleted);
    StatusBar(wxString());
}

void CLabelListCtrl::OnSetView()
{
    const wxString label = GetSelectedItemText();
    if (label.empty() || ServerBusy() || m_bEditWindowOpen) return;
    const wxString question = FormatStringResource(IDS_LABEL_SET_VIEW_QUESTION, {label});
    if (ShowAppMessageBox(this, question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // Read after the question is answered. Without a selection nothing is opened, so m_ViewFiles
    // cannot be left over for a later form. OnEditSpecDone uses it once the form has arrived.
    m_ViewFiles = DepotSelection();
    if (m_ViewFiles.empty()) return;
    m_strItemName = label;
    m_NewLabel = false;
    EditLabel(label);
}

void CLabelListCtrl::OnDropOption(int option)
{
    if (CQxAppState* app = App()) app->m_Settings.SetLabelDragDropOption(option);
}

void CLabelListCtrl::ShowDropMenu(bool onRow, const wxPoint& screen)
{
    CQxMenu menu;
    auto add = [&](uint32_t id, wxMenu& to)
    {
        wxUpdateUIEvent state(ToWx(id));
        GetCommandState(id, state);
        to.Append(ToWx(id), state.GetText());
        to.Enable(ToWx(id), !state.GetSetEnabled() || state.GetEnabled());
    };
    // These four commands act on one label, so they are offered only when the drop hit a row; the
    // two filters work without one.
    if (onRow)
    {
        for (uint32_t id : {ID_DEPOT_DROP_LABEL_ADD, ID_DEPOT_DROP_LABEL_DELETE,
                            ID_DEPOT_DROP_LABEL_SYNC, ID_DEPOT_DROP_LABEL_VIEW})
            add(id, menu);
        menu.AppendSeparator();
    }
    add(ID_PANE_FILTER_D, menu);
    add(ID_PANE_FILTER_E, menu);
    menu.AppendSeparator();
    // The submenu is made with new because the parent menu owns it after AppendSubMenu and deletes
    // it.
    auto* options = new wxMenu;
    const int stored = StoredDropOption();
    const bool known = stored >= kDropAddReplace && stored <= kDropSetView;
    for (const DropOptionCommand& entry : kDropOptions)
    {
        // Radio items added one after another form a group, so nothing may be put between them, or
        // more than one option could be checked.
        options->AppendRadioItem(ToWx(entry.command), LoadStringResource(entry.text));
        if (entry.option == (known ? stored : int(kDropShowMenu)))
            options->Check(ToWx(entry.command), true);
    }
    menu.AppendSubMenu(options, LoadStringResource(IDS_LABEL_MENU_DROP_OPTIONS));
    IQxPaneHost* h = Host();
    if (h) h->AddAppModalCount(1);
    PopUpListMenu(menu, screen);
    if (h) h->AddAppModalCount(-1);
}

// ---------------------------------------------------------------------------
// Drops of depot files

wxDragResult CLabelListCtrl::DragEnter(wxDataObject* data, wxDragResult, wxPoint)
{
    // The answer is worked out once on entry and kept for DragOver and Drop. It is reset first, so
    // a refused drag cannot inherit the permission of an earlier one.
    m_DropAllowed = false;
    if (!data || ServerBusy() || m_bEditWindowOpen) return wxDragNone;
    CQxPaneView* view = GetPaneView();
    CQxOleDropTarget* target = view ? view->GetPaneDropTarget() : nullptr;
    // When the pane's drop target already holds this data object, the format it matched is used;
    // otherwise the data is asked directly.
    const bool ours = target && target->GetDataObject() == data;
    const bool depotFiles = ours ? target->GetMatchingPair() == m_DepotFilesFormat
                                 : data->IsSupported(m_DepotFilesFormat);
    if (!depotFiles) return wxDragNone;
    m_DropAllowed = true;
    return wxDragCopy;
}

wxDragResult CLabelListCtrl::DragOver(wxDataObject*, wxDragResult, wxPoint point)
{
    // The busy state is tested again on each move, since a command or a form can start while the
    // drag is under way.
    if (ServerBusy() || m_bEditWindowOpen || !m_DropAllowed) return wxDragNone;
    // GTK's list draws no drop highlight: the row under the pointer is
    // selected and focused instead.
    wxPoint at = ClientToScreen(point);
    SelectAtPoint(&at);
    return wxDragCopy;
}

void CLabelListCtrl::DragLeave()
{
    // The row keeps its selection and focus.
}

// Does not act on the files itself: it tells the depot pane where the drop was and of which kind,
// and that pane goes on from there.
bool CLabelListCtrl::Drop(wxDataObject*, wxDragResult, wxPoint point)
{
    TargetId depot = 0;
    if (ServerBusy() || m_bEditWindowOpen || !m_DropAllowed || !DepotTarget(depot)) return false;
    // Only a pane not in front is brought there: showing it may reload it,
    // and the drop's row would go.
    if (IQxPaneHost* h = Host(); h && h->RightPaneShown() != kLabelsPane) ShowLabelsPane();
    // The row the drag was over.
    const bool overRow = GetSelectedItem() >= 0;
    // Kept apart from the copy below, as SelectAtPoint gets a pointer and could change it, and the
    // screen point is still needed for the message.
    const wxPoint screen = ClientToScreen(point);
    wxPoint at = screen;
    SelectAtPoint(&at);
    // The low 16 bits hold x and the high 16 bits y, each cut to a signed 16-bit value so that
    // negative coordinates survive. For x = -5 and y = 300 these are 0xFFFB and 0x012C, packed as
    // 0x012CFFFB.
    const uint32_t packed =
        (uint32_t(uint16_t(int16_t(screen.y))) << 16) | uint32_t(uint16_t(int16_t(screen.x)));
    // The depot pane, the drag's source, acts once its drag has ended.
    const uintptr_t kind = overRow || StoredDropOption() == kDropFilter ? kDropOnRow : kDropBeside;
    // A drop counts as on a row also when the stored option is kDropFilter, because filtering by
    // the dropped files needs no label under the pointer.
    MessageBus::Current()->Send(depot, WM_DROP_POINT, kind, intptr_t(packed));
    return true;
}
