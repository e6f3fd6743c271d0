// COldChgListCtrl's stored file filter, the filter by the depot pane's
// selection, the job fixes and what every kind of drop onto the pane does.
#include "COldChgListCtrl.h"

#include "CCmd_Fix.h"
#include "CCmd_Fixes.h"
#include "CCmd_JobSpec.h"
#include "CCmd_Where.h"
#include "CJobListDlg.h"
#include "COldChgFilterDlg.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxJob.h"
#include "CQxOleDropTarget.h"
#include "CQxPaneView.h"
#include "CQxSettings.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxChangeFilter.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/dataobj.h>

#include <cwctype>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

namespace
{
// The values stored directly under the program key.
const char* const kFilterValue = "ChgFilter";
// Holds "1" or "0" for the integrations switch. LoadFileFilter looks at its first character only.
const char* const kFilterTypeValue = "ChgFiltype";
// The port the two values above were saved under. LoadFileFilter uses them only while this equals
// the current port.
const char* const kFilterPortValue = "ChgFilPort";
// The depot pane's selection without the remote depots' paths.
constexpr intptr_t kLocalDepotsOnly = 1;
// WM_DROP_POINT's kind for this pane.
constexpr uintptr_t kDropOnSubmitted = 2;
// The description shown in the fix question, at most.
constexpr size_t kQuestionDescription = 1028;
} // namespace

// ---------------------------------------------------------------------------
// The stored file filter

