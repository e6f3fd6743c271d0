/*
 * Fills a sorted list with submitted changelists fetched by worker commands and brings it up to
 * date in steps. RefreshList chooses between a full load, a small catch-up fetch and a question
 * for the highest number; FetchChanges starts the command, OnChangesBatch adds rows as they arrive
 * and OnChangesDone completes the load. m_MaxChange is the highest number held before the fetch
 * and must not move until it ends, while m_FetchMax collects the new highest. A server key goes
 * from a finished command to its follow-up, or is released. The rows hold plain pointers into
 * m_Changes, so rows are removed before the changes they show.
 */
#include "COldChgListCtrl.h"

#include "CCmd_Changes.h"
#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_Fix.h"
#include "CCmd_Fixes.h"
#include "CCmd_MaxChange.h"
#include "CQxAppState.h"
#include "CQxMenu.h"
#include "CQxPaneView.h"
#include "CQxSettings.h"
#include "CommandIds.h"
#include "IQxDescribeWindow.h"
#include "IQxPaneHost.h"
#include "MsecTimer.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/toplevel.h>

#include <algorithm>
#include <cwchar>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::QxMessageEvent;

namespace
{
constexpr int kSubmittedPane = 6;
constexpr int kChangeImage = 8;
constexpr int kMsPerMinute = 60000;
constexpr int kChangesPerMinute = 10;
constexpr int kChangesAtLeast = 20;
// Changes asked for beyond the difference of two highest numbers: those
// submitted while the fetch starts.
constexpr int kMaxChangeMargin = 10;
constexpr int kDefaultWidths[COldChgListCtrl::kColumns] = {90, 90, 130, 200};
// The order is shared with kDefaultWidths, the texts from RowTexts and the case numbers in
// CompareItems; a new column has to be added in all four.
constexpr uint32_t kHeadings[COldChgListCtrl::kColumns] = {
    IDS_SUBMITTED_COLUMN_CHANGE, IDS_SUBMITTED_COLUMN_DATE, IDS_SUBMITTED_COLUMN_USER,
    IDS_FORM_DESCRIPTION_TAG};

// The operations on the selected change, in the context menu's order.
constexpr uint32_t kOperations[] = {ID_DESCRIBE_CHANGE,        ID_PENDING_EDIT_CHANGE_FORM,
                                    ID_SUBMITTED_SYNC,         ID_DEPOT_INTEGRATE_SPECS,
                                    ID_DEPOT_INTEGRATE_BRANCH, ID_PENDING_REMOVE_FIX,
                                    ID_PENDING_ADD_FIX,        ID_STATUS_FIND_IN_DEPOT};

// The row data is the address that AddChangeRow stored. It is borrowed: m_Changes owns the object.
const CQxChange* ChangeOf(uintptr_t data)
{
    return reinterpret_cast<const CQxChange*>(data);
}
} // namespace

COldChgListCtrl::COldChgListCtrl()
{
    m_nSpecType = kSpecChange;
    m_nImage = kChangeImage;
    // Column 0 descending puts the highest change number on top until the user sorts otherwise.
    m_nSortColumn = 0;
    m_bSortAscending = false;
    m_strTypeName = LoadStringResource(IDS_SUBMITTED_TYPE_NAME);
    m_DepotFilesFormat.SetId(LoadStringResource(IDS_DEPOT_PATHS_FORMAT));
    m_JobFormat.SetId(LoadStringResource(IDS_JOB_NAMES_FORMAT));
    m_ClientFormat.SetId(LoadStringResource(IDS_CLIENT_NAMES_FORMAT));
    m_UserFormat.SetId(LoadStringResource(IDS_USER_NAMES_FORMAT));
    // The filters of the last session apply from the first fetch on. The names are taken even when
    // their flag is off.
    if (CQxSettings* s = Settings())
    {
        m_FilteredByUser = s->m_FilteredByUser.load() ? 1 : 0;
        m_FilteredByClient = s->m_FilteredByClient.load() ? 1 : 0;
        m_UserFilter = s->m_UserFilter.Get();
        m_ClientFilter = s->m_ClientFilter.Get();
    }
}

COldChgListCtrl::~COldChgListCtrl()
{
    // The rows point into m_Changes: the window and its rows go first.
    SendDestroyEvent();
}

