// COldChgListCtrl's operations on one change: describe and the describe
// window's buttons, the description's form, sync to the change (and the
// roll-back of its files), and integrate from it through the depot pane.
#include "COldChgListCtrl.h"

#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_Get.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxIntegrateChangeRequest.h"
#include "CQxSettings.h"
#include "CommandIds.h"
#include "IQxDescribeWindow.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxChangeFiles.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <cwchar>

namespace CommandIds = guiplatform::CommandIds;
using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::MessageBus;
using guiplatform::WindowTarget;

namespace
{
// The form editor's results: cancelled, kept open after a store.
constexpr int kFormCancel = 2, kFormKept = 3;
// The first two scopes become one sync argument straight away. The roll-back scope needs the
// change's file list first, so OnSyncOptionsChosen sends it through a describe.
constexpr int kScopeAll = 0, kScopeOwn = 1, kScopeRollback = 2;

constexpr int kIntegrateFiles = 0, kIntegrateBranch = 1;

// Pads to five digits, the form in which this file looks rows up with FindInList and
// SelectRelative: 42 gives "00042", while 123456 stays as it is because the width is only a
// minimum.
wxString Padded(long change)
{
    return wxString::Format("%05ld", change);
}
} // namespace

// ---------------------------------------------------------------------------
// Helpers

long COldChgListCtrl::SelectedChange()
{
    // Zero stands for "no change" throughout this file: it comes back when nothing is selected and
    // when the row's text is not entirely a number. Leading zeros do no harm, as "00042" reads as
    // 42.
    long number = 0;
    return GetSelectedItemText().ToLong(&number) ? number : 0;
}

void COldChgListCtrl::ShowBox(uint32_t text, unsigned type)
{
    guiplatform::ShowAppMessageBox(this, LoadStringResource(text), type);
}

// Does nothing without a current bus or a depot window, and the caller is not told.
// GetCommandState keeps the integrate commands disabled while m_hDepotWnd is unset.
void COldChgListCtrl::SendToDepot(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                  std::unique_ptr<guiplatform::MessagePayload> payload)
{
    MessageBus* bus = MessageBus::Current();
    if (!bus || !m_hDepotWnd) return;
    bus->Send(WindowTarget::Attach(m_hDepotWnd, *bus), message, wParam, lParam, std::move(payload));
}

// Takes the text before the first at sign as the user and compares it by the server's case rule:
// for "anna@ws1" the sign is at 4, so "anna" is compared. A server below kLevelChangeUpdate makes
// every change count as not own, as does text without the sign.
bool COldChgListCtrl::IsOwnChange(const std::wstring& userAndClient, const std::wstring& user,
                                  int serverLevel)
{
    if (serverLevel < kLevelChangeUpdate) return false;
    const size_t at = userAndClient.find(L'@');
    if (at == std::wstring::npos) return false;
    return CompareServerCase(userAndClient.substr(0, at), user) == 0;
}

// Cuts out the word that ends at the first at sign. In "Change 12 by anna@ws1" the sign is at 17
// and the last blank before it at 12, so four characters from 13 give "anna". Without a sign, or a
// blank before it, the result is empty, which OnBrowseDialogDone treats as not own.
std::wstring COldChgListCtrl::DescribedUser(const std::wstring& text)
{
    const size_t at = text.find(L'@');
    if (at == std::wstring::npos) return std::wstring();
    const size_t blank = text.rfind(L' ', at);
    if (blank == std::wstring::npos) return std::wstring();
    return text.substr(blank + 1, at - blank - 1);
}

// ---------------------------------------------------------------------------
// Commands and their rules

