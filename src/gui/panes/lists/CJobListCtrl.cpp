/*
 * Shows the server's jobs as rows of a list pane; the data of a row is a heap CQxJob that the list
 * owns. RefreshList settles the columns first, either five built-in ones or those of the jobspec,
 * and only then does FetchJobs ask for rows. Replies arrive as bus messages, and OnBusMessage
 * hands each command to the handler that fills columns, rows or the edit form. The text filter and
 * the depot file specs are members that the filter commands change before they refresh. Editing
 * takes a similar path: EditJob fetches the form, OnEditSpecDone opens it and OnSpecEditDone puts
 * the stored job into the list.
 */
#include "CJobListCtrl.h"

#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_JobSpec.h"
#include "CCmd_Jobs.h"
#include "CJobDescribe.h"
#include "CJobsConfigure.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxJob.h"
#include "CQxMenu.h"
#include "CQxOleDropTarget.h"
#include "CQxPaneView.h"
#include "CWordTokenizer.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/dnd.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace guiplatform;
using guiplatform::CommandIds::FromWx;
using guiplatform::CommandIds::ToWx;

namespace
{
constexpr int kJobsPane = 5;
constexpr int kDropJobs = 7;
// Up to this level RefreshList uses the built-in columns and asks for no jobspec. At exactly this
// level FetchJobs also drops the text filter.
constexpr int kFixedLevel = 3;
// From this level on, the menu's filter commands can be enabled and the caption shows the filters.
constexpr int kFirstSpecLevel = 4;
// A stored width above the maximum is replaced, not clamped: 5000 stays 5000, but 6000 becomes 30.
constexpr int kMaxWidth = 5000, kOverWideWidth = 30;
constexpr const wchar_t* kNewJobName = L"";
// The form editor's results that store nothing.
constexpr int kFormCancel = 2, kFormKept = 3, kFormClosed = 4;

// What the list asks of the window that hosts it, in one place.
namespace FrameCalls
{
// The result may be null, so each wrapper below tests it. Without a host the actions do nothing
// and the questions fall back to a fixed answer.
IQxPaneHost* Host()
{
    return QxPaneHost();
}
void StatusBar(const wxString& text)
{
    if (IQxPaneHost* h = Host()) h->SetStatusBarText(text, false);
}
void ExpandToStartupPath()
{
    if (IQxPaneHost* h = Host()) h->ExpandToStartupPath();
}
void NoteRefreshed()
{
    if (IQxPaneHost* h = Host()) h->NotePaneRefreshed(kJobsPane);
}
bool PaneOperationOpen()
{
    IQxPaneHost* h = Host();
    return h && h->IsModelessOpDialog();
}
// The result can go straight into Enable: without a host the caller's own condition comes back
// unchanged.
bool MenuBitmap(wxUpdateUIEvent& e, bool enable)
{
    IQxPaneHost* h = Host();
    return h ? h->SetMenuItemBitmap(e, enable) : enable;
}
// The host shows the jobs pane as its View menu does (a stale pane
// refreshes).
void ShowJobsPane()
{
    IQxPaneHost* h = Host();
    if (!h) return;
    wxCommandEvent show(wxEVT_MENU, ToWx(ID_VIEW_JOBS));
    // ProcessWindowEvent runs the handlers before it returns, so a refresh that showing the pane
    // sets off has already been started when the caller goes on.
    show.SetEventObject(&h->HostWindow());
    h->HostWindow().ProcessWindowEvent(show);
}
void ShowPreferences()
{
    if (IQxPaneHost* h = Host()) h->ShowPreferences(true, false, IDD_PREF_PAGE_JOBS, 0);
}
void AppendTools(wxMenu* menu)
{
    if (IQxPaneHost* h = Host()) h->AppendToolsToContextMenu(menu);
}
// Runs the filter box over the rectangle's top, left and right.
bool RunJobFilter(std::wstring& filter, const wxRect& place)
{
    IQxPaneHost* h = Host();
    if (!h) return false;
    // The count is raised only while the box runs and lowered on both outcomes; a return put
    // between the two calls would leave it raised.
    h->AddAppModalCount(1);
    const bool ok = h->GetFrameDialogs().RunJobFilter(filter, place);
    h->AddAppModalCount(-1);
    return ok;
}
} // namespace FrameCalls

CQxAppState* App()
{
    return GetAppState();
}

// Without an application state the server counts as idle.
bool ServerBusy()
{
    CQxAppState* app = App();
    return app && app->m_ServerState.IsBusy();
}

bool IntegFilterOn()
{
    CQxAppState* app = App();
    return app && app->m_Settings.m_EnableSubChgIntegFilter.load() != 0;
}

wxString Format(uint32_t id, const std::vector<wxString>& inserts)
{
    return FormatStringResource(id, inserts);
}

// The commands the list handles itself.
constexpr uint32_t kCommands[] = {ID_JOB_NEW,
                                  ID_JOB_EDIT,
                                  ID_JOB_DELETE,
                                  ID_JOB_DESCRIBE,
                                  ID_PANE_FILTER_B,
                                  ID_JOB_FILTER_BUTTON,
                                  ID_PANE_FILTER_CLEAR_B,
                                  ID_JOB_CLEAR_FILTER_BUTTON,
                                  ID_DEPOT_FORWARD_JOBS,
                                  ID_SUBMITTED_INTEG_FILTER,
                                  ID_JOB_CLEAR_FILE_FILTER,
                                  ID_JOB_CONFIGURE_COLUMNS,
                                  ID_PANE_REFRESH,
                                  ID_JOB_DESCRIBE_NAMED};
} // namespace

// The function-local static is built on first use, so a hook can be set before any list exists.
// All lists share it; while it is empty, OnConfigureColumns runs the real dialog.
std::function<int(CJobsConfigure&)>& ColumnDialogHook()
{
    static std::function<int(CJobsConfigure&)> hook;
    return hook;
}

namespace
{
// Where the system gives no drag threshold.
} // namespace

void CJobListCtrl::SetColumnDialogHook(std::function<int(CJobsConfigure&)> hook)
{
    ColumnDialogHook() = std::move(hook);
}