bool COldChgListCtrl::Create(wxWindow* parent, wxWindowID id)
{
    // The base creates the window, and the layout and column calls below need it, so nothing else
    // is done if that fails.
    if (!CQxListCtrl::Create(parent, id)) return false;
    Bind(wxEVT_QX_MESSAGE, &COldChgListCtrl::OnBusMessage, this);
    int widths[kColumns];
    std::copy(std::begin(kDefaultWidths), std::end(kDefaultWidths), widths);
    // The layout call gets the widths before InsertColumns does, so that the columns are made with
    // the result.
    RestoreColumnLayout(widths, kColumns, wxString(L"Submitted Changes"));
    std::vector<wxString> names;
    for (uint32_t heading : kHeadings)
        names.push_back(LoadStringResource(heading));
    InsertColumns(names, widths);
    m_Header.SetSortImage(m_nSortColumn, m_bSortAscending);

    const auto toWx = [](uint32_t command) { return guiplatform::CommandIds::ToWx(command); };
    for (uint32_t command :
         {ID_PANE_REFRESH, ID_VIEW_SUBMITTED_OF_USER, ID_VIEW_SUBMITTED_OF_CLIENT})
        Bind(
            wxEVT_UPDATE_UI,
            [this, command](wxUpdateUIEvent& e)
            {
                CQxAppState* app = GetAppState();
                bool enable = app && !app->m_ServerState.IsBusy();
                IQxPaneHost* host = QxPaneHost();
                // Only the refresh command also waits for a modeless operation dialog to close.
                // Without a host that extra condition does not apply.
                if (command == ID_PANE_REFRESH)
                    enable = enable && !(host && host->IsModelessOpDialog());
                e.Enable(enable);
            },
            toWx(command));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnRefresh(); }, toWx(ID_PANE_REFRESH));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnClearFilter(); }, toWx(ID_PANE_FILTER_CLEAR_C));
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e)
        {
            IQxPaneHost* host = QxPaneHost();
            // With a host, the return value of SetMenuItemBitmap decides the enabling; without one
            // the rule is used directly.
            e.Enable(host ? host->SetMenuItemBitmap(e, CanClearFilter()) : CanClearFilter());
        },
        toWx(ID_PANE_FILTER_CLEAR_C));
    for (uint32_t command : kOperations)
    {
        Bind(wxEVT_MENU, &COldChgListCtrl::OnCommand, this, toWx(command));
        Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& e)
            {
                // A command that GetCommandState does not settle is skipped, so that a handler
                // further up can set its state.
                if (!GetCommandState(guiplatform::CommandIds::FromWx(e.GetId()), e)) e.Skip();
            },
            toWx(command));
    }
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnFilterByDepotSelection(); },
        toWx(ID_DEPOT_DROP_SUBMITTED));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnFilterDialog(); }, toWx(ID_PANE_FILTER_C));
    Bind(
        wxEVT_UPDATE_UI,
        [](wxUpdateUIEvent& e)
        {
            CQxAppState* app = GetAppState();
            const bool idle = app && !app->m_ServerState.IsBusy();
            e.SetText(LoadStringResource(IDS_SUBMITTED_MENU_FILTER));
            IQxPaneHost* host = QxPaneHost();
            e.Enable(host ? host->SetMenuItemBitmap(e, idle) : idle);
        },
        toWx(ID_PANE_FILTER_C));
    // Describe Changelist: the frame asks for the number and this list
    // shows the changelist.
    Bind(
        wxEVT_UPDATE_UI,
        [](wxUpdateUIEvent& e)
        {
            CQxAppState* app = GetAppState();
            e.Enable(app && !app->m_ServerState.IsBusy());
        },
        toWx(ID_CHANGE_DESCRIBE_NAMED));
    // Copy takes the selected change's number: without one it has nothing
    // to copy.
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(GetSelectedItem() >= 0); },
        wxID_COPY);
    UpdateFilterCaption();
    return true;
}

CQxSettings* COldChgListCtrl::Settings() const
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_Settings : nullptr;
}

void COldChgListCtrl::SetStatusText(const wxString& text)
{
    if (IQxPaneHost* host = QxPaneHost()) host->SetStatusBarText(text);
}