void COldChgListCtrl::OnCommand(wxCommandEvent& event)
{
    switch (CommandIds::FromWx(event.GetId()))
    {
    case ID_DESCRIBE_CHANGE:
        DescribeItem();
        break;
    case ID_PENDING_EDIT_CHANGE_FORM:
    {
        CQxSettings* s = Settings();
        const int row = GetSelectedItem();
        // Column 2 holds the user and client joined by an at sign. Without settings or a selected
        // row the change counts as not own, and the form is requested on those terms.
        const bool own =
            s && row >= 0 && IsOwnChange(GetRowText(row, 2), s->GetUser(false), QxServerLevel());
        EditChangeDescription(SelectedChange(), own);
        break;
    }
    case ID_SUBMITTED_SYNC:
        OnSyncToChange();
        break;
    case ID_DEPOT_INTEGRATE_SPECS:
        OnIntegrate(false);
        break;
    case ID_DEPOT_INTEGRATE_BRANCH:
        OnIntegrate(true);
        break;
    case ID_PENDING_REMOVE_FIX:
        OnRemoveFixes();
        break;
    case ID_PENDING_ADD_FIX:
        OnAddFixes();
        break;
    // The changed files are known only from the description text, so this starts a describe whose
    // reply carries its own message instead of opening a describe window.
    case ID_STATUS_FIND_IN_DEPOT:
        DescribeSelectedFor(WM_DESCRIBE_SPEC_DONE);
        break;
    default:
        event.Skip();
        break;
    }
}