std::vector<std::wstring> COldChgListCtrl::SplitStoredFilter(const std::wstring& text)
{
    // The last character alone picks the separator. SaveFileFilter ends its text with a tab, so an
    // entry with a revision in it stays whole: "//a/...@5", tab, "//b", tab gives "//a/...@5" and
    // "//b".
    const wchar_t separator = !text.empty() && text.back() == L'@' ? L'@' : L'\t';
    std::vector<std::wstring> out;
    size_t start = 0;
    // Start may equal the size after a closing separator, or at once for an empty text. That pass
    // finds end equal to start, adds nothing and moves start past the size, which ends the loop.
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::wstring::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Stores the filter, the integrations switch and the port together, so callers set m_FileFilter
// and m_IncludeIntegrations first. An empty filter is written as an empty text, which replaces the
// one stored before.
void COldChgListCtrl::SaveFileFilter()
{
    CQxSettings* s = Settings();
    if (!s) return;
    std::wstring text;
    // The last entry gets its tab too. SplitStoredFilter recognises the tab form by that final
    // character.
    for (const auto& entry : m_FileFilter)
        text += entry + L"\t";
    CQxProfile& profile = s->Profile();
    profile.WriteProfileString(std::string(), kFilterValue, text);
    // Turning the filter off adds no entry to the recent filters.
    if (!text.empty()) s->AddRecentChgFilter(text);
    profile.WriteProfileString(std::string(), kFilterTypeValue,
                               m_IncludeIntegrations ? L"1" : L"0");
    profile.WriteProfileString(std::string(), kFilterPortValue, s->GetPort(false));
}

void COldChgListCtrl::LoadFileFilter()
{
    CQxSettings* s = Settings();
    if (!s) return;
    CQxProfile& profile = s->Profile();
    // Both members are reset before anything is read, so a value that can't be read leaves no file
    // filter and the integrations off.
    m_FileFilter.clear();
    m_IncludeIntegrations = false;
    std::wstring port;
    // GetProfileString answers 0 when it has read the value. A port that can't be read is treated
    // like an empty one and takes the branch for another server.
    if (profile.GetProfileString(std::string(), kFilterPortValue, port) != 0) port.clear();
    if (!port.empty() && port == s->GetPort(false))
    {
        std::wstring text, type;
        if (profile.GetProfileString(std::string(), kFilterValue, text) == 0)
            m_FileFilter = SplitStoredFilter(text);
        // The lowest bit of the character is its digit's parity: '1' is 0x31 and gives true, '0'
        // is 0x30 and gives false.
        if (profile.GetProfileString(std::string(), kFilterTypeValue, type) == 0 && !type.empty())
            m_IncludeIntegrations = (type[0] & 1) != 0;
    }
    else
    {
        // Another server's filter: its user and client need not exist here.
        m_FilteredByUser = 0;
        m_FilteredByClient = 0;
        // The switches go off in the settings as well as in the members. The user and client names
        // are left alone, so the filter dialog can still offer them.
        s->SetFilteredByUser(0);
        s->SetFilteredByClient(0);
    }
    UpdateFilterCaption();
}

namespace
{
// One line of text from the entries, with a blank between them: "//a/..." and "//b/..." become
// "//a/... //b/...". OnFilterDialog both shows this text and compares two of them, so both sides
// must be built here.
std::wstring JoinTrimmed(const std::vector<std::wstring>& entries)
{
    std::wstring text;
    for (const auto& entry : entries)
        text += entry + L" ";
    while (!text.empty() && text.back() == L' ')
        text.pop_back();
    return text;
}
} // namespace

// Fills the dialog from the current filter, runs it, then copies the answers to the members and
// the settings before the list reloads. Any result but OK returns before a member is changed.
void COldChgListCtrl::OnFilterDialog()
{
    CQxSettings* s = Settings();
    if (!s) return;
    COldChgFilterDlg dialog(this);
    dialog.m_ClientBox = m_FilteredByClient != 0;
    dialog.m_Client = m_ClientFilter;
    dialog.m_UserBox = m_FilteredByUser != 0;
    dialog.m_User = m_UserFilter;
    dialog.m_Integrations = m_IncludeIntegrations;
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    // The depot pane writes straight into the dialog's vector, whose address travels in the
    // message. The vector is read in the next statement, so this has to be a Send and not a post.
    if (bus && m_hDepotWnd)
        bus->Send(guiplatform::WindowTarget::Attach(m_hDepotWnd, *bus), WM_GET_DEPOT_SELECTION,
                  reinterpret_cast<uintptr_t>(&dialog.m_DepotSelection), 0);
    const std::wstring selection = JoinTrimmed(dialog.m_DepotSelection);
    dialog.m_SelectionText = selection;
    // The opening choice is worked out from the entries, as no choice is stored. A client view
    // filter therefore comes back as typed text, unless the depot selection happens to read the
    // same.
    if (m_FileFilter.empty())
        dialog.m_FileChoice = COldChgFilterDlg::kAllFiles;
    else
        dialog.m_FileChoice = JoinTrimmed(m_FileFilter) == selection
                                  ? COldChgFilterDlg::kDepotSelection
                                  : COldChgFilterDlg::kTyped;
    IQxPaneHost* host = QxPaneHost();
    // The count is lowered again before the result is looked at, so a cancelled dialog balances it
    // too.
    if (host) host->IncModalCount();
    const int result = dialog.DoModal();
    if (host) host->DecModalCount();
    if (result != wxID_OK) return;

    m_FilteredByClient = dialog.m_ClientBox ? 1 : 0;
    s->SetFilteredByClient(m_FilteredByClient);
    // A name is taken over only while its box is ticked. Unticking turns the filter off but keeps
    // the last name for the next time the dialog opens.
    if (m_FilteredByClient)
    {
        m_ClientFilter = dialog.m_Client.ToStdWstring();
        s->SetClientFilter(m_ClientFilter);
    }
    m_FilteredByUser = dialog.m_UserBox ? 1 : 0;
    s->SetFilteredByUser(m_FilteredByUser);
    if (m_FilteredByUser)
    {
        m_UserFilter = dialog.m_User.ToStdWstring();
        s->SetUserFilter(m_UserFilter);
    }
    m_IncludeIntegrations = dialog.m_Integrations;
    m_FileFilter.clear();
    // The filter is already empty here, so the choice of all files needs no case of its own and
    // falls to the default.
    switch (dialog.m_FileChoice)
    {
    case COldChgFilterDlg::kClientView:
        // For a client named ws this gives "//ws/...", everything in that client's view.
        m_FileFilter.push_back(L"//" + s->GetClient(false) + L"/...");
        break;
    case COldChgFilterDlg::kTyped:
        m_FileFilter = QxChangeFilter::SplitTypedFilter(dialog.m_TypedFilter.ToStdWstring());
        break;
    case COldChgFilterDlg::kDepotSelection:
        for (const std::wstring& path : dialog.m_DepotSelection)
        {
            if (!dialog.m_Where)
            {
                m_FileFilter.push_back(path);
                continue;
            }
            // The client's names of the path; the path itself when the
            // server names none.
            CCmd_Where where;
            // The command lives on the stack, so the loop waits for each path's answer before the
            // next one starts. One path may yield several client names, and each becomes an entry.
            const guiplatform::ServerWaitResult waited = guiplatform::RunAndWait(
                where, [&] { return where.Run(path); }, 0, this);
            if (waited.Succeeded(where) && !where.GetClientPaths().empty())
                m_FileFilter.insert(m_FileFilter.end(), where.GetClientPaths().begin(),
                                    where.GetClientPaths().end());
            else
                m_FileFilter.push_back(path);
        }
        // The range goes on last, so the lookup above sees bare paths. "//depot/a/..." with the
        // range text "@10,@20" becomes "//depot/a/...@10,@20", and each entry gets the same range.
        if (!dialog.m_RangeText.empty())
            for (auto& entry : m_FileFilter)
                entry += dialog.m_RangeText.ToStdWstring();
        break;
    default:
        break;
    }
    SaveFileFilter();
    UpdateFilterCaption();
    OnRefresh();
}

// The depot pane fills m_FileFilter itself through the address in the message. The user, client
// and integrations switches are not touched, so they go on narrowing the list along with the new
// paths.
void COldChgListCtrl::OnFilterByDepotSelection()
{
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    m_FileFilter.clear();
    if (bus && m_hDepotWnd)
        bus->Send(guiplatform::WindowTarget::Attach(m_hDepotWnd, *bus), WM_GET_DEPOT_SELECTION,
                  reinterpret_cast<uintptr_t>(&m_FileFilter), kLocalDepotsOnly);
    if (m_FileFilter.empty())
    {
        // The rows and the caption stay; the empty filter counts at the next load.
        AddToStatus(LoadStringResource(IDS_SUBMITTED_NO_DEPOT_SELECTION).ToStdWstring(),
                    kStatusWarning);
        return;
    }
    SaveFileFilter();
    UpdateFilterCaption();
    OnRefresh();
}

// ---------------------------------------------------------------------------
// Job fixes

void COldChgListCtrl::FixJobs(const std::vector<std::wstring>& jobs, long change,
                              const std::wstring& status)
{
    // The jobs are kept in reverse order: job1, job2 is handed to the command as job2, job1.
    m_JobsToFix.assign(jobs.rbegin(), jobs.rend());
    if (change == 0) return;
    auto command = std::make_unique<CCmd_Fix>();
    command->Init(GetBusTarget(), true);
    // When Run fails, the unique_ptr still owns the command and frees it. Once it has started, the
    // command must outlive this method, so ownership is let go; OnFixDone takes the finished
    // command as a unique_ptr again.
    if (!command->Run(m_JobsToFix, int(change), false, status)) return;
    command.release();
    SetStatusText(LoadStringResource(IDS_PENDING_FIXING_JOBS));
}

// First half of adding fixes: it only asks the jobs pane for its jobs, giving this list as the
// place to answer. OnJobsForFixes carries on from there with the same change number.
void COldChgListCtrl::OnAddFixes()
{
    CQxAppState* app = GetAppState();
    const long change = SelectedChange();
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    IQxPaneHost* host = QxPaneHost();
    if (!app || app->m_ServerState.IsBusy() || change == 0 || !bus || !m_hJobWnd)
    {
        // A changed filter's dialog left drawing off.
        if (host) host->SetPanesRedraw(true);
        return;
    }
    // Held until the dialog has closed.
    if (host) host->AddAppModalCount(1);
    // Set before the request goes out, because OnJobsForFixes ignores an answer that arrives while
    // the flag is off.
    m_bFixesAsked = true;
    bus->Send(guiplatform::WindowTarget::Attach(m_hJobWnd, *bus), WM_REQUEST_JOBS,
              uintptr_t(change), intptr_t(GetBusTarget()));
}

// Second half of adding fixes. Clearing the flag at once makes one request open one dialog, and an
// answer nobody here asked for does nothing.
void COldChgListCtrl::OnJobsForFixes(long change)
{
    if (!m_bFixesAsked) return;
    m_bFixesAsked = false;
    IQxPaneHost* host = QxPaneHost();
    if (!host) return;
    IQxPaneHost::JobListChoice choice;
    const int result = host->RunJobList(this, choice);
    // Gives back the count OnAddFixes took, and does so before the choice is handled, since a
    // changed filter starts a new round that takes its own. The test keeps the count from going
    // below zero.
    if (host->GetAppModalCount() > 0) host->AddAppModalCount(-1);
    if (result == CJobListDlg::kOk && !choice.chosen.empty())
        FixJobs(choice.chosen, change, choice.status);
    else if (result == CJobListDlg::kFilterChanged)
    {
        // The jobs pane reloads under its new filter; the dialog opens again.
        guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
        if (bus && m_hJobWnd)
            bus->Send(guiplatform::WindowTarget::Attach(m_hJobWnd, *bus), WM_JOB_FILTER_CLEAR);
        // Posted rather than called, so this call has finished before the command to add fixes
        // runs again.
        wxCommandEvent again(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_PENDING_ADD_FIX));
        again.SetEventObject(this);
        wxPostEvent(GetEventHandler(), again);
    }
    SetStatusText(wxString());
}