void COldChgListCtrl::ReleaseKey(int key)
{
    if (!key) return;
    if (CQxAppState* app = GetAppState()) app->ReleaseServerLock(key);
}

// Zero stands for no limit, and is also the answer without settings. OnChangesDone looks for a gap
// only when the maximum is above zero.
int COldChgListCtrl::FullLoadCount() const
{
    CQxSettings* s = Settings();
    if (!s || s->m_FetchAllChanges.load()) return 0;
    return s->m_FetchChangeCount.load();
}

// ---------------------------------------------------------------------------
// Rows

std::wstring COldChgListCtrl::FlattenDescription(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
    {
        // A carriage return becomes a blank and the line feed after it is dropped, so "a\r\nb"
        // turns into "a b" with one blank, not two.
        if (c == L'\t' || c == L'\n') continue;
        out += c == L'\r' ? L' ' : c;
    }
    return out;
}

std::vector<std::wstring> COldChgListCtrl::RowTexts(const CQxChange& change)
{
    wchar_t number[16];
    // Pads to five digits: 42 becomes 00042, while 123456 keeps its six. The longest 32-bit value
    // takes 11 characters, so 16 are enough. The refresh methods keep the selected row's text and
    // find the row again by it, so the format must stay the same between loads.
    std::swprintf(number, 16, L"%05d", int(change.m_ChangeNumber));
    return {number, change.m_Date, change.m_User, FlattenDescription(change.m_Description)};
}

void COldChgListCtrl::AddChangeRow(std::unique_ptr<CQxChange> change)
{
    // Older servers are not handed the user and client names: the list
    // filters itself, on the exact names.
    if (!m_FetchNamesPassed)
    {
        // The field holds user and client joined by an at sign: "ann@ws1" gives user ann and
        // client ws1. Without the sign the whole text is used for both comparisons.
        const size_t at = change->m_User.find(L'@');
        const std::wstring user =
            at == std::wstring::npos ? change->m_User : change->m_User.substr(0, at);
        const std::wstring client =
            at == std::wstring::npos ? change->m_User : change->m_User.substr(at + 1);
        // A change dropped here gets no row and no entry in m_Listed, but OnChangesBatch has
        // already counted it and raised m_FetchMax. Later fetches thus treat it as seen.
        if (m_FilteredByUser && user != m_UserFilter) return;
        if (m_FilteredByClient && client != m_ClientFilter) return;
    }
    m_Listed.insert(change->m_ChangeNumber);
    // The address is taken before the move below. It stays valid because moving a unique_ptr, also
    // when the container grows, does not move the object it owns.
    AddRow(RowTexts(*change), reinterpret_cast<uintptr_t>(change.get()));
    m_Changes.push_back(std::move(change));
    ++m_RowCount;
}

void COldChgListCtrl::Clear()
{
    Freeze();
    // Rows go before m_Changes is emptied, since their data points at its objects.
    DeleteAllRows();
    Thaw();
    m_Changes.clear();
    m_Listed.clear();
    m_RowCount = 0;
    // Zero marks the list as holding nothing, which makes the next RefreshList a full load.
    m_MaxChange = 0;
    m_LastFetchTick = 0;
    CQxListCtrl::Clear();
}

// ---------------------------------------------------------------------------
// Refresh

void COldChgListCtrl::OnRefresh()
{
    // Taken before Clear removes the rows. OnChangesDone looks this text up to select the same
    // change again.
    const wxString selected = GetSelectedItemText();
    if (!selected.empty()) m_strReselect = selected;
    m_MaxChange = 0;
    Clear();
    RefreshList();
}