CJobListCtrl::CJobListCtrl()
{
    m_nSpecType = kSpecJob;
    // The jobs filter runs on the server: the store holds the rows alone.
    SetStoreFromRows(true);
    m_nImage = kRowImage;
    m_strTypeName = LoadStringResource(IDS_JOB_TYPE_NAME);
    m_strCaption = m_strTypeName;
    // The chosen columns must be in place before the first jobspec reply, because ApplyJobSpec
    // builds the columns from them.
    LoadStoredColumns();
    m_JobFormat.SetId(LoadStringResource(IDS_JOB_NAMES_FORMAT));
    m_DepotFilesFormat.SetId(LoadStringResource(IDS_DEPOT_PATHS_FORMAT));
}

CJobListCtrl::~CJobListCtrl()
{
    // The rows' jobs go with the list; the control is not asked again.
    for (int row = 0; row < GetRowCount(); ++row)
        delete GetJob(row);
    // The job being edited is not a row's job, so the loop above does not reach it. It is null
    // when no edit is under way, and deleting null does nothing.
    delete m_EditJob;
}

bool CJobListCtrl::Create(wxWindow* parent, wxWindowID id)
{
    if (!CQxListCtrl::Create(parent, id)) return false;
    // Emptied first because ReadWriteFilter(false) leaves m_Filter as it is when nothing is
    // stored.
    m_Filter.clear();
    ReadWriteFilter(false);
    UpdateCaption();
    Bind(wxEVT_QX_MESSAGE, &CJobListCtrl::OnBusMessage, this);
    // Each id gets both a handler and an update rule, so an id added to kCommands needs a case in
    // OnCommand and one in GetCommandState. Without them both events are skipped.
    for (uint32_t command : kCommands)
    {
        Bind(wxEVT_MENU, &CJobListCtrl::OnCommand, this, ToWx(command));
        Bind(wxEVT_UPDATE_UI, &CJobListCtrl::OnUpdateCommand, this, ToWx(command));
    }
    Bind(
        wxEVT_MENU, [](wxCommandEvent&) { FrameCalls::ShowPreferences(); }, ToWx(ID_PREFERENCES));
    return true;
}

// One read yields two forms of the choice: m_DefaultColumns goes with the jobs command, while the
// single words in m_StoredColumns tell ApplyJobSpec which columns to build.
void CJobListCtrl::LoadStoredColumns()
{
    std::vector<wxString> words;
    m_DefaultColumns = LoadColumnNames(&words, kLayoutName);
    m_StoredColumns.clear();
    for (const wxString& w : words)
        m_StoredColumns.push_back(w.ToStdWstring());
}

// ---------------------------------------------------------------------------
// The stored filter

void CJobListCtrl::ReadWriteFilter(bool write)
{
    if (write)
    {
        StoreFilter(m_Filter);
        return;
    }
    // An empty stored filter does not overwrite m_Filter; a caller that wants it gone clears it
    // first.
    const std::wstring stored = StoredFilter();
    if (!stored.empty()) m_Filter = stored;
}

std::wstring CJobListCtrl::StoredFilter()
{
    // A nonzero result from the profile means failure; whatever was read is then dropped and the
    // caller gets an empty filter.
    std::wstring stored;
    // Directly under the program key; read whole, however long it is.
    if (CQxAppState* app = App())
        if (app->m_Settings.Profile().GetProfileString(std::string(), "JobFilter", stored) != 0)
            stored.clear();
    return stored;
}

void CJobListCtrl::StoreFilter(const std::wstring& filter)
{
    if (CQxAppState* app = App())
        app->m_Settings.Profile().WriteProfileString(std::string(), "JobFilter", filter);
}

// ---------------------------------------------------------------------------
// The refresh chain

void CJobListCtrl::RefreshList()
{
    FrameCalls::NoteRefreshed();
    // Remembered before FetchJobs clears the rows, so that OnJobsDone can select the same job
    // again.
    m_strItemName = GetSelectedItemText();
    UpdateCaption();
    // Until the stored layout has been read, the columns do not reflect it, and saving would write
    // over it. OnConfigureColumns relies on this by clearing the flag after it stores new widths.
    if (m_bLayoutRead) SaveColumnLayout();
    if (QxServerLevel() <= kFixedLevel)
    {
        m_ColumnNames.clear();
        for (uint32_t id : {IDS_JOB_COLUMN_NAME, IDS_JOB_COLUMN_STATUS, IDS_JOB_COLUMN_USER,
                            IDS_JOB_COLUMN_DATE, IDS_JOB_COLUMN_DESCRIPTION})
            m_ColumnNames.push_back(LoadStringResource(id).ToStdWstring());
        // Codes and names are matched by position: the second name, status, belongs to the second
        // code. Keep both lists in the same order.
        m_ColumnCodes = {CQxJob::kCodeName, CQxJob::kCodeStatus, CQxJob::kCodeUser,
                         CQxJob::kCodeDate, CQxJob::kCodeDescription};
        // With the spec names equal to the shown names, FetchJobs finds a code for each of the
        // five columns.
        m_SpecColumnNames = m_ColumnNames;
        int widths[] = {90, 80, 60, 90, 200};
        RestoreColumnLayout(widths, 5, kLayoutName);
        for (int& w : widths)
            if (w > kMaxWidth) w = kOverWideWidth;
        InsertColumns(std::vector<wxString>(m_ColumnNames.begin(), m_ColumnNames.end()), widths);
        m_JobSpecLoaded = true;
        FetchJobs();
        return;
    }
    // Nothing more happens here at higher levels: OnJobSpecDone inserts the columns and then calls
    // FetchJobs.
    FetchJobSpec();
}

bool CJobListCtrl::FetchJobSpec()
{
    auto command = std::make_unique<CCmd_JobSpec>();
    command->Init(GetBusTarget(), true, false, 0);
    // When the command does not start, the unique_ptr destroys it here. Once it runs, it must be
    // released, or it would be deleted under its own reply.
    if (!command->Run()) return false;
    command.release(); // the reply brings it back
    return true;
}