// Answers true for the commands it knows, whether or not it enables them, and false for others so
// that the caller can deal with them.
bool COldChgListCtrl::GetCommandState(uint32_t id, wxUpdateUIEvent& e)
{
    CQxAppState* app = GetAppState();
    const bool idle = app && !app->m_ServerState.IsBusy();
    IQxPaneHost* host = QxPaneHost();
    const bool modeless = host && host->IsModelessOpDialog();
    // SetMenuTextForSelection gives both the label and the enabled state. The old label stays when
    // it returns no text.
    auto selection = [&](uint32_t format)
    {
        wxString text;
        const bool on = SetMenuTextForSelection(&text, format);
        if (!text.empty()) e.SetText(text);
        return on;
    };
    switch (id)
    {
    case ID_DESCRIBE_CHANGE:
        e.Enable(selection(IDS_SUBMITTED_MENU_DESCRIBE));
        return true;
    case ID_PENDING_EDIT_CHANGE_FORM:
        e.Enable(selection(IDS_SUBMITTED_MENU_EDIT) && !m_bEditWindowOpen);
        return true;
    case ID_SUBMITTED_SYNC:
        // Sync is barred while another modeless operation dialog is open, and while this list's
        // own sync dialog still exists.
        e.Enable(selection(IDS_SUBMITTED_MENU_SYNC) && !modeless && !m_pSyncDlg);
        return true;
    case ID_DEPOT_INTEGRATE_SPECS:
        e.SetText(LoadStringResource(IDS_SUBMITTED_MENU_INTEGRATE_SPECS));
        e.Enable(idle && !modeless && GetSelectedItem() >= 0 && m_hDepotWnd);
        return true;
    case ID_DEPOT_INTEGRATE_BRANCH:
        e.SetText(LoadStringResource(IDS_SUBMITTED_MENU_INTEGRATE_BRANCH));
        // The branch form needs the branch window as well as the depot window; integrating by
        // files needs the depot window alone.
        e.Enable(idle && !modeless && GetSelectedItem() >= 0 && m_hDepotWnd && m_hBranchWnd);
        return true;
    case ID_PENDING_REMOVE_FIX:
        e.Enable(selection(IDS_SUBMITTED_MENU_REMOVE_FIXES) && !m_pDeleteFixesDlg);
        return true;
    case ID_PENDING_ADD_FIX:
        e.Enable(selection(IDS_SUBMITTED_MENU_ADD_FIXES) && m_hJobWnd);
        return true;
    case ID_STATUS_FIND_IN_DEPOT:
        e.Enable(selection(IDS_SUBMITTED_MENU_SELECT_FILES) && m_hDepotWnd);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Describing

void COldChgListCtrl::DescribeItem()
{
    const long change = SelectedChange();
    if (change == 0)
    {
        ShowBox(IDS_SUBMITTED_NONE_SELECTED, guiplatform::MB_OK);
        return;
    }
    // The unique_ptr frees the command if Run fails. After a successful start it must be released,
    // or it would be deleted here while still at work; the reply handlers take it back as a
    // unique_ptr.
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(GetBusTarget(), true);
    if (!command->Run(CCmd_Describe::kChangeDescription, std::to_wstring(change))) return;
    command.release(); // the worker's until its reply
    SetStatusText(LoadStringResource(IDS_DESCRIBING_CHANGE));
}

// Unlike DescribeItem, this takes a change that need not be selected and asks for the diffs in the
// given mode. A change of 0 falls back to the selection, and the message box appears only if that
// is 0 too.
void COldChgListCtrl::DescribeChange(long change, uint32_t mode)
{
    if (change == 0) change = SelectedChange();
    if (change == 0)
    {
        ShowBox(IDS_SUBMITTED_NONE_SELECTED, guiplatform::MB_OK);
        return;
    }
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(GetBusTarget(), true);
    if (!command->Run(CCmd_Describe::kDescriptionWithDiff, std::to_wstring(change), {}, false,
                      mode))
        return;
    command.release();
    SetStatusText(LoadStringResource(IDS_DESCRIBING_CHANGE));
}

void COldChgListCtrl::OnDescribeDone(std::unique_ptr<CCmd_Describe> command)
{
    if (!command) return;
    IQxPaneHost* host = QxPaneHost();
    const auto& factory = GetDescribeWindowFactory();
    // The number offered again by the describe-changelist prompt.
    if (!command->GetError()) m_strDescribedName = command->GetObjectName();
    // No window is made after an error, while the host is closing or without a factory. Redraw of
    // the panes is switched on again and the status text cleared, so that neither is left over
    // from the request.
    if (command->GetError() || (host && host->IsClosing()) || !factory)
    {
        if (host) host->SetPanesRedraw(true);
        SetStatusText(wxString());
        return;
    }
    QxDescribeSetup setup;
    setup.serverKey = command->GetServerKey();
    setup.description = LfToCrLf(command->GetDescription());
    setup.objectName = command->GetObjectName();
    setup.caption = LoadStringResource(IDS_CHANGE_DESCRIPTION_CAPTION);
    // Previous and next walk this list, so they are offered only when it has rows.
    setup.allowPrevNext = GetRowCount() > 0;
    setup.specType = kSpecChange;
    setup.navigationList = this;
    // A command with a server key gets neither editing nor a choice of diff mode. Editing is also
    // off while a form is open, since EditChangeDescription would only refuse it.
    setup.allowEdit = !command->HasServerKey() && !m_bEditWindowOpen;
    setup.allowModeChoice = !command->HasServerKey();
    setup.describeMode = command->GetDiffMode();
    // The text is remembered per window only once Create succeeds, because OnBrowseDialogDone
    // needs it later to find the change's user. A window that could not be created is destroyed at
    // once and never enters the map.
    IQxDescribeWindow* window = factory();
    if (window && window->Create(this, setup))
        m_DescribeTexts[window] = setup.description.ToStdWstring();
    else if (window)
    {
        if (host) host->SetPanesRedraw(true);
        window->DestroyWindow();
    }
    SetStatusText(wxString());
}

// Handles the button that ended a describe window. The object name and the remembered text are
// fetched first, because each path below destroys the window, and the map entry is erased so that
// no dead pointer stays behind as a key.
void COldChgListCtrl::OnBrowseDialogDone(int id, IQxDescribeWindow* window)
{
    if (!window) return;
    const std::wstring name = window->GetObjectName().ToStdWstring();
    // The window goes whatever the button; its text is needed only here.
    std::wstring described;
    if (auto it = m_DescribeTexts.find(window); it != m_DescribeTexts.end())
    {
        described = it->second;
        m_DescribeTexts.erase(it);
    }
    long change = 0;
    wxString(name).ToLong(&change);
    // The option ids are treated as one unbroken range, and the chosen id itself is passed on as
    // the diff mode. New option ids must stay between these two ends.
    if (id >= int(ID_DESCRIBE_OPTION_DS) && id <= int(ID_DESCRIBE_OPTION_NONE))
    {
        window->DestroyWindow();
        DescribeChange(change, uint32_t(id));
        return;
    }
    if (id == IDC_DESCRIBE_PREVIOUS || id == IDC_DESCRIBE_NEXT)
    {
        // The neighbour has to be selected before DescribeItem runs, because that reads the
        // selection. If SelectRelative returns false, control drops to the common ending and the
        // window closes without a new describe.
        if (SelectRelative(Padded(change), id == IDC_DESCRIBE_PREVIOUS ? -1 : 1, this))
        {
            window->DestroyWindow();
            DescribeItem();
            return;
        }
    }
    else if (id == IDC_DESCRIBE_EDIT)
    {
        // Own by the user the describe header names before the at sign.
        CQxSettings* s = Settings();
        const std::wstring user = DescribedUser(described);
        const bool own = s && !user.empty() && QxServerLevel() >= kLevelChangeUpdate &&
                         CompareServerCase(user, s->GetUser(false)) == 0;
        EditChangeDescription(change, own);
    }
    if (IQxPaneHost* host = QxPaneHost()) host->SetPanesRedraw(true);
    window->DestroyWindow();
}

// ---------------------------------------------------------------------------
// The description's form

void COldChgListCtrl::EditChangeDescription(long change, bool own)
{
    // One form at a time: m_bEditWindowOpen is set in OnEditSpecDone once the form exists and
    // cleared in OnSpecEditDone.
    if (m_bEditWindowOpen)
    {
        WarnEditWindowOpen(IDS_SUBMITTED_COLUMN_CHANGE);
        return;
    }
    if (change == 0) return;
    SetStatusText(LoadStringResource(IDS_PENDING_FETCHING_FORM));
    auto command = std::make_unique<CCmd_EditSpec>();
    command->Init(GetBusTarget(), true, true, 0);
    if (!command->RunChange(int(change), false, !own, false, false, own))
    {
        SetStatusText(wxString());
        return;
    }
    command.release();
    // Kept for OnSpecEditDone, which uses it to find the row and to name the change in the status
    // message, whatever is selected by then.
    m_EditChange = change;
    SetStatusText(LoadStringResource(IDS_PENDING_FORM_EDITING));
}

void COldChgListCtrl::OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command)
{
    if (!command) return;
    SetStatusText(wxString());
    // The order matters: the jobs field is quoted only in a form fetched without error and while
    // no other form is open, and the dialog is created last. Any failure gives the server lock
    // back, and the command is freed on return.
    if (command->GetError() || m_bEditWindowOpen || !command->QuoteJobsField() ||
        !command->CreateSpecDlg(GetBusTarget()))
    {
        command->ReleaseServerLock();
        return;
    }
    m_bEditWindowOpen = true;
    m_pEditWindow = dynamic_cast<wxWindow*>(command->GetSheet());
    // From here the list owns the command for as long as the form is open; OnSpecEditDone accepts
    // only this one.
    m_pEditSpec = std::move(command);
}

void COldChgListCtrl::OnSpecEditDone(CCmd_EditSpec* command, int result)
{
    // Compares the pointer before using it, so a report from any command other than the one held
    // is ignored.
    if (!command || command != m_pEditSpec.get()) return;
    if (result != kFormCancel && result != kFormKept)
    {
        const long row = FindInList(Padded(m_EditChange));
        const std::wstring description = TabsToBlanks(command->GetEditedDescription());
        // The row may be gone by now, for which FindInList gives a negative number. The column
        // shows the text with tabs turned to blanks, while the change object keeps the text as
        // edited. The status message is written in either case.
        if (row >= 0)
        {
            SetRowText(row, 3, description);
            if (auto* change = reinterpret_cast<CQxChange*>(GetRowData(row)))
                change->m_Description = command->GetEditedDescription();
        }
        AddToStatus(FormatStringResource(IDS_PENDING_CHANGE_UPDATED,
                                         {wxString::Format("%ld", m_EditChange)})
                        .ToStdWstring(),
                    kStatusInfo);
    }
    if (result != kFormKept)
    {
        SetStatusText(wxString());
        command->ReleaseServerLock();
        if (CQxSpecSheetApi* sheet = command->GetSheet()) sheet->Discard();
    }
    m_pEditWindow = nullptr;
    m_bEditWindowOpen = false;
    // Frees the object that command points to. The lock and the sheet must therefore be dealt with
    // before this, and command must not be touched after it.
    m_pEditSpec.reset();
}

// ---------------------------------------------------------------------------
// Sync to the change, roll its files back

void COldChgListCtrl::OnSyncToChange()
{
    const long change = SelectedChange();
    IQxPaneHost* host = QxPaneHost();
    // An existing dialog is never replaced: m_pSyncDlg is the only pointer to it here, and
    // CloseSyncDialog needs it.
    if (change == 0 || !host || m_pSyncDlg) return;
    m_pSyncDlg = host->GetFrameDialogs().OpenSyncChange(this);
    if (!m_pSyncDlg)
    {
        host->SetModelessOpDialog(false);
        ShowBox(IDS_DEPOTOP_NO_DIALOG, guiplatform::MB_ICONERROR);
        return;
    }
    // Marks the host as having a modeless operation dialog, which disables sync and integrate in
    // GetCommandState until CloseSyncDialog clears the mark.
    host->SetModelessOpDialog(true);
}

// Can be called with no dialog open; it then just clears the host's mark. The pointer is dropped
// at once so that OnSyncToChange can open a new dialog.
void COldChgListCtrl::CloseSyncDialog()
{
    if (m_pSyncDlg) m_pSyncDlg->Destroy();
    m_pSyncDlg = nullptr;
    if (IQxPaneHost* host = QxPaneHost()) host->SetModelessOpDialog(false);
}

// The change is read from the selection at the moment of the click, not when the dialog opened. A
// preview leaves the dialog up so that the real sync can follow; every other button closes it,
// even if nothing was started.
void COldChgListCtrl::OnSyncOptionsChosen(int button, int scope)
{
    const long change = SelectedChange();
    const bool preview = button == int(IDC_CUSTOM_SYNC_PREVIEW);
    if ((button == int(IDC_CUSTOM_SYNC_SYNC) || preview) && change != 0)
    {
        // Roll-back takes two trips: the describe started here returns the file list, and
        // OnRollbackDone turns that into sync arguments. The reply message carries the choice
        // between preview and sync.
        if (scope == kScopeRollback)
            DescribeSelectedFor(preview ? WM_ROLLBACK_PREVIEW_DONE : WM_ROLLBACK_SYNC_DONE);
        else
        {
            // Any scope other than own is taken as all, so an unexpected number still gives a
            // defined argument.
            m_FetchArgs = {QxChangeFiles::SyncArg(scope == kScopeOwn ? kScopeOwn : kScopeAll,
                                                  change, QxServerLevel())};
            RunSync(preview);
        }
    }
    if (!preview) CloseSyncDialog();
}

// Runs whatever m_FetchArgs holds, so the caller must fill it first: OnSyncOptionsChosen with one
// argument, OnRollbackDone with those for the change's files.
void COldChgListCtrl::RunSync(bool preview)
{
    auto command = std::make_unique<CCmd_Get>();
    command->Init(GetBusTarget(), true);
    // Any non-null marker asks for a preview.
    const void* marker = preview ? static_cast<const void*>(this) : nullptr;
    if (!command->Run(m_FetchArgs, marker, false)) return;
    command.release();
    SetStatusText(LoadStringResource(IDS_STATUS_SYNCING_FILES));
}

bool COldChgListCtrl::DescribeSelectedFor(uint32_t reply)
{
    const long change = SelectedChange();
    if (change == 0)
    {
        ShowBox(IDS_SUBMITTED_NONE_SELECTED, guiplatform::MB_OK);
        return false;
    }
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(GetBusTarget(), true);
    // The reply message must be set before Run, since it decides which handler gets the finished
    // description. That is the one difference from DescribeItem's request.
    command->SetReplyMsg(reply);
    if (!command->Run(CCmd_Describe::kChangeDescription, std::to_wstring(change))) return false;
    command.release();
    SetStatusText(LoadStringResource(IDS_DESCRIBING_CHANGE));
    return true;
}

void COldChgListCtrl::OnRollbackDone(std::unique_ptr<CCmd_Describe> command, bool preview)
{
    if (!command) return;
    SetStatusText(wxString());
    if (command->GetError()) return;
    std::vector<QxChangeFiles::File> files;
    if (!QxChangeFiles::Parse(command->GetDescription(), files))
    {
        ShowBox(IDS_SUBMITTED_ROLLBACK_PARSE_FAILED,
                guiplatform::MB_OK | guiplatform::MB_ICONEXCLAMATION);
        return;
    }
    m_FetchArgs = QxChangeFiles::RollbackArgs(files);
    // A description may parse and still yield no arguments; then no sync is started.
    if (!m_FetchArgs.empty()) RunSync(preview);
}

// ---------------------------------------------------------------------------
// Integrate from the change

void COldChgListCtrl::OnIntegrate(bool branch)
{
    IQxPaneHost* host = QxPaneHost();
    if (host && host->IsModelessOpDialog()) return;
    const long change = SelectedChange();
    if (change == 0)
    {
        ShowBox(IDS_SUBMITTED_NONE_SELECTED, guiplatform::MB_OK);
        return;
    }
    if (branch)
    {
        // The branch form has no paths, yet the request needs a list, so it gets one with a single
        // empty entry. Both the list and the record are locals passed by address, so the receiver
        // must be done with them before SendToDepot returns.
        const std::vector<std::wstring> none(1);
        CQxIntegrateChangeRequest record{kIntegrateBranch, int(change), &none};
        SendToDepot(WM_DEPOT_INTEGRATE_CHANGE, 0, reinterpret_cast<intptr_t>(&record));
        return;
    }
    // Stored before the describe starts, because OnDescribeIntegDone reads it when the reply
    // arrives.
    m_IntegOperation = kIntegrateFiles;
    DescribeSelectedFor(WM_DESCRIBE_INTEG_DONE);
}

void COldChgListCtrl::OnDescribeFilesDone(std::unique_ptr<CCmd_Describe> command)
{
    if (!command) return;
    SetStatusText(wxString());
    if (command->GetError()) return;
    std::vector<QxChangeFiles::File> files;
    if (!QxChangeFiles::Parse(command->GetDescription(), files))
    {
        ShowBox(IDS_SUBMITTED_ROLLBACK_PARSE_FAILED,
                guiplatform::MB_OK | guiplatform::MB_ICONEXCLAMATION);
        return;
    }
    std::vector<std::wstring> paths;
    for (const auto& f : files)
        paths.push_back(f.path);
    // The main window expands to one path after the other, as a paste.
    if (IQxPaneHost* host = QxPaneHost();
        host && !host->SelectDepotPaths(paths, IDS_SUBMITTED_FILES_NOT_IN_DEPOT_PANE))
        wxBell();
}

void COldChgListCtrl::OnDescribeIntegDone(std::unique_ptr<CCmd_Describe> command)
{
    if (!command) return;
    SetStatusText(wxString());
    if (command->GetError()) return;
    std::vector<QxChangeFiles::File> files;
    if (!QxChangeFiles::Parse(command->GetDescription(), files))
    {
        ShowBox(IDS_SUBMITTED_INTEGRATE_PARSE_FAILED,
                guiplatform::MB_OK | guiplatform::MB_ICONEXCLAMATION);
        return;
    }
    std::vector<std::wstring> paths;
    for (const auto& f : files)
        paths.push_back(f.path);
    if (paths.empty()) return;
    // The number comes from the finished command and not from the selection, which may have moved
    // while the describe ran.
    long change = 0;
    wxString(command->GetObjectName()).ToLong(&change);
    CQxIntegrateChangeRequest record{m_IntegOperation, int(change), &paths};
    SendToDepot(WM_DEPOT_INTEGRATE_CHANGE, 0, reinterpret_cast<intptr_t>(&record));
}