void COldChgListCtrl::OnFixDone(std::unique_ptr<CCmd_Fix> command)
{
    m_JobsToFix.clear();
    if (!command) return;
    // Copied and cleared first. The unlink started at the end comes back to this same method and
    // must then count as a plain removal, not as another status step.
    const bool statusStep = m_StatusStep;
    m_StatusStep = false;
    if (!command->GetError())
        for (auto& fix : command->GetList())
        {
            if (!fix) continue;
            uint32_t text =
                command->IsRemove() ? IDS_SUBMITTED_FIX_REMOVED : IDS_SUBMITTED_FIX_ADDED;
            if (statusStep)
            {
                // Only jobs the reply names go on to the unlink. If three were sent and two come
                // back, two are unlinked; after an error the list stays empty and the fixes stay.
                m_JobsToFix.push_back(fix->m_JobName);
                text = IDS_SUBMITTED_FIX_STATUS_SET;
            }
            AddToStatus(FormatStringResource(text, {wxString(fix->m_JobName),
                                                    wxString::Format("%d", fix->m_ChangeNumber)})
                            .ToStdWstring(),
                        kStatusInfo);
        }
    SetStatusText(wxString());
    if (!statusStep || m_JobsToFix.empty()) return;
    // The status is set; now the fixes go.
    auto unlink = std::make_unique<CCmd_Fix>();
    // The second of the two commands, run without a status this time. It uses m_FixesChange
    // because the selected row may have changed since the dialog opened.
    unlink->Init(GetBusTarget(), true);
    if (!unlink->Run(m_JobsToFix, int(m_FixesChange), true)) return;
    unlink.release();
    SetStatusText(LoadStringResource(IDS_PENDING_REMOVING_FIX));
}