// Works only from the kept m_JobSpec and m_StoredColumns and asks the server nothing, so
// OnConfigureColumns can call it again after the choice has changed.
void CJobListCtrl::ApplyJobSpec()
{
    QxJobSpec::Columns columns;
    columns.columnNames = m_StoredColumns;
    columns.columnCodes = m_ColumnCodes;
    const QxJobSpec::ParseError error = QxJobSpec::BuildColumns(m_JobSpec, columns);
    // A parse error is only reported; the columns that BuildColumns returned are still taken over.
    if (error != QxJobSpec::kParsed)
        AddToStatus(L"JobView::GetFldNames()" + LoadStringResource(error == QxJobSpec::kNoTab
                                                                       ? IDS_JOB_SPEC_NO_TAB
                                                                       : IDS_JOB_SPEC_NO_FIELDS)
                                                    .ToStdWstring(),
                    kStatusError);
    m_ColumnNames = columns.columnNames;
    // OnJobSpecDone holds the widths in an array of kMaxColumns, so no more columns than that may
    // be shown. The spec's own name list is not cut, since FetchJobs uses it to look up codes.
    if (m_ColumnNames.size() > size_t(kMaxColumns)) m_ColumnNames.resize(kMaxColumns);
    m_SpecColumnNames = columns.specColumnNames;
    m_ColumnCodes = columns.columnCodes;
    m_AllFieldNames = columns.allFieldNames;
    if (!columns.userField.empty()) m_strSpecText = columns.userField;
}

void CJobListCtrl::OnJobSpecDone(std::unique_ptr<CCmd_JobSpec> command)
{
    // A failed jobspec leaves the present columns and rows alone, but a window waiting for the
    // jobs still gets its answer.
    if (!command || command->GetError())
        AnswerRequest();
    else
    {
        // The spec has to be copied into m_JobSpec before ApplyJobSpec, which parses that member.
        command->GetSpec(m_JobSpec);
        ApplyJobSpec();
        // The first five widths are defaults and the rest start at zero; RestoreColumnLayout may
        // then replace them with stored ones.
        int widths[kMaxColumns] = {90, 80, 60, 90, 200};
        RestoreColumnLayout(widths, kMaxColumns, kLayoutName);
        for (int& w : widths)
            if (w > kMaxWidth) w = kOverWideWidth;
        InsertColumns(std::vector<wxString>(m_ColumnNames.begin(), m_ColumnNames.end()), widths);
        m_JobSpecLoaded = true;
        // A column choice that waited for the jobspec opens now in place of the fetch. When the
        // user makes a choice, OnConfigureColumns refreshes the list itself.
        if (m_ConfigurePending)
            OnConfigureColumns();
        else
            FetchJobs();
    }
    FrameCalls::StatusBar(wxString());
}

bool CJobListCtrl::FetchJobs()
{
    auto command = std::make_unique<CCmd_Jobs>();
    command->Init(GetBusTarget(), true, false, 0);
    if (QxServerLevel() == kFixedLevel)
    {
        // Only the filter in memory is dropped; the stored one is not touched.
        m_Filter.clear();
        command->m_FilterIsExpression = false;
    }
    else
        command->m_FilterIsExpression = !m_Filter.empty();
    // Gives each shown column its server code through its position in the spec's names: a column
    // found at index 2 there takes m_ColumnCodes[2]. An unknown name still adds an empty name and
    // code 0, so entry i keeps belonging to column i.
    for (const std::wstring& name : m_ColumnNames)
    {
        const auto it = std::find(m_SpecColumnNames.begin(), m_SpecColumnNames.end(), name);
        const size_t j = size_t(it - m_SpecColumnNames.begin());
        const bool known = it != m_SpecColumnNames.end() && j < m_ColumnCodes.size();
        command->m_FieldNames.push_back(known ? name : std::wstring());
        command->m_FieldCodes.push_back(known ? m_ColumnCodes[j] : 0);
    }
    // The old rows are cleared only after the command has started; if it does not start, the list
    // stays as it was.
    if (!command->Run(&m_Filter, m_DefaultColumns, m_FileSpecs, m_IncludeIntegrated)) return false;
    command.release();
    Clear();
    MarkUpdating();
    FrameCalls::StatusBar(LoadStringResource(IDS_JOB_LISTING));
    return true;
}

void CJobListCtrl::OnJobsDone(std::unique_ptr<CCmd_Jobs> command)
{
    // A missing command counts as a failure, just like one that reports an error.
    const bool ok = command && !command->GetError();
    if (!ok)
    {
        MarkNotUpdated();
        m_NewJobPending = false;
    }
    else
    {
        wxBusyCursor wait;
        Freeze();
        int counter = 0;
        // Several file specs can name one job more than once; the server
        // lists each spec's jobs in name order.
        const bool several = m_FileSpecs.size() > 1;
        // The highest name so far saves lookups while names rise; one that falls back is looked up
        // in the set. With job1, job3, job1, job2 from two specs, the second job1 is found and
        // skipped, while job2 is below job3 but not in the set and is added.
        std::wstring highest;
        // The names listed so far, by the server's case rule: a search of
        // the rows for each job would be quadratic in a long listing.
        auto serverLess = [](const std::wstring& a, const std::wstring& b)
        { return CompareServerCase(a, b) < 0; };
        std::set<std::wstring, decltype(serverLess)> listed(serverLess);
        // Rows already in the list count as listed too, so a job they show is not added again.
        if (several)
            for (long row = 0; row < GetRowCount(); ++row)
                listed.insert(GetRowText(row, 0));
        auto& jobs = command->GetList();
        for (auto& job : jobs)
        {
            ++counter;
            if (several)
            {
                const std::wstring name = job->GetFieldText(0);
                if (name.compare(highest) > 0)
                    highest = name;
                else if (name == highest || listed.count(name))
                    continue; // deleted with the command
                // Stored with tabs turned to blanks, the form AddJobRow gives the row text, so
                // these entries match those taken from the rows above.
                listed.insert(TabsToBlanks(name));
            }
            // From here the row owns the job. A job skipped above was not released and stays with
            // the command's list.
            AddJobRow(job.release(), GetRowCount());
        }
        Thaw();
        AddToStatus(Format(IDS_JOB_COUNT, {wxString::Format("%d", counter)}).ToStdWstring(),
                    kStatusCompleted);
        // Sorting comes before the selection, because the row index found below must be the final
        // one. If the remembered job is no longer listed, the first row is selected.
        ReSort();
        if (counter > 0 && GetRowCount() > 0)
        {
            int row = FindInList(m_strItemName);
            if (row < 0) row = 0;
            SelectRow(row, true);
        }
        MarkUpdated();
        // A new job asked for while the server was busy is started now that the rows are in.
        if (m_NewJobPending) OnNewJob();
    }
    // Done after failure as well as success, so that a window waiting for the jobs is not left
    // without a reply.
    AnswerRequest();
    ContinueBrowse(ok);
    FrameCalls::StatusBar(wxString());
    FrameCalls::ExpandToStartupPath();
}