void COldChgListCtrl::RefreshList()
{
    // A fetch under way brings the list up to date already; a second one
    // would interleave its rows with the first's.
    if (m_nLoadState == 1) return;
    IQxPaneHost* host = QxPaneHost();
    if (host) host->NotePaneRefreshed(kSubmittedPane);
    const wxString selected = GetSelectedItemText();
    if (!selected.empty()) m_strReselect = selected;
    CQxSettings* s = Settings();
    if (!s) return;
    // There are three ways from here: with nothing held, a full load; long after the last fetch, a
    // question for the highest number, which OnMaxChangeDone follows up; otherwise a small fetch
    // straight away.
    if (m_MaxChange == 0)
    {
        FetchChanges(FullLoadCount(), 0);
        return;
    }
    // Unsigned 32-bit subtraction stays right when the tick count wraps round to zero between the
    // two readings.
    const uint32_t elapsed = MsecTimer::Ticks() - m_LastFetchTick;
    if (elapsed > kMaxChangeAfterMs)
    {
        auto command = std::make_unique<CCmd_MaxChange>();
        command->Init(GetBusTarget(), true, true, 0);
        // A refused command stays with the unique_ptr and is deleted at the end of the block.
        if (command->Run())
        {
            command.release(); // the worker's until its reply
            SetStatusText(LoadStringResource(IDS_SUBMITTED_CHECKING));
        }
        else
            SetStatusText(wxString());
        return;
    }
    // Only full minutes count: 150000 ms give 2 * 10 + 20 = 40 changes, and anything under a
    // minute gives 20. Changes already held are sorted out in OnChangesBatch.
    int count = int(elapsed / kMsPerMinute) * kChangesPerMinute + kChangesAtLeast;
    if (!s->m_FetchAllChanges.load() && count > s->m_FetchChangeCount.load())
    {
        // As many as a full load: load in full.
        count = s->m_FetchChangeCount.load();
        // This also sets m_MaxChange to zero, so the fetch accepts every number and needs no gap
        // check. With a count of 40 and a limit of 30, the list is emptied and 30 are fetched.
        Clear();
    }
    FetchChanges(count, 0);
}

// Starts a fetch and returns at once; the rows come through OnBusMessage. The key is the server
// lock taken over from an earlier command, or 0 for none. On false the key has already been
// released here, so the caller must not release it again.
bool COldChgListCtrl::FetchChanges(int maximum, int key)
{
    m_FetchMax = 0;
    m_FetchMaximum = maximum;
    // Remembers where the list ended when the fetch began, for the gap test in OnChangesDone.
    // Zero, as after Clear, turns that test off.
    m_FetchHeld = m_MaxChange;
    m_FetchReceived = 0;
    m_FetchLowest = 0;
    // The command passes them from this level on, as it reads it now.
    m_FetchNamesPassed = QxServerLevel() >= kLevelChangesByUserOrClient;
    auto command = std::make_unique<CCmd_Changes>();
    command->Init(GetBusTarget(), true, false, key);
    CQxSettings* s = Settings();
    // A filter that is switched on but has an empty name is not passed to the command.
    const std::wstring* user = m_FilteredByUser && !m_UserFilter.empty() ? &m_UserFilter : nullptr;
    const std::wstring* client =
        m_FilteredByClient && !m_ClientFilter.empty() ? &m_ClientFilter : nullptr;
    // Shortened descriptions need both a server that offers them and the user's setting; in all
    // other cases the long form is asked for.
    const int description =
        QxServerLevel() >= kLevelLongDescriptions && s && s->m_UseShortSubmittedDesc.load()
            ? CCmd_Changes::kLongCut
            : CCmd_Changes::kLong;
    if (!command->Run(CCmd_Changes::kSubmitted, description, m_FileFilter, maximum,
                      m_IncludeIntegrations, user, client))
    {
        // No reply will come from a command that did not start, so the key is given back here.
        ReleaseKey(key);
        SetStatusText(wxString());
        return false;
    }
    command.release(); // the worker's until its reply
    SetStatusText(LoadStringResource(IDS_SUBMITTED_FETCHING));
    // Set only once the command runs. RefreshList turns away further refreshes while a load is
    // under way.
    MarkUpdating();
    return true;
}