// Starts a chain: the fixes are fetched, OnFixesDone opens the dialog over them, OnFixesChosen
// runs the removal and OnFixDone reports it. A second round is refused while the dialog is open,
// as the dialog works on this list's members.
void COldChgListCtrl::OnRemoveFixes()
{
    const long change = SelectedChange();
    if (change == 0 || m_pDeleteFixesDlg) return;
    auto command = std::make_unique<CCmd_Fixes>();
    command->Init(GetBusTarget(), true);
    if (!command->Run(int(change), 0, false, std::wstring()))
    {
        Refresh();
        SetStatusText(wxString());
        return;
    }
    command.release();
    SetStatusText(LoadStringResource(IDS_PENDING_FETCHING_FIXES));
}

void COldChgListCtrl::OnFixesDone(std::unique_ptr<CCmd_Fixes> command)
{
    if (!command) return;
    SetStatusText(wxString());
    if (command->GetError()) return;
    m_FixesChange = command->GetChange();
    auto& fixes = command->GetList();
    IQxPaneHost* host = QxPaneHost();
    if (fixes.empty() || m_pDeleteFixesDlg || !host)
    {
        AddToStatus(
            FormatStringResource(IDS_SUBMITTED_NO_FIXES, {wxString::Format("%ld", m_FixesChange)})
                .ToStdWstring(),
            kStatusInfo);
        return;
    }
    // Each line must begin with the job name followed by a blank, since OnFixesChosen cuts the
    // name back out of the text.
    m_FixLines.clear();
    for (auto& fix : fixes)
        if (fix)
            m_FixLines.push_back(
                FormatStringResource(
                    IDS_SUBMITTED_FIX_LINE,
                    {wxString(fix->m_JobName), wxString(fix->m_User), wxString(fix->m_Date)})
                    .ToStdWstring());
    // The status choice comes from the jobs pane's job specification.
    m_JobSpec.clear();
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    guiplatform::TargetId jobs = 0;
    if (bus && m_hJobWnd)
    {
        jobs = guiplatform::WindowTarget::Attach(m_hJobWnd, *bus);
        // The answer is a pointer to the jobs pane's own string. It is copied, so the dialog can
        // be given a member of this list instead.
        if (auto* spec = reinterpret_cast<const std::wstring*>(bus->Send(jobs, WM_GET_JOB_SPEC)))
            m_JobSpec = *spec;
    }
    if (m_JobSpec.empty())
    {
        // The jobs pane has not loaded: the server's, on a worker.
        CCmd_JobSpec command;
        const guiplatform::ServerWaitResult waited = guiplatform::RunAndWait(
            command, [&] { return command.Run(); }, 0, this);
        if (waited.Succeeded(command)) command.GetSpec(m_JobSpec);
    }
    m_NewJobStatus.clear();
    CQxFrameDialogs::DeleteFixes setup;
    setup.caption = FormatStringResource(IDS_SUBMITTED_DELETE_FIXES_TITLE,
                                         {wxString::Format("%ld", m_FixesChange)})
                        .ToStdWstring();
    // The setup points at members and not at locals, because the dialog stays open after this
    // method returns. OnFixesChosen later reads the chosen lines and the new status from the same
    // members.
    setup.fixes = &m_FixLines;
    setup.newStatus = &m_NewJobStatus;
    setup.jobSpec = m_JobSpec.empty() ? nullptr : &m_JobSpec;
    setup.jobList = jobs;
    m_pDeleteFixesDlg = host->GetFrameDialogs().OpenDeleteFixes(this, setup);
    if (!m_pDeleteFixesDlg) host->SetModelessOpDialog(false);
}