void CJobListCtrl::AnswerRequest()
{
    if (!m_RequestWindow) return;
    // The request is copied and cleared before the send, because the receiver runs during Send and
    // may ask again. Clearing afterwards would wipe out that new request.
    const TargetId asker = m_RequestWindow;
    const int value = m_RequestValue;
    m_RequestWindow = 0;
    m_RequestValue = 0;
    if (MessageBus* bus = MessageBus::Current())
        bus->Send(asker, WM_JOBS_DONE, uintptr_t(value), 0);
}

// Rows already present are announced at once; with an empty list the answer comes when the refresh
// ends. Only one request is held, so a later asker replaces one still waiting.
intptr_t CJobListCtrl::OnRequestJobs(int value, TargetId asker)
{
    m_RequestValue = value;
    m_RequestWindow = asker;
    if (GetRowCount() == 0)
        RefreshList();
    else
        AnswerRequest();
    return 0;
}

// ---------------------------------------------------------------------------
// Rows

void CJobListCtrl::AddJobRow(CQxJob* job, long)
{
    // Takes ownership of the job. A value missing from m_Values is asked of GetFieldText, so each
    // column gets a text.
    std::vector<std::wstring> texts;
    texts.reserve(m_ColumnNames.size());
    for (size_t i = 0; i < m_ColumnNames.size(); ++i)
        texts.push_back(
            TabsToBlanks(i < job->m_Values.size() ? job->m_Values[i] : job->GetFieldText(int(i))));
    // StoreRow needs the texts before AddRow moves them away; the two calls cannot change places.
    StoreRow(texts);
    AddRow(std::move(texts), reinterpret_cast<uintptr_t>(job), kRowImage);
}

void CJobListCtrl::UpdateJobRow(CQxJob* job, long row)
{
    // The row's old job is deleted and its pointer replaced at once, so the row does not keep a
    // dangling one. The job passed in must therefore not be the one the row already holds.
    delete GetJob(row);
    SetRowData(row, reinterpret_cast<uintptr_t>(job));
    for (size_t i = 0; i < m_ColumnNames.size(); ++i)
        SetRowText(row, int(i), TabsToBlanks(job->GetFieldText(int(i))));
}

// The row data is the owning pointer, so a deleted row takes its job with it. UpdateJobRow deletes
// no row and has to free the old job itself.
void CJobListCtrl::OnRowDeleted(uintptr_t data)
{
    delete reinterpret_cast<CQxJob*>(data);
}

void CJobListCtrl::Clear()
{
    // The store first: rows it still holds in place need no copy now.
    CQxListCtrl::Clear();
    Freeze();
    DeleteAllRows();
    Thaw();
}

int CJobListCtrl::CompareItems(uintptr_t data1, uintptr_t data2, int column)
{
    const auto* a = reinterpret_cast<const CQxJob*>(data1);
    const auto* b = reinterpret_cast<const CQxJob*>(data2);
    // A row without a job compares equal to any other.
    if (!a || !b) return 0;
    // The values in place: a sort compares often enough that copies show.
    std::wstring spareA, spareB;
    // Returns a reference either into the job or into the spare string given. Two spares are
    // needed because both references are alive during the comparison.
    auto text = [column](const CQxJob* job, std::wstring& spare) -> const std::wstring&
    {
        if (column >= 0 && size_t(column) < job->m_Values.size())
            return job->m_Values[size_t(column)];
        return spare = job->GetFieldText(column);
    };
    const int r = text(a, spareA).compare(text(b, spareB));
    // The comparison is by character code, so "B" sorts before "a". Descending order just flips
    // the sign.
    return m_bSortAscending ? r : -r;
}

// The pointer returned leads into the job or into the caller's spare, so it holds only while both
// stay unchanged. The sort direction is not applied here.
const std::wstring* CJobListCtrl::SortKey(uintptr_t data, int column, std::wstring& spare)
{
    // CompareItems' order: the value in place.
    const auto* job = reinterpret_cast<const CQxJob*>(data);
    if (!job) return nullptr;
    if (column >= 0 && size_t(column) < job->m_Values.size()) return &job->m_Values[size_t(column)];
    return &(spare = job->GetFieldText(column));
}

wxString CJobListCtrl::UpdateCaption()
{
    wxString caption = LoadStringResource(IDS_JOB_TYPE_NAME);
    // Below this level the caption is the bare type name, even with file specs set.
    if (!(m_Filter.empty() && m_FileSpecs.empty()) && QxServerLevel() >= kFirstSpecLevel)
    {
        if (m_FileSpecs.empty())
            caption += Format(IDS_JOB_CAPTION_FILTER, {wxString(m_Filter)});
        else if (!m_Filter.empty())
            caption += Format(IDS_JOB_CAPTION_FILTER_FILES, {wxString(m_Filter)});
        else
        {
            // Specs are joined with a comma and a blank: //depot/a and //depot/b give "//depot/a,
            // //depot/b". They are spelled out only when there is no text filter; with both set,
            // the filter's text is shown instead.
            wxString specs;
            for (const std::wstring& spec : m_FileSpecs)
                specs += (specs.empty() ? wxString() : wxString(", ")) + wxString(spec);
            caption += Format(IDS_JOB_CAPTION_FILES, {specs});
        }
    }
    // The member is set before the view is told, so a view that asks the list finds the new
    // caption.
    m_strCaption = caption;
    if (CQxPaneView* view = GetPaneView()) view->UpdateCaption();
    return caption;
}

// ---------------------------------------------------------------------------
// Bus messages