// Receives the answers of the worker commands and of the dialogs opened for this list. TakePayload
// moves the object out of the event into the handler's unique_ptr, so it can be taken only once
// and is freed when the handler is done with it.
void COldChgListCtrl::OnBusMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_CHANGES_DONE:
        // One message has two forms: batches of rows while the command runs, and the command
        // itself at the end. The payload types differ, so the parameter must be tested before the
        // payload is taken.
        if (event.GetLParam() == CCmd_Changes::kBatchLParam)
        {
            if (auto batch = event.TakePayload<CQxChangeBatch>())
                OnChangesBatch(std::make_unique<CQxChangeList>(std::move(batch->changes)));
        }
        else
            OnChangesDone(event.TakePayload<CCmd_Changes>());
        break;
    case WM_MAXCHANGE_DONE:
        OnMaxChangeDone(event.TakePayload<CCmd_MaxChange>());
        break;
    case WM_UPDATE_CMD_UI:
        // The depot pane asks for the clear-filter rule.
        if (auto* ui = reinterpret_cast<wxUpdateUIEvent*>(event.GetLParam()))
            ui->Enable(CanClearFilter());
        event.SetResult(0);
        break;
    case WM_SUBMITTED_REFRESH:
        RefreshList();
        event.SetResult(0);
        break;
    case WM_FIX_DONE:
        OnFixDone(event.TakePayload<CCmd_Fix>());
        event.SetResult(0);
        break;
    case WM_JOBS_DONE:
        OnJobsForFixes(long(event.GetWParam()));
        event.SetResult(0);
        break;
    case WM_FIXES_DONE:
        OnFixesDone(event.TakePayload<CCmd_Fixes>());
        event.SetResult(0);
        break;
    case WM_FIXES_CHOSEN:
        OnFixesChosen(int(event.GetWParam()));
        event.SetResult(0);
        break;
    case WM_DESCRIBE_DONE:
        OnDescribeDone(event.TakePayload<CCmd_Describe>());
        event.SetResult(0);
        break;
    case WM_BROWSE_DIALOG_DONE:
        OnBrowseDialogDone(int(event.GetWParam()),
                           reinterpret_cast<IQxDescribeWindow*>(event.GetLParam()));
        event.SetResult(1);
        break;
    case WM_EDITSPEC_DONE:
        OnEditSpecDone(event.TakePayload<CCmd_EditSpec>());
        event.SetResult(0);
        break;
    case WM_SPEC_EDIT_DONE:
        OnSpecEditDone(reinterpret_cast<CCmd_EditSpec*>(event.GetWParam()), int(event.GetLParam()));
        event.SetResult(0);
        break;
    case WM_SYNC_OPTIONS_CHOSEN:
        OnSyncOptionsChosen(int(event.GetWParam()), int(event.GetLParam()));
        event.SetResult(0);
        break;
    case WM_ROLLBACK_SYNC_DONE:
    // Both messages share one handler; the flag tells it whether the answer belongs to the
    // preview.
    case WM_ROLLBACK_PREVIEW_DONE:
        OnRollbackDone(event.TakePayload<CCmd_Describe>(),
                       event.GetMessage() == WM_ROLLBACK_PREVIEW_DONE);
        event.SetResult(0);
        break;
    case WM_DESCRIBE_INTEG_DONE:
        OnDescribeIntegDone(event.TakePayload<CCmd_Describe>());
        event.SetResult(0);
        break;
    case WM_DESCRIBE_SPEC_DONE:
        OnDescribeFilesDone(event.TakePayload<CCmd_Describe>());
        event.SetResult(0);
        break;
    case WM_SYNC_DONE:
        // The depot pane updates its items and reports the sync.
        SetStatusText(wxString());
        // The payload is passed on to the depot pane with the message, so this list no longer owns
        // it.
        SendToDepot(WM_SYNC_DONE, event.GetWParam(), event.GetLParam(),
                    event.TakePayload<guiplatform::MessagePayload>());
        event.SetResult(0);
        break;
    default:
        event.Skip();
        break;
    }
}

// Adds the new changes of one batch. With 100 held, a batch of 103, 102, 101, 100 and 99 adds
// three rows, counts five as received and leaves 99 as the lowest.
void COldChgListCtrl::OnChangesBatch(std::unique_ptr<CQxChangeList> batch)
{
    if (!batch) return;
    Freeze();
    for (auto& change : *batch)
    {
        if (!change) continue;
        const int32_t number = change->m_ChangeNumber;
        // Counts what the server sent, before any filtering, because OnChangesDone compares it
        // with the number asked for.
        ++m_FetchReceived;
        if (m_FetchLowest == 0 || number < m_FetchLowest) m_FetchLowest = number;
        // The first test drops what was held before the fetch. The second drops what the same load
        // has already listed, as happens when a gap makes OnChangesDone ask again for a larger
        // range.
        if (number <= m_MaxChange || m_Listed.count(number)) continue;
        m_FetchMax = std::max(m_FetchMax, number);
        AddChangeRow(std::move(change));
    }
    Thaw();
}