// The host is told first, while the pointer still names the dialog. Without an open dialog only
// the host's flag is reset.
void COldChgListCtrl::CloseDeleteFixes()
{
    IQxPaneHost* host = QxPaneHost();
    if (m_pDeleteFixesDlg && host) host->OnModelessClosed(m_pDeleteFixesDlg);
    m_pDeleteFixesDlg = nullptr;
    if (host) host->SetModelessOpDialog(false);
}

void COldChgListCtrl::OnFixesChosen(int button)
{
    constexpr int kChosenOK = 1;
    if (button == kChosenOK)
    {
        m_JobsToFix.clear();
        // The name ends at the first blank, so a line "job000012 alice ..." gives "job000012". A
        // line without a blank is passed over.
        for (const std::wstring& line : m_FixLines)
            if (const size_t blank = line.find(L' '); blank != std::wstring::npos)
                m_JobsToFix.push_back(line.substr(0, blank));
        m_FixLines.clear();
        if (m_JobsToFix.empty())
            AddToStatus(LoadStringResource(IDS_SUBMITTED_NO_FIX_CHOSEN).ToStdWstring(),
                        kStatusInfo);
        else
        {
            auto command = std::make_unique<CCmd_Fix>();
            command->Init(GetBusTarget(), true);
            // With a new status the removal takes two commands: this one sets the status and
            // OnFixDone then unlinks the jobs. Without one, this command removes the fixes by
            // itself. The flag is set before Run so that the completion finds it, and taken back
            // if Run fails.
            m_StatusStep = !m_NewJobStatus.empty();
            if (command->Run(m_JobsToFix, int(m_FixesChange), true, m_NewJobStatus))
            {
                command.release();
                SetStatusText(LoadStringResource(IDS_PENDING_REMOVING_FIX));
            }
            else
                m_StatusStep = false;
        }
    }
    // The dialog closes whatever was chosen, even while a command runs. The later steps need only
    // m_JobsToFix and m_FixesChange.
    CloseDeleteFixes();
}