void CJobListCtrl::OnBusMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_JOBSPEC_DONE:
        // TakePayload moves the command into the handler, which from then on decides how long it
        // lives.
        OnJobSpecDone(event.TakePayload<CCmd_JobSpec>());
        event.SetResult(0);
        break;
    case WM_JOBS_DONE:
        OnJobsDone(event.TakePayload<CCmd_Jobs>());
        event.SetResult(0);
        break;
    case WM_EDITSPEC_DONE:
        OnEditSpecDone(event.TakePayload<CCmd_EditSpec>());
        event.SetResult(0);
        break;
    case WM_SPEC_EDIT_DONE:
        // Here the pointer is only borrowed: m_pEditSpec owns the command, and OnSpecEditDone
        // compares the two before using it.
        OnSpecEditDone(reinterpret_cast<CCmd_EditSpec*>(event.GetWParam()), int(event.GetLParam()));
        event.SetResult(0);
        break;
    case WM_REQUEST_JOBS:
        event.SetResult(OnRequestJobs(int(event.GetWParam()), TargetId(event.GetLParam())));
        break;
    case WM_GET_JOB_LIST:
    {
        // The receiver owns the list and its jobs; last row first.
        auto* list = new JobList;
        for (int row = 0; row < GetRowCount(); ++row)
        {
            // Each insertion goes to the front, so rows A, B, C become C, B, A. A row without a
            // job yields an empty one, which keeps the count equal to the rows.
            auto copy = std::make_unique<CQxJob>();
            if (const CQxJob* job = GetJob(row)) copy->Copy(*job);
            list->insert(list->begin(), std::move(copy));
        }
        event.SetResult(reinterpret_cast<intptr_t>(list));
        break;
    }
    case WM_GET_JOB_SPEC:
        // Hands out the address of the member itself, with no copy: the receiver must not free it,
        // and its content changes with the next jobspec.
        event.SetResult(reinterpret_cast<intptr_t>(&m_JobSpec));
        break;
    case WM_GET_JOB_FIELD_CODES:
    {
        // The asker supplies the vector to fill; given null, nothing is copied and null comes
        // back.
        auto* codes = reinterpret_cast<std::vector<int>*>(event.GetWParam());
        if (codes) *codes = m_ColumnCodes;
        event.SetResult(reinterpret_cast<intptr_t>(codes));
        break;
    }
    case WM_GET_JOB_COLUMNS:
        event.SetResult(reinterpret_cast<intptr_t>(&m_ColumnNames));
        break;
    case WM_GET_SELECTED_JOB:
        // Read afresh from the selection, since the member may still hold the name of an earlier
        // edit or refresh.
        m_strItemName = GetSelectedItemText();
        event.SetResult(reinterpret_cast<intptr_t>(&m_strItemName));
        break;
    case WM_JOB_FILTER_CLEAR:
        m_Filter.clear();
        ReadWriteFilter(false);
        Clear();
        event.SetResult(0);
        break;
    case WM_SHOW_JOB_FILTER:
        OnFilterJobs();
        event.SetResult(0);
        break;
    case ID_JOB_CONFIGURE_COLUMNS:
        // The preferences' jobs page asks for the column choice.
        OnConfigureColumns();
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

void CJobListCtrl::OnCommand(wxCommandEvent& event)
{
    switch (FromWx(event.GetId()))
    {
    case ID_JOB_NEW:
        OnNewJob();
        break;
    case ID_JOB_EDIT:
        OnEditJob();
        break;
    case ID_JOB_DELETE:
        DeleteItem(GetDeleteType());
        break;
    case ID_JOB_DESCRIBE:
        DescribeItem();
        break;
    case ID_PANE_FILTER_B:
    case ID_JOB_FILTER_BUTTON:
        OnFilterJobs();
        break;
    case ID_PANE_FILTER_CLEAR_B:
    case ID_JOB_CLEAR_FILTER_BUTTON:
        OnClearFilter();
        break;
    case ID_DEPOT_FORWARD_JOBS:
        OnFilterByDepotSelection(false);
        break;
    case ID_SUBMITTED_INTEG_FILTER:
        OnFilterByDepotSelection(true);
        break;
    case ID_JOB_CLEAR_FILE_FILTER:
        OnClearFileFilter();
        break;
    case ID_JOB_CONFIGURE_COLUMNS:
        OnConfigureColumns();
        break;
    case ID_PANE_REFRESH:
        RefreshList();
        break;
    case ID_JOB_DESCRIBE_NAMED:
        DescribeNamedJob();
        break;
    default:
        event.Skip();
        break;
    }
}

void CJobListCtrl::OnUpdateCommand(wxUpdateUIEvent& event)
{
    // An id without a rule is skipped, so that another handler can set its state.
    if (!GetCommandState(FromWx(event.GetId()), event)) event.Skip();
}

// The one place that decides text and enabling, shared by the update events, the context menu and
// the depot pane's forwarded query. It returns false for an id it has no rule for.
bool CJobListCtrl::GetCommandState(uint32_t id, wxUpdateUIEvent& e)
{
    const bool idle = !ServerBusy();
    const bool specs = QxServerLevel() >= kFirstSpecLevel;
    // Kept as a lambda so the depot pane is asked only when the tests before it pass: the rules
    // put it last, after the cheap ones.
    auto depotSelected = [this]
    {
        MessageBus* bus = MessageBus::Current();
        if (!m_hDepotWnd || !bus) return false;
        return bus->Send(WindowTarget::Attach(m_hDepotWnd, *bus), WM_GET_DEPOT_SELCOUNT) > 0;
    };
    // Sets the item's text from the selection and returns whether the command applies to it.
    auto selection = [&](uint32_t format)
    {
        wxString text;
        const bool on = SetMenuTextForSelection(&text, format);
        e.SetText(text);
        return on;
    };
    switch (id)
    {
    case ID_JOB_NEW:
        e.SetText(LoadStringResource(IDS_JOB_MENU_NEW));
        e.Enable(idle && !m_bEditWindowOpen);
        return true;
    case ID_JOB_EDIT:
        // The selection call stands first on purpose: behind a failed window test it would be
        // short-circuited and the item's text would not be set.
        e.Enable(selection(IDS_JOB_MENU_EDIT) && !m_bEditWindowOpen);
        return true;
    case ID_JOB_DELETE:
        e.Enable(selection(IDS_JOB_MENU_DELETE));
        return true;
    case ID_JOB_DESCRIBE:
        e.Enable(selection(IDS_JOB_MENU_DESCRIBE));
        return true;
    case ID_PANE_FILTER_B:
        e.SetText(LoadStringResource(IDS_JOB_MENU_FILTER));
        e.Enable(FrameCalls::MenuBitmap(e, specs && idle));
        return true;
    case ID_JOB_FILTER_BUTTON:
        // Below the jobspec level the button can still be used, provided something is selected in
        // the depot pane.
        e.Enable(idle && (specs || depotSelected()));
        return true;
    case ID_PANE_FILTER_CLEAR_B:
        e.SetText(LoadStringResource(IDS_MENU_CLEAR_FILTER));
        e.Enable(FrameCalls::MenuBitmap(e, specs && idle && !m_Filter.empty()));
        return true;
    case ID_JOB_CLEAR_FILTER_BUTTON:
        e.Enable(idle && (!m_FileSpecs.empty() || !m_Filter.empty()));
        return true;
    case ID_DEPOT_FORWARD_JOBS:
        e.SetText(LoadStringResource(IDS_JOB_MENU_BY_DEPOT));
        e.Enable(idle && depotSelected());
        return true;
    case ID_SUBMITTED_INTEG_FILTER:
        e.SetText(LoadStringResource(IDS_JOB_MENU_BY_DEPOT_INTEG));
        e.Enable(idle && IntegFilterOn() && depotSelected());
        return true;
    case ID_JOB_CLEAR_FILE_FILTER:
        e.SetText(LoadStringResource(IDS_JOB_MENU_CLEAR_FILES));
        e.Enable(idle && !m_FileSpecs.empty());
        return true;
    case ID_JOB_CONFIGURE_COLUMNS:
        e.SetText(LoadStringResource(IDS_JOB_MENU_COLUMNS));
        e.Enable(FrameCalls::MenuBitmap(e, idle));
        return true;
    case ID_PANE_REFRESH:
        e.Enable(idle && !FrameCalls::PaneOperationOpen());
        return true;
    case ID_JOB_DESCRIBE_NAMED:
        e.Enable(idle);
        return true;
    default:
        return false;
    }
}