void COldChgListCtrl::OnChangesDone(std::unique_ptr<CCmd_Changes> command)
{
    if (!command) return;
    // Copied out because the command may be destroyed before the key is used.
    int key = command->GetServerKey();
    IQxPaneHost* host = QxPaneHost();
    const bool failed = command->GetError();
    // A full answer whose oldest change still lies above the ones held
    // leaves a gap: those in between would never be listed. Ask again
    // for as many as the numbers can hold, under the same key.
    if (!failed && !(host && host->IsClosing()) && m_FetchHeld > 0 && m_FetchMaximum > 0 &&
        m_FetchReceived >= m_FetchMaximum && m_FetchLowest > m_FetchHeld + 1)
    {
        // With 100 held and 20 asked for, an answer of 131 to 150 leaves 101 to 130 unlisted: 131
        // is above 101, so 150 - 100 + 10 = 60 are asked for. The lowest number stands in when no
        // row was new.
        const int32_t newest = std::max(m_FetchMax, m_FetchLowest);
        // FetchChanges sets m_FetchMax back to zero, but the rows of this first answer stay
        // listed. Their highest number is put back whether or not the second fetch starts.
        const int32_t added = m_FetchMax;
        command.reset();
        if (FetchChanges(int(newest - m_FetchHeld) + kMaxChangeMargin, key))
        {
            m_FetchMax = added;
            return;
        }
        key = 0; // given back by the refused fetch
        m_FetchMax = added;
    }
    if (failed)
        MarkNotUpdated();
    else
    {
        MarkUpdated();
        // Only a successful fetch restarts the clock. After a failure the next refresh still
        // measures from the last good one and so asks for enough changes.
        m_LastFetchTick = MsecTimer::Ticks();
        if (m_RowCount == 0) m_nLoadState = 0;
    }
    // Raised only now: OnChangesBatch drops numbers up to m_MaxChange, so raising it between
    // batches would lose lower numbers that arrive later in the same fetch.
    m_MaxChange = std::max(m_MaxChange, m_FetchMax);
    ReSort();
    if (GetRowCount() > 0)
    {
        // Looked up after sorting, as the row numbers change. A change that is no longer listed,
        // or no earlier selection, selects the first row.
        const int row = m_strReselect.empty() ? -1 : FindInList(m_strReselect);
        SelectRow(row >= 0 ? row : 0, true);
    }
    AddToStatus(FormatStringResource(IDS_SUBMITTED_LISTED, {wxString::Format("%d", m_RowCount)})
                    .ToStdWstring(),
                kStatusQuiet);
    if (command) command.reset();
    // Does nothing for key 0, which is what a refused second fetch leaves behind.
    ReleaseKey(key);
    SetStatusText(wxString());
    if (host) host->ContinueStartup(false);
    MarkUpdated();
    if (m_SwitchAfterLoad && host)
    {
        // Filtered by a depot drop: the pane shows its new rows.
        m_SwitchAfterLoad = false;
        // Runs the view command through the host window as if it had been chosen from the menu.
        // The flag is cleared first, so the switch happens once.
        wxCommandEvent show(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_VIEW_SUBMITTED));
        show.SetEventObject(&host->HostWindow());
        host->HostWindow().ProcessWindowEvent(show);
    }
}

// Continues a refresh that first asked for the highest number. The command's key is either
// released here or handed to FetchChanges, which keeps the lock across both steps.
void COldChgListCtrl::OnMaxChangeDone(std::unique_ptr<CCmd_MaxChange> command)
{
    if (!command) return;
    const int key = command->GetServerKey();
    IQxPaneHost* host = QxPaneHost();
    const int32_t highest = command->GetMaxChange();
    const bool failed = command->GetError() || (host && host->IsClosing());
    command.reset();
    // An equal number means nothing was added, so the list stays as it is without a fetch.
    if (failed || highest == m_MaxChange)
    {
        ReleaseKey(key);
        SetStatusText(wxString());
        return;
    }
    // The list holds numbers the server does not reach, so it is emptied and loaded in full. In
    // the other case the difference sets the size: 130 against 120 held asks for 10 + 10 = 20.
    if (highest < m_MaxChange)
    {
        Clear();
        FetchChanges(FullLoadCount(), key);
    }
    else
        FetchChanges(int(highest - m_MaxChange) + kMaxChangeMargin, key);
}