// ---------------------------------------------------------------------------
// Drops

wxString COldChgListCtrl::DroppedChangeName(const wxString& text)
{
    wxString trimmed = text;
    trimmed.Trim(false);
    long number = 0;
    size_t digits = 0;
    while (digits < trimmed.size() && std::iswdigit(trimmed[digits]))
        ++digits;
    // No leading digit, or a number too large for a long, gives an empty name. "  123 fix" becomes
    // "00123", while "1234567" keeps its seven digits, as the width is only a minimum.
    if (digits == 0 || !trimmed.Left(digits).ToLong(&number)) return wxString();
    return wxString::Format("%05ld", number);
}

// Settles once per drag what is offered and whether it may be dropped. DragOver and Drop rely on
// the two members set here and don't look at the formats again.
wxDragResult COldChgListCtrl::DragEnter(wxDataObject* data, wxDragResult, wxPoint)
{
    m_DropFormat = kDropNone;
    m_DropAllowed = false;
    CQxAppState* app = GetAppState();
    if (!data || !app || app->m_ServerState.IsBusy()) return wxDragNone;
    // The pane's drop target takes every format the program knows; what
    // the drag offers is its matching pair. Data handed over directly
    // says for itself.
    CQxPaneView* view = GetPaneView();
    CQxOleDropTarget* target = view ? view->GetPaneDropTarget() : nullptr;
    const bool ours = target && target->GetDataObject() == data;
    const wxDataFormat matched = ours ? target->GetMatchingPair() : wxDataFormat();
    auto offers = [&](const wxDataFormat& format)
    { return ours ? matched == format : data->IsSupported(format); };
    // The program's own formats are tried before plain text, so data that offers both counts as
    // what it really is and not as a text with a number in it.
    if (offers(m_DepotFilesFormat))
        m_DropFormat = kDropDepotFiles;
    else if (offers(m_JobFormat))
        m_DropFormat = kDropJob;
    else if (offers(m_ClientFormat))
        m_DropFormat = kDropClient;
    else if (offers(m_UserFormat))
        m_DropFormat = kDropUser;
    else if (offers(wxDataFormat(wxDF_UNICODETEXT)) || offers(wxDataFormat(wxDF_TEXT)))
        m_DropFormat = kDropText;
    else
        return wxDragNone;
    m_DropAllowed = true;
    return wxDragCopy;
}