void CJobListCtrl::ShowContextMenu(wxWindow*, wxPoint point)
{
    int row = -1;
    GetContextMenuTarget(&row, &point);
    CQxMenu menu;
    // Runs the shared rule on a made-up update event and copies the result into the menu. The id
    // as text is a fallback for a rule that sets none, and an item whose rule sets no enabling
    // stays enabled.
    auto add = [&](uint32_t id)
    {
        wxUpdateUIEvent state(ToWx(id));
        state.SetText(wxString::Format("%u", id));
        GetCommandState(id, state);
        menu.Append(ToWx(id), state.GetText());
        menu.Enable(ToWx(id), !state.GetSetEnabled() || state.GetEnabled());
    };
    add(ID_JOB_NEW);
    if (row >= 0)
    {
        add(ID_JOB_EDIT);
        add(ID_JOB_DESCRIBE);
        add(ID_JOB_DELETE);
    }
    menu.AppendSeparator();
    add(ID_PANE_FILTER_B);
    add(ID_PANE_FILTER_CLEAR_B);
    menu.AppendSeparator();
    add(ID_DEPOT_FORWARD_JOBS);
    if (IntegFilterOn()) add(ID_SUBMITTED_INTEG_FILTER);
    add(ID_JOB_CLEAR_FILE_FILTER);
    menu.AppendSeparator();
    add(ID_JOB_CONFIGURE_COLUMNS);
    menu.Append(ToWx(ID_VIEW_REFRESH_ACTIVE_PANE), LoadStringResource(IDS_MENU_REFRESH));
    // GetCommandState has no rule for this id, so its state is set directly.
    menu.Enable(ToWx(ID_VIEW_REFRESH_ACTIVE_PANE), !ServerBusy());
    FrameCalls::AppendTools(&menu);
    PopUpListMenu(menu, point);
}

// ---------------------------------------------------------------------------
// New, edit and the form's replies

void CJobListCtrl::OnNewJob()
{
    // Showing the pane may start a refresh and make the server busy, so the busy test has to
    // follow it. The request then waits in m_NewJobPending until OnJobsDone takes it up.
    FrameCalls::ShowJobsPane();
    if (ServerBusy())
    {
        m_NewJobPending = true;
        return;
    }
    m_NewJobPending = false;
    m_strItemName.clear();
    m_NewJob = true;
    EditJob();
}

void CJobListCtrl::OnEditJob()
{
    EditNamedJob(GetSelectedItemText());
}

void CJobListCtrl::EditNamedJob(const wxString& name)
{
    // The same member serves OnJobsDone as the name to select, so a refresh that ends later
    // selects the edited job if it is listed.
    m_strItemName = name;
    m_NewJob = false;
    EditJob();
}

void CJobListCtrl::EditSpec(wxString* name)
{
    if (name) EditNamedJob(*name);
}

void CJobListCtrl::EditJob()
{
    // Only one form can be open at a time, because m_EditJob and m_pEditSpec each hold a single
    // edit.
    if (m_bEditWindowOpen)
    {
        WarnEditWindowOpen(IDS_JOB_FORM_TYPE);
        return;
    }
    // Frees the job of an earlier request that did not get as far as a form.
    delete m_EditJob;
    m_EditJob = new CQxJob;
    auto command = std::make_unique<CCmd_EditSpec>();
    command->Init(GetBusTarget(), true, true, 0);
    const std::wstring name = m_NewJob ? std::wstring(kNewJobName) : m_strItemName.ToStdWstring();
    // The command gets the job's raw pointer, so m_EditJob has to live until the form's result is
    // in; only a command that did not start lets it go here.
    if (!command->Run(CCmd_Describe::kJob, name, m_EditJob))
    {
        delete m_EditJob;
        m_EditJob = nullptr;
        return;
    }
    command.release();
    FrameCalls::StatusBar(LoadStringResource(IDS_JOB_FETCHING_FORM));
}

void CJobListCtrl::OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command)
{
    if (!command) return;
    command->m_NewName = m_NewJob;
    // The tests run in order: no form is built after an error or while another one is open.
    if (command->GetError() || m_bEditWindowOpen || !command->CreateSpecDlg(GetBusTarget()))
    {
        delete m_EditJob;
        m_EditJob = nullptr;
        // With no form there will be no result message, so the lock is given back here; otherwise
        // OnSpecEditDone does it.
        command->ReleaseServerLock();
    }
    else
    {
        m_bEditWindowOpen = true;
        // The sheet must be fetched before the next line moves the command away.
        m_pEditWindow = dynamic_cast<wxWindow*>(command->GetSheet());
        m_pEditSpec = std::move(command);
    }
    FrameCalls::StatusBar(wxString());
}