// ---------------------------------------------------------------------------
// Sorting

std::wstring COldChgListCtrl::SortableDate(const std::wstring& date)
{
    // Turns "03/15/2024" into "20240315", so that comparing text compares dates. Text in another
    // form is returned as it is. The length test matters because substr(6) throws on anything
    // shorter than six characters.
    if (date.size() < 6 || date[2] != L'/') return date;
    return date.substr(6) + date.substr(0, 2) + date.substr(3, 2);
}

// Returns a negative, zero or positive value for two rows. Missing data counts as equal.
int COldChgListCtrl::CompareItems(uintptr_t data1, uintptr_t data2, int column)
{
    const CQxChange* a = ChangeOf(data1);
    const CQxChange* b = ChangeOf(data2);
    if (!a || !b) return 0;
    // Swapping the two once reverses the order for every column, so the cases below only describe
    // ascending order.
    if (!m_bSortAscending) std::swap(a, b);
    switch (column)
    {
    case 0:
        // Compares the numbers themselves, not the padded texts, which would put 100000 before
        // 99999.
        return a->m_ChangeNumber < b->m_ChangeNumber ? -1 : a->m_ChangeNumber > b->m_ChangeNumber;
    case 1:
    {
        // Both rearranged by the first one's form, as they come from one server.
        std::wstring da = a->m_Date, db = b->m_Date;
        if (da.size() > 2 && da[2] == L'/')
        {
            da = SortableDate(da);
            db = SortableDate(db);
        }
        return da.compare(db);
    }
    case 2:
        return CompareServerCase(a->m_User, b->m_User);
    case 3:
        return a->m_Description.compare(b->m_Description);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Filters

void COldChgListCtrl::UpdateFilterCaption()
{
    // Joins the active filters in the order client, user, files. Client ws1 with files a and b
    // gives the client label, then "ws1; a, b": semicolons between the kinds, commas between
    // files.
    std::wstring text;
    auto add = [&text](const std::wstring& part)
    {
        if (!text.empty()) text += L"; ";
        text += part;
    };
    if (m_FilteredByClient)
        add(LoadStringResource(IDS_SUBMITTED_FILTER_CLIENT).ToStdWstring() + L" " + m_ClientFilter);
    if (m_FilteredByUser)
        add(LoadStringResource(IDS_SUBMITTED_FILTER_USER).ToStdWstring() + L" " + m_UserFilter);
    std::wstring files;
    for (const auto& spec : m_FileFilter)
        files += (files.empty() ? L"" : L", ") + spec;
    if (!files.empty()) add(files);
    m_strCaption = text.empty() ? LoadStringResource(IDS_SUBMITTED_TYPE_NAME)
                                : FormatStringResource(IDS_SUBMITTED_FILTERED_CAPTION, {text});
    if (CQxPaneView* view = GetPaneView()) view->UpdateCaption();
}

// An empty name switches the user filter off; the client filter is left alone, and both can be on
// together. The members are set before OnRefresh, because FetchChanges and AddChangeRow read the
// filter from them and not from the settings.
void COldChgListCtrl::SetUserFilter(const std::wstring& name)
{
    m_UserFilter = name;
    m_FilteredByUser = name.empty() ? 0 : 1;
    if (CQxSettings* s = Settings())
    {
        s->SetUserFilter(name);
        s->SetFilteredByUser(m_FilteredByUser);
    }
    SaveFileFilter();
    UpdateFilterCaption();
    OnRefresh();
}

// Works as SetUserFilter does, for the client name. The list is emptied and loaded in full, since
// its rows were chosen under the old filter.
void COldChgListCtrl::SetClientFilter(const std::wstring& name)
{
    m_ClientFilter = name;
    m_FilteredByClient = name.empty() ? 0 : 1;
    if (CQxSettings* s = Settings())
    {
        s->SetClientFilter(name);
        s->SetFilteredByClient(m_FilteredByClient);
    }
    SaveFileFilter();
    UpdateFilterCaption();
    OnRefresh();
}

// Empties the list but starts no fetch; OnClearFilter does that afterwards. Only the two flags are
// switched off, in the settings and here, while the names stay: FetchChanges looks at the flag
// before the name.
void COldChgListCtrl::ClearFilter()
{
    Clear();
    if (CQxSettings* s = Settings())
    {
        s->SetFilteredByUser(0);
        s->SetFilteredByClient(0);
    }
    m_FilteredByUser = 0;
    m_FilteredByClient = 0;
    m_IncludeIntegrations = false;
    m_FileFilter.clear();
    UpdateFilterCaption();
    SaveFileFilter();
}

bool COldChgListCtrl::CanClearFilter() const
{
    CQxAppState* app = GetAppState();
    return app && !app->m_ServerState.IsBusy() && HasFilter();
}

void COldChgListCtrl::OnClearFilter()
{
    CQxAppState* app = GetAppState();
    // Tested again when the command runs, because the server may have become busy since the menu
    // item was last updated.
    if (!app || app->m_ServerState.IsBusy()) return;
    ClearFilter();
    OnRefresh();
}

// ---------------------------------------------------------------------------
// Context menu

void COldChgListCtrl::ShowContextMenu(wxWindow* window, wxPoint point)
{
    (void)window;
    IQxPaneHost* host = QxPaneHost();
    wxWindow* owner =
        host ? static_cast<wxWindow*>(&host->HostWindow()) : wxGetTopLevelParent(this);
    if (owner) owner->Raise();
    int row = -1;
    // Both values are passed by address, so the call can set the row and move the point. A row of
    // -1 means no change is under the menu, and the entries for a single change are then left out.
    GetContextMenuTarget(&row, &point);
    if (row >= 0) SelectRow(row, false);
    CQxMenu menu;
    auto add = [&](uint32_t id, wxMenu& into)
    {
        // The event is never sent; it only carries the answer of GetCommandState. The command
        // number is the text that remains if no other is set, and an item whose enabling was not
        // decided is enabled.
        wxUpdateUIEvent state(guiplatform::CommandIds::ToWx(id));
        state.SetText(wxString::Format("%u", id));
        GetCommandState(id, state);
        into.Append(guiplatform::CommandIds::ToWx(id), state.GetText());
        into.Enable(guiplatform::CommandIds::ToWx(id),
                    !state.GetSetEnabled() || state.GetEnabled());
    };
    if (row >= 0)
    {
        add(ID_DESCRIBE_CHANGE, menu);
        add(ID_PENDING_EDIT_CHANGE_FORM, menu);
        menu.AppendSeparator();
        add(ID_SUBMITTED_SYNC, menu);
        add(ID_STATUS_FIND_IN_DEPOT, menu);
        // Created with new because the menu takes ownership of a submenu appended to it.
        auto* integrate = new wxMenu;
        add(ID_DEPOT_INTEGRATE_SPECS, *integrate);
        add(ID_DEPOT_INTEGRATE_BRANCH, *integrate);
        menu.AppendSubMenu(integrate, LoadStringResource(IDS_SUBMITTED_MENU_INTEGRATE));
        add(ID_PENDING_ADD_FIX, menu);
        add(ID_PENDING_REMOVE_FIX, menu);
        menu.AppendSeparator();
    }
    menu.Append(guiplatform::CommandIds::ToWx(ID_PANE_FILTER_C),
                LoadStringResource(IDS_SUBMITTED_MENU_FILTER));
    wxMenuItem* clear = menu.Append(guiplatform::CommandIds::ToWx(ID_PANE_FILTER_CLEAR_C),
                                    LoadStringResource(IDS_MENU_CLEAR_FILTER));
    menu.AppendSeparator();
    menu.Append(guiplatform::CommandIds::ToWx(ID_VIEW_REFRESH_ACTIVE_PANE),
                LoadStringResource(IDS_MENU_REFRESH));
    if (host) host->AppendToolsToContextMenu(&menu);
    if (!owner) return;
    // Sends update events for the items, which may change their states. The clear item is set
    // after it, so that this list's own rule has the last word.
    menu.UpdateUI(GetEventHandler());
    clear->Enable(CanClearFilter());
    PopUpListMenu(menu, point);
}