wxDragResult COldChgListCtrl::DragOver(wxDataObject*, wxDragResult, wxPoint)
{
    CQxAppState* app = GetAppState();
    // A busy server withdraws the permission for the rest of this drag: only the next DragEnter
    // grants it again, even if the server is free sooner.
    if (!app || app->m_ServerState.IsBusy()) m_DropAllowed = false;
    return m_DropAllowed ? wxDragCopy : wxDragNone;
}

bool COldChgListCtrl::Drop(wxDataObject* data, wxDragResult, wxPoint point)
{
    CQxAppState* app = GetAppState();
    // The busy test is repeated, since the server may have become busy after the last DragOver.
    if (!data || !app || app->m_ServerState.IsBusy() || !m_DropAllowed) return false;
    switch (m_DropFormat)
    {
    case kDropDepotFiles:
    {
        // The depot pane, the drag's source, sends the filter command once
        // its drag has ended.
        const wxPoint screen = ClientToScreen(point);
        // The screen point in one value, y in the upper 16 bits and x in the lower. Going through
        // uint16_t stops a negative x from spilling into y's half: x -10 and y 300 give
        // 0x012CFFF6.
        const uint32_t packed =
            (uint32_t(uint16_t(int16_t(screen.y))) << 16) | uint32_t(uint16_t(int16_t(screen.x)));
        m_SwitchAfterLoad = true;
        SendToDepot(WM_DROP_POINT, kDropOnSubmitted, intptr_t(packed));
        return true;
    }
    case kDropJob:
    {
        IQxPaneHost* host = QxPaneHost();
        if (!host) return false;
        // The old selection goes first, so that after SelectAtPoint the selected change is the one
        // under the pointer.
        if (const int selected = GetSelectedItem(); selected >= 0)
            SetItemState(selected, 0, wxLIST_STATE_SELECTED);
        wxPoint at = ClientToScreen(point);
        const int row = SelectAtPoint(&at);
        const long change = row >= 0 ? SelectedChange() : 0;
        const wxString job = host->GetDraggedJob();
        const std::wstring description =
            row >= 0 ? GetRowText(row, 3).substr(0, kQuestionDescription) : std::wstring();
        // A drop beside the rows, or without a job name, still counts as handled, but no question
        // is asked.
        if (change == 0 || job.empty()) return true;
        const wxString question =
            FormatStringResource(IDS_SUBMITTED_FIX_QUESTION,
                                 {job, wxString::Format("%ld", change), wxString(description)});
        if (guiplatform::ShowAppMessageBox(this, question,
                                           guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION) ==
            guiplatform::IDYES)
            FixJobs({job.ToStdWstring()}, change, std::wstring());
        return true;
    }
    case kDropClient:
    case kDropUser:
    {
        // The rows carry no data: the dragging pane names them.
        IQxPaneHost* host = QxPaneHost();
        if (!host) return false;
        const std::wstring name =
            (m_DropFormat == kDropClient ? host->GetDraggedClient() : host->GetDraggedUser())
                .ToStdWstring();
        if (name.empty()) return false;
        if (m_DropFormat == kDropClient)
            SetClientFilter(name);
        else
            SetUserFilter(name);
        return true;
    }
    case kDropText:
    {
        wxTextDataObject text;
        const wxDataFormat format = data->IsSupported(wxDataFormat(wxDF_UNICODETEXT))
                                        ? wxDataFormat(wxDF_UNICODETEXT)
                                        : wxDataFormat(wxDF_TEXT);
        const size_t size = data->GetDataSize(format);
        std::string bytes(size, '\0');
        // If the data can't be fetched, the text stays empty, so no name comes out of it and the
        // selection is left as it was.
        if (size && data->GetDataHere(format, bytes.data()))
            text.SetData(format, size, bytes.data());
        const wxString name = DroppedChangeName(text.GetText());
        // The name has the form of the first column, so a dropped "42" looks for the row "00042".
        if (!name.empty()) SelectByName(name);
        return true;
    }
    default:
        return false;
    }
}