void CJobListCtrl::OnSpecEditDone(CCmd_EditSpec* command, int result)
{
    // A result that does not come from the current form's command is ignored. The foreign pointer
    // is only compared, not followed.
    if (!command || command != m_pEditSpec.get()) return;
    if (result == kFormCancel || result == kFormKept || result == kFormClosed)
    {
        delete m_EditJob;
        m_EditJob = nullptr;
    }
    else if (CQxJob* job = m_EditJob)
    {
        // The member gives up the job, because a row takes it over below; left set, the destructor
        // would delete it a second time.
        m_EditJob = nullptr;
        // The name the form was stored under: its own Job field, else the
        // name the edit began with.
        if (job->m_Values.empty()) job->m_Values.emplace_back();
        if (job->m_Values[0].empty()) job->m_Values[0] = command->m_SavedName;
        if (job->m_Values[0].empty()) job->m_Values[0] = command->GetObjectName();
        if (m_NewJob && job->GetFieldByCode(CQxJob::kCodeStatus).empty())
        {
            // A status the form left empty is the server's "open".
            if (job->m_StatusIndex < 0)
            {
                // Appends a status field and keeps codes and values the same length. With three
                // values, a fourth is added, the codes are brought to three, the status code
                // becomes the fourth, and m_StatusIndex is 3.
                job->m_Values.emplace_back();
                job->m_Codes.resize(job->m_Values.size() - 1);
                job->m_Codes.push_back(CQxJob::kCodeStatus);
                job->m_StatusIndex = int(job->m_Values.size()) - 1;
            }
            job->SetStatus(CQxJob::kOpen);
        }
        // The values are first brought into the list's column order, since the row texts and the
        // name lookup below go by column.
        job->ConvertToNewSpec(m_ColumnCodes, m_ColumnNames, m_SpecColumnNames);
        long row = FindInList(job->GetFieldText(0));
        if (row >= 0)
            UpdateJobRow(job, row);
        else if (GetColumnCount() > 0)
        {
            // Sorting can move the new row, so its index is looked up again before it is selected.
            AddJobRow(job, GetRowCount());
            ReSort();
            row = FindInList(job->GetFieldText(0));
        }
        else
            delete job;
        if (row >= 0) SelectRow(row, true);
    }
    // A kept form leaves its sheet and lock alone; any other result gives the lock back and
    // discards the sheet.
    if (result != kFormKept)
    {
        FrameCalls::StatusBar(wxString());
        command->ReleaseServerLock();
        if (CQxSpecSheetApi* sheet = command->GetSheet()) sheet->Discard();
    }
    m_pEditWindow = nullptr;
    m_bEditWindowOpen = false;
    // Must stay last: the command parameter points to the object destroyed here.
    m_pEditSpec.reset();
}

// ---------------------------------------------------------------------------
// Describe, filters and columns

void CJobListCtrl::DescribeNamedJob()
{
    CQxAppState* app = App();
    CJobDescribe dialog(this, m_strDescribedName.ToStdWstring(),
                        app && app->m_Settings.m_ConvertJobNbr.load() != 0);
    if (dialog.ShowModal() != wxID_OK) return;
    // The setting is written only when the box was really changed.
    if (app && dialog.GetConvert() != (app->m_Settings.m_ConvertJobNbr.load() != 0))
        app->m_Settings.SetConvertJobNbr(dialog.GetConvert());
    const wxString name = dialog.GetName();
    // Remembered even when empty, since it is what the box shows the next time.
    m_strDescribedName = name;
    if (name.empty()) return;
    m_strItemName = GetSelectedItemText();
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(GetBusTarget(), true, false, 0);
    if (!command->Run(CCmd_Describe::kJob, name.ToStdWstring())) return;
    command.release();
    FrameCalls::StatusBar(LoadStringResource(IDS_JOB_DESCRIBING));
}

void CJobListCtrl::OnFilterJobs()
{
    const wxRect list = GetScreenRect();
    CQxPaneView* view = GetPaneView();
    const int caption = view ? view->GetCaptionBarHeight() : 0;
    // With the list at left 100, top 200, width 400 and a caption of 20, the box gets left 102,
    // top 220 and width 398. The height is left at zero because it is not used.
    const wxRect place(list.GetLeft() + 2, list.GetTop() + caption, list.GetWidth() - 2, 0);
    std::wstring filter = m_Filter;
    // A cancelled box or an unchanged filter costs no new listing.
    if (!FrameCalls::RunJobFilter(filter, place) || filter == m_Filter) return;
    m_Filter = filter;
    ReadWriteFilter(true);
    RefreshList();
}

void CJobListCtrl::OnClearFilter()
{
    m_Filter.clear();
    // The empty filter is stored too; otherwise the next Create would read the old one back.
    ReadWriteFilter(true);
    RefreshList();
}

void CJobListCtrl::OnFilterByDepotSelection(bool integrated)
{
    MessageBus* bus = MessageBus::Current();
    if (ServerBusy() || !bus || !m_hDepotWnd) return;
    // The depot pane fills the vector through the pointer during Send. It is emptied first so that
    // nothing of an earlier selection can remain.
    m_FileSpecs.clear();
    bus->Send(WindowTarget::Attach(m_hDepotWnd, *bus), WM_GET_DEPOT_SELECTION,
              reinterpret_cast<uintptr_t>(&m_FileSpecs), 0);
    // The flag goes to the server with the file specs, and only while the setting allows it. The
    // text filter is left in force, so both restrict the list.
    m_IncludeIntegrated = integrated && IntegFilterOn();
    RefreshList();
}

void CJobListCtrl::OnClearFileFilter()
{
    m_FileSpecs.clear();
    m_IncludeIntegrated = false;
    RefreshList();
}

void CJobListCtrl::OnConfigureColumns()
{
    // The column dialog waits for the jobspec.
    if (m_ColumnNames.empty() && !m_ConfigurePending)
    {
        // The flag brings control back here from OnJobSpecDone. On that second pass it is set, so
        // the dialog opens even if the names are still empty, instead of asking for the jobspec
        // again.
        m_ConfigurePending = true;
        FetchJobSpec();
        return;
    }
    m_ConfigurePending = false;
    std::vector<std::wstring> oldNames;
    std::vector<int> oldWidths;
    // Names and widths are read from the control itself, so columns the user has dragged wider or
    // narrower keep their size in the new layout.
    for (int c = 0; c < GetColumnCount(); ++c)
    {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        GetColumn(c, item);
        oldNames.push_back(item.GetText().ToStdWstring());
        oldWidths.push_back(GetColumnWidth(c));
    }
    int result = CJobsConfigure::kCancel;
    std::wstring chosen;
    {
        CJobsConfigure dialog(this);
        for (const std::wstring& name : m_ColumnNames)
            dialog.m_ColumnsText += name + L" ";
        for (const std::wstring& name : m_AllFieldNames)
            dialog.m_FieldsText += name + L" ";
        if (ColumnDialogHook())
        {
            dialog.Fill();
            result = ColumnDialogHook()(dialog);
        }
        else
            result = dialog.DoModal();
        // Copied out because the dialog is destroyed at the end of this block.
        chosen = dialog.m_ColumnsText;
    }
    if (result == CJobsConfigure::kCancel) return;
    QxJobSpec::Remap layout;
    if (result == CJobsConfigure::kOk)
    {
        std::vector<std::wstring> words;
        CWordTokenizer tokens;
        tokens.SetText(chosen);
        // An empty token marks the end of the text.
        for (std::wstring w = tokens.GetNextToken(); !w.empty(); w = tokens.GetNextToken())
            words.push_back(w);
        std::array<int, QxJobSpec::kSortKeys> keys{};
        // Copies all of m_nSortKeys, which must therefore hold no more than kSortKeys entries.
        std::copy(m_nSortKeys.begin(), m_nSortKeys.end(), keys.begin());
        layout = QxJobSpec::RemapColumns(words, oldNames, oldWidths, keys, m_JobSpec);
        SaveColumnNames(layout.names);
    }
    else
    {
        // A result that is neither OK nor cancel goes back to the default columns: the stored
        // choice is deleted and the default layout is written in its place.
        DeleteColumnNames();
        layout = QxJobSpec::DefaultLayout();
    }
    std::wstring sort;
    // The keys are joined with commas and no trailing one: 2, 0, 1 becomes "2,0,1".
    for (int key : layout.sortKeys)
        sort += (sort.empty() ? L"" : L",") + std::to_wstring(key);
    if (CQxAppState* app = App();
        app && app->m_Settings.Profile().WriteProfileStrings(
                   LayoutSection(kLayoutName),
                   {{"Column Widths", layout.widths}, {"Sort Columns", sort}}) == 0)
        m_bLayoutRead = false; // the next columns read them again
    // The new choice has to be read back before ApplyJobSpec, which builds the columns from
    // m_StoredColumns.
    LoadStoredColumns();
    ApplyJobSpec();
    // The list's own widths are not saved over the new ones.
    m_bColumnsInserted = false;
    RefreshList();
}

// ---------------------------------------------------------------------------
// Drag and drop

wxDragResult CJobListCtrl::DragEnter(wxDataObject* data, wxDragResult, wxPoint)
{
    m_DropFormat = 0;
    m_DropOk = false;
    if (ServerBusy() || !data) return wxDragNone;
    // The pane's drop target takes every format the program knows; what
    // the drag offers is its matching pair. Data handed over directly
    // says for itself.
    CQxPaneView* view = GetPaneView();
    CQxOleDropTarget* target = view ? view->GetPaneDropTarget() : nullptr;
    const bool ours = target && target->GetDataObject() == data;
    const wxDataFormat matched = ours ? target->GetMatchingPair() : wxDataFormat();
    auto offers = [&](const wxDataFormat& format)
    { return ours ? matched == format : data->IsSupported(format); };
    // Depot files are tested first, so data that offers both them and text is taken as files. Drop
    // goes by the number set here: 1 for files, 2 for text.
    if (offers(m_DepotFilesFormat))
        m_DropFormat = 1;
    else if (offers(wxDataFormat(wxDF_UNICODETEXT)) || offers(wxDataFormat(wxDF_TEXT)))
        m_DropFormat = 2;
    else
        return wxDragNone;
    m_DropOk = true;
    return wxDragCopy;
}

wxDragResult CJobListCtrl::DragOver(wxDataObject*, wxDragResult, wxPoint)
{
    // Once the server has been busy during a drag, the drop stays refused until the next
    // DragEnter, even if the server becomes idle again.
    if (ServerBusy()) m_DropOk = false;
    return m_DropOk ? wxDragCopy : wxDragNone;
}

bool CJobListCtrl::Drop(wxDataObject* data, wxDragResult, wxPoint point)
{
    if (ServerBusy() || !data) return false;
    MessageBus* bus = MessageBus::Current();
    if (m_DropFormat == 1 && bus && m_hDepotWnd)
    {
        // The depot pane, the drag's source, restricts this list to its
        // selection afterwards (its follow-up command).
        const wxPoint screen = ClientToScreen(point);
        // Packs y into the high and x into the low 16 bits: x 50, y 100 gives 6553650. The
        // unsigned 16-bit cast keeps a negative x, as on a screen to the left, from spreading its
        // sign bits over y.
        const uint32_t packed =
            (uint32_t(uint16_t(int16_t(screen.y))) << 16) | uint32_t(uint16_t(int16_t(screen.x)));
        bus->Send(WindowTarget::Attach(m_hDepotWnd, *bus), WM_DROP_POINT, kDropJobs,
                  intptr_t(packed));
        return true;
    }
    if (m_DropFormat == 2)
    {
        wxTextDataObject text;
        // Unicode text is preferred when both are offered; plain text is the fallback.
        const wxDataFormat format = data->IsSupported(wxDataFormat(wxDF_UNICODETEXT))
                                        ? wxDataFormat(wxDF_UNICODETEXT)
                                        : wxDataFormat(wxDF_TEXT);
        const size_t size = data->GetDataSize(format);
        std::string bytes(size, '\0');
        // With no data or a failed read the text object stays empty, and so does the name passed
        // on.
        if (size && data->GetDataHere(format, bytes.data()))
            text.SetData(format, size, bytes.data());
        wxString name = text.GetText();
        // Blanks are cut from the right and then from the left, since a name copied with its line
        // end or indent would not match a row.
        name.Trim().Trim(false);
        SelectByName(name);
        return true;
    }
    return false;
}
