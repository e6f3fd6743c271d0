// The pending tree's change form: new, edit and submit of changelists
// through CCmd_EditSpec, the unchanged files a submit form leaves out,
// and the synchronous new changelist of CreateChangelist.
#include "CDeltaTreeCtrl.h"

#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_Revert.h"
#include "CGuiClient.h"
#include "CQxAppState.h"
#include "CQxCommandRunner.h"
#include "CQxSettings.h"
#include "CommandIds.h"
#include "Error.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "QxAppServices.h"
#include "QxLimits.h"
#include "QxLocalFileDigest.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <atomic>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

namespace
{
constexpr int kResultApply = 3;
// Description length in a changelist's item text on servers below kLevelLocalDigests; above that
// the setting decides.
constexpr int kShortDescChars = 31;
const wchar_t kPlaceholder[] = L"<enter description here>";

// What the worker needs about one file, copied out of the tree beforehand so that the worker never
// touches the control.
struct LocalCheckFile
{
    std::wstring depotPath;
    CQxFileFacts facts;
    // True if the file is opened with the type of its head revision. A file whose type changes is
    // not left out of the submit, even with the same content.
    bool sameType = false;
};

// The depot path of an item text: the text before its last "#".
std::wstring DepotPathOf(const wxString& text)
{
    const std::wstring t = text.ToStdWstring();
    const size_t hash = t.rfind(L'#');
    return hash == std::wstring::npos ? t : t.substr(0, hash);
}

// m_FormChange, the number passed here, is never negative: OpenChangeForm returns before it would
// store such a number.
std::wstring ChangeWord(int number)
{
    return number ? std::to_wstring(number) : std::wstring(L"default");
}

} // namespace

void CDeltaTreeCtrl::OnMenuCommand(wxCommandEvent& event)
{
    switch (guiplatform::CommandIds::FromWx(event.GetId()))
    {
    case ID_CHANGE_NEW:
        OnSubmitChange();
        break;
    case ID_PENDING_EDIT_CHANGE_FORM:
        OnEditChangeForm();
        break;
    case ID_PENDING_SUBMIT_SELECTED:
        OnSubmitSelected();
        break;
    default:
        // Lets wxWidgets go on looking for another handler of the command.
        event.Skip();
        break;
    }
}

// Without m_UseSelectedChange, OpenChangeForm takes the default changelist, number 0. The four
// flags are members because the replies that arrive later read them too, so they must be set
// before the call.
void CDeltaTreeCtrl::OnSubmitChange()
{
    m_UseSelectedChange = m_SubmitForm = m_OnlyChanged = m_SelectedFilesOnly = false;
    OpenChangeForm(-1);
}

void CDeltaTreeCtrl::OnEditChangeForm()
{
    m_UseSelectedChange = true;
    m_SubmitForm = m_OnlyChanged = m_SelectedFilesOnly = false;
    OpenChangeForm(-1);
}

// Opens the form for submit. The two filters set here decide whether unchanged files are looked
// for first and whether the form is limited to the selected files.
void CDeltaTreeCtrl::OnSubmitSelected()
{
    CQxSettings* s = Settings();
    m_UseSelectedChange = true;
    m_SubmitForm = true;
    m_OnlyChanged = s && s->m_SubmitOnlyChged.load() != 0;
    const wxTreeItemId first = FirstSelected();
    // Limits the form to the selected files only if the selection starts on a child of one of the
    // user's changelists; a selected changelist stands for all its files.
    m_SelectedFilesOnly =
        first.IsOk() && IsMyChangeChild(first) && HasFileChild(GetItemParent(first));
    OpenChangeForm(-1);
}

// Settles which changelist the form is for, then either starts the form command or looks for
// unchanged files first. A negative number means that the flags choose the change; otherwise
// number and given item are used as they come.
void CDeltaTreeCtrl::OpenChangeForm(int number, const wxTreeItemId& given)
{
    if (m_ChangeFormOpen)
    {
        AddToStatus(FormatStringResource(IDS_PENDING_FORM_OPEN,
                                         {LoadStringResource(IDS_PENDING_FORM_OPEN_FORM)})
                        .ToStdWstring(),
                    kStatusWarning);
        return;
    }
    wxTreeItemId item = given;
    if (number < 0)
    {
        if (m_UseSelectedChange)
        {
            item = FromItem(Logic().m_hAnchor);
            // The anchor may be a file; its parent is then the changelist.
            if (item.IsOk() && !IsMyChangeItem(item)) item = GetItemParent(item);
            if (!item.IsOk() || !IsMyChangeItem(item)) return;
            number = GetChangeNumber(item);
            if (number < 0) return;
        }
        else
        {
            item = m_DefaultItem;
            number = 0;
        }
    }
    // The later steps run from replies and find their changelist in these members. The lists and
    // m_UnchangedKnown are reset so that nothing from an earlier form is carried over.
    m_FormChange = number;
    m_FormChangeItem = item;
    m_SubmitEdited.clear();
    m_SubmitSelected.clear();
    m_UnchangedKnown = false;

    const int level = QxServerLevel();
    // A form that is not for submit needs no check, nor does a submit without either filter on a
    // server below kLevelAllFilesChecked. Key 0 means that no server lock is held yet.
    if (!m_SubmitForm || !(m_OnlyChanged || m_SelectedFilesOnly || level >= kLevelAllFilesChecked))
        return StartChangeFormCommand(0);

    if (level < kLevelLocalDigests) return GatherEditedFiles(0);

    // The local digests read every edited file and the probe connects:
    // both off this thread; the form command then starts without a key.
    std::vector<LocalCheckFile> candidates;
    for (const wxTreeItemId& child : Children(item))
    {
        CQxFileStats* file = GetFile(child);
        if (!file) continue;
        // The two lists differ: candidates are files opened for edit that may prove unchanged,
        // while m_SubmitSelected takes each selected file whatever its action. With only selected
        // files wanted, an unselected edit is in neither.
        const bool selected = IsSelected(child);
        if ((m_OnlyChanged || level >= kLevelAllFilesChecked) &&
            (!m_SelectedFilesOnly || selected) &&
            GetItemText(child).Find(wxString(L"<edit>")) != wxNOT_FOUND)
            candidates.push_back(
                {file->m_DepotPath, file->GetFileFacts(), file->GetType() == file->GetHeadType()});
        if (m_SelectedFilesOnly && selected)
            m_SubmitSelected.push_back(DepotPathOf(GetItemText(child)));
    }
    SetStatusText(LoadStringResource(IDS_PENDING_FINDING_UNCHANGED));
    // A task of the runner: cancelled and joined with the commands at the
    // exit; its reply comes back here.
    auto flag = std::make_shared<std::atomic<bool>>(false);
    // The flag is shared between the task and the probe's connection, so one cancel reaches both.
    // The lambda holds its own reference, which keeps it alive after this method returns.
    CQxCommandRunner::Task task;
    task.cancel = flag;
    task.replyTarget = m_BusTarget;
    task.replyMsg = WM_SUBMIT_LOCAL_CHECK_DONE;
    task.work = [flag, files = std::move(candidates)](
                    const std::atomic<bool>& cancel) -> std::unique_ptr<guiplatform::MessagePayload>
    {
        auto result = std::make_unique<CQxLocalCheckResult>();
        {
            // The probe has a scope of its own: its connection is closed before the files are
            // read, which may take long.
            CQxCommand probe;
            probe.Init(kNoReplyTarget, false);
            probe.SetCancelFlag(flag);
            result->usable = probe.InitConnection();
            Error ignored;
            probe.ReleaseClient(ignored);
        }
        // A record without a digest proves nothing: the file stays in.
        if (result->usable)
            for (const LocalCheckFile& f : files)
            {
                // A cancel is noticed between two files, so the list may be incomplete here;
                // OnLocalCheckDone drops the result of a cancelled task.
                if (cancel.load()) break;
                // The cheap tests come first, as the digest reads the file. Any result but 1 keeps
                // the file in the submit.
                if (f.sameType && !f.facts.digest.empty() &&
                    IsLocalFileUnchanged(f.facts, 0, true) == 1)
                    result->unchanged.push_back(f.depotPath);
            }
        return result;
    };
    if (!CQxCommandRunner::Get().StartTask(std::move(task))) SetStatusText(wxString());
}

// Gathers the edited files and has the server find the unchanged ones through a revert preview. It
// is reached directly on older servers and as the fallback when the local check gave no usable
// result. The key, which may be 0, is passed on or released on each way out.
void CDeltaTreeCtrl::GatherEditedFiles(int key)
{
    const int level = QxServerLevel();
    // As a fallback this runs after OpenChangeForm has already filled m_SubmitSelected; without
    // the reset the selected files would be listed twice.
    m_SubmitEdited.clear();
    m_SubmitSelected.clear();
    size_t counted = 0;
    for (const wxTreeItemId& child : Children(m_FormChangeItem))
    {
        if (!GetFile(child)) continue;
        const bool selected = IsSelected(child);
        if ((m_OnlyChanged || level >= kLevelAllFilesChecked) &&
            (!m_SelectedFilesOnly || selected) &&
            GetItemText(child).Find(wxString(L"<edit>")) != wxNOT_FOUND)
        {
            m_SubmitEdited.push_back(DepotPathOf(GetItemText(child)));
            ++counted;
        }
        if (m_SelectedFilesOnly && selected)
            m_SubmitSelected.push_back(DepotPathOf(GetItemText(child)));
        // One file past the limit is enough to bring up the question below. With only selected
        // files wanted the loop runs to the end, since m_SubmitSelected must be complete.
        if (counted > kMaxGatheredFiles && !m_SelectedFilesOnly) break;
    }
    if (!m_SubmitEdited.empty() && level >= kLevelRevertUnchanged)
    {
        // Too many files for the check: Yes goes on to the form without it, with m_UnchangedKnown
        // still false, and any other answer gives up and releases the key.
        if (m_SubmitEdited.size() > kMaxGatheredFiles)
        {
            const wxString text = FormatStringResource(
                IDS_PENDING_MANY_EDITED, {wxString::Format("%zu", m_SubmitEdited.size())});
            if (guiplatform::ShowAppMessageBox(
                    this, text, guiplatform::MB_YESNO | guiplatform::MB_ICONWARNING) !=
                guiplatform::IDYES)
            {
                SetStatusText(wxString());
                ReleaseKey(key);
                return;
            }
        }
        else
        {
            auto revert = std::make_unique<CCmd_Revert>();
            revert->Init(m_BusTarget, true, true, key);
            // A reply message of its own brings the preview to OnSubmitRevertDone and keeps it
            // apart from the tree's own reverts.
            revert->SetReplyMsg(WM_SUBMIT_REVERT_DONE);
            SetStatusText(LoadStringResource(IDS_PENDING_FINDING_UNCHANGED));
            // Previews the whole changelist, not the gathered paths. If the command does not
            // start, the form is opened without the check.
            if (revert->Run({}, ChangeWord(m_FormChange), true, true, false, false))
            {
                revert.release(); // the reply hands it back
                return;
            }
        }
    }
    StartChangeFormCommand(key);
}

// Takes the worker's result back on the window's side. A cancelled check opens no form.
void CDeltaTreeCtrl::OnLocalCheckDone(int key, std::unique_ptr<CQxLocalCheckResult> result,
                                      intptr_t end)
{
    if (end == CQxCommandRunner::kTaskCancelled)
    {
        SetStatusText(wxString());
        AddToStatus(LoadStringResource(IDS_COMMAND_CANCELLED).ToStdWstring(), kStatusWarning);
        ExitAfterSubmitMode();
        return;
    }
    // Without a usable connection (or a check that broke off) the check
    // is off: the server is asked.
    if (!result || !result->usable) return GatherEditedFiles(key);
    std::vector<std::wstring> unchanged = std::move(result->unchanged);
    // From here m_SubmitEdited holds the unchanged files, no longer the edited ones;
    // m_UnchangedKnown marks the difference. Of 5 candidates with 2 unchanged, it holds those 2.
    m_SubmitEdited = std::move(unchanged);
    m_UnchangedKnown = true;
    StartChangeFormCommand(key);
}

// The end of each checking route. The form command takes over the key; if it does not start, the
// key is released here.
void CDeltaTreeCtrl::StartChangeFormCommand(int key)
{
    SetStatusText(LoadStringResource(IDS_PENDING_FETCHING_FORM));
    auto edit = std::make_unique<CCmd_EditSpec>();
    edit->Init(m_BusTarget, true, true, key);
    if (edit->RunChange(m_FormChange, m_SubmitForm, false, m_OnlyChanged, m_SelectedFilesOnly,
                        false))
    {
        edit.release(); // the reply hands it back
        SetStatusText(LoadStringResource(IDS_PENDING_FORM_EDITING));
        return;
    }
    SetStatusText(wxString());
    ReleaseKey(key);
}

// After an error the form still opens: m_SubmitEdited keeps the gathered files and
// m_UnchangedKnown stays false.
void CDeltaTreeCtrl::OnSubmitRevertDone(std::unique_ptr<CCmd_Revert> command)
{
    if (!command) return;
    if (!command->GetError())
    {
        m_SubmitEdited.clear();
        for (const std::wstring& line : command->GetRevertedList())
        {
            if (line.find(L", not reverted") != std::wstring::npos) continue;
            // "//depot/a.txt#3 - was edit, reverted" becomes "//depot/a.txt".
            m_SubmitEdited.push_back(line.substr(0, line.find(L'#')));
        }
        m_UnchangedKnown = true;
    }
    // The key is read before the command is destroyed and goes on to the form command.
    const int key = command->GetServerKey();
    command.reset();
    StartChangeFormCommand(key);
}

// Closes the program after a submit whose paths were given from outside the tree; in normal use it
// does nothing. The exit is queued, so the calling handler finishes first.
void CDeltaTreeCtrl::ExitAfterSubmitMode()
{
    IQxPaneHost* host = QxPaneHost();
    if (!host || !host->IsSubmitPathsGiven()) return;
    wxCommandEvent exit(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_APP_EXIT));
    host->HostWindow().GetEventHandler()->AddPendingEvent(exit);
}

void CDeltaTreeCtrl::OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command)
{
    if (!command) return;
    SetStatusText(wxString());
    // The order matters: the jobs field is quoted before the dialog is created from the form. If
    // any step fails or another form is open already, the command is dropped and its key released.
    if (command->GetError() || m_ChangeFormOpen || !command->QuoteJobsField() ||
        !command->CreateSpecDlg(m_BusTarget))
    {
        int key = command->GetServerKey();
        ReleaseKey(key);
        ExitAfterSubmitMode();
        return;
    }
    m_ChangeFormOpen = true;
    // The command lives here, with its key, as long as the form is open; OnSpecEditDone recognises
    // its form by this pointer. File drops are off for the same time.
    m_pEditSpec = std::move(command);
    DragAcceptFiles(false);
}

// The pointer is not owned and is compared with m_pEditSpec, so a late call for another form does
// nothing.
void CDeltaTreeCtrl::OnSpecEditDone(CCmd_EditSpec* command, int result)
{
    if (!command || command != m_pEditSpec.get()) return;
    IQxPaneHost* host = QxPaneHost();
    CQxSettings* s = Settings();
    const int key = command->GetServerKey();
    if (result != kResultApply)
    {
        bool refreshed = false;
        if (result != CCmd_EditSpec::kIdCancel)
        {
            // These cases reload the panes, as more than one item text may have changed. With
            // submit paths given there is no refresh, so "refreshed" stays false and the program
            // exits below.
            if (command->GetType() == CCmd_Describe::kJob || m_FormChange == 0 ||
                command->GetSaved())
            {
                if (host && !host->IsSubmitPathsGiven())
                {
                    host->UpdateDepotView(true, key);
                    refreshed = true;
                }
                if (command->GetType() == CCmd_Describe::kJob)
                    AddToStatus(FormatStringResource(IDS_PENDING_JOB_SAVED,
                                                     {wxString(command->GetObjectName())})
                                    .ToStdWstring(),
                                kStatusCompleted);
                UnselectAll();
            }
            else if (command->GetType() == CCmd_Describe::kClient)
            {
                if (host)
                {
                    host->UpdateDepotView(true, key);
                    refreshed = true;
                    // A saved client brings the window back and ends the mode of given submit
                    // paths, so the program stays open.
                    if (host->IsSubmitPathsGiven())
                    {
                        host->HostWindow().Restore();
                        host->SetSubmitPathsGiven(false);
                    }
                }
            }
            else if (m_FormChangeItem.IsOk())
            {
                // An edited numbered change needs no reload; its item text is rebuilt in place.
                const wxString number = wxString::Format("%d", m_FormChange);
                wxString text;
                if (s && s->m_ShowChangeDescs.load())
                {
                    const std::wstring desc = TabsToBlanks(command->GetEditedDescription());
                    int width = kShortDescChars;
                    if (QxServerLevel() >= kLevelLocalDigests)
                        width = std::max(1, s->m_UseLongChglistDesc.load());
                    const std::wstring shown = LeftChars(desc, width);
                    // A description of 40 characters at width 31 gives 31 shown, fewer than 40,
                    // and so the text for a cut description; one of 20 is shown whole.
                    text =
                        FormatStringResource(shown.size() < desc.size() ? IDS_CHANGE_NUMBER_TEXT_CUT
                                                                        : IDS_CHANGE_NUMBER_TEXT,
                                             {number, wxString(shown)});
                }
                else
                    text = FormatStringResource(IDS_CHANGE_OWN_NUMBER, {number});
                SetItemText(m_FormChangeItem, text);
                AddToStatus(
                    FormatStringResource(IDS_PENDING_CHANGE_UPDATED, {number}).ToStdWstring(),
                    kStatusInfo);
            }
        }
        SetStatusText(wxString());
        // A refresh has taken the key, so it is released here only without one or while the window
        // closes. The exit is left to the case without a refresh.
        if (!refreshed || MainWindowClosing())
        {
            command->ReleaseServerLock();
            if (!refreshed) ExitAfterSubmitMode();
        }
        if (CQxSpecSheetApi* sheet = command->GetSheet()) sheet->Discard();
    }
    // Frees the object that "command" points to, so nothing may use it from here on.
    m_pEditSpec.reset();
    m_ChangeFormOpen = false;
    DragAcceptFiles(true);
}

// Puts the description in place of the form's placeholder. A form without the placeholder is
// returned as it is, and the description is not added.
std::wstring CDeltaTreeCtrl::PutDescription(const std::wstring& form, const std::wstring& desc)
{
    const size_t at = form.find(kPlaceholder);
    if (at == std::wstring::npos) return form;
    // The form's continuation rule: a field's further lines start with a
    // tab, else "Files:" in a description would be a field of its own.
    std::wstring indented;
    // A first line "a" followed by a line "b" comes out as "a", a line break, a tab and "b".
    for (wchar_t c : desc)
    {
        indented += c;
        if (c == L'\n') indented += L'\t';
    }
    // std::size counts the terminating null as well, hence the minus 1.
    return form.substr(0, at) + indented + form.substr(at + std::size(kPlaceholder) - 1);
}

// Fetches an empty change form, shows it in a modal sheet and returns the number of the stored
// change, or -1 if there is none. A key given by the caller stays the caller's; with key 0 the
// method takes a lock of its own and gives it back at the end.
int CDeltaTreeCtrl::CreateChangelist(int key, const std::wstring* description, bool flag)
{
    CQxAppState* app = GetAppState();
    if (!app) return -1;
    int ownKey = 0;
    if (!key)
    {
        if (app->m_ServerState.IsBusy() || !app->GetServerLock(ownKey)) return -1;
        key = ownKey;
    }
    // Set first, so that a failed fetch, a refused form or a cancelled sheet returns -1.
    m_NewChange = -1;
    m_NewChangeDesc.clear();

    // The fetch is waited for: the window goes on painting meanwhile.
    CCmd_Describe describe;
    // The lambda works on the local "describe" by reference, which holds only because this call
    // waits for the worker to end.
    const bool fetched = guiplatform::RunAndWait(
                             describe,
                             [&]
                             {
                                 const bool ran =
                                     describe.Run(CCmd_Describe::kChange, std::wstring(),
                                                  std::wstring(), false, 0, false);
                                 // The connection closes on the worker too.
                                 Error ignored;
                                 describe.ReleaseClient(ignored);
                                 return ran;
                             },
                             key, this)
                             .Succeeded(describe);

    if (fetched)
    {
        std::wstring form = describe.GetDescription();
        if (description)
        {
            form = PutDescription(form, *description);
            m_NewChangeDesc = *description;
        }
        // Only the form's holder: the sheet stores it on a worker of its own.
        CCmd_EditSpec edit;
        edit.Init(kNoReplyTarget, false, false, key);
        edit.SetFormText(form);
        edit.QuoteJobsField();
        if (CQxSpecSheetApi* sheet = CreateSpecSheet(m_BusTarget))
        {
            sheet->SetCommand(&edit);
            if (sheet->SetSpec(edit.GetFormText(), describe.GetSpecDef(), CCmd_Describe::kChange,
                               false))
            {
                sheet->SetChangeOptions(false, false, false, false, false, flag);
                // The number and the description, as the user left it, are taken only on OK and
                // before Discard, while the sheet can still be asked.
                if (sheet->DoModal() == CCmd_EditSpec::kIdOk)
                {
                    m_NewChange = edit.m_StoredChange;
                    m_NewChangeDesc = sheet->GetChangeDescription();
                }
            }
            sheet->Discard();
        }
        // The description is kept only together with a stored change.
        if (m_NewChange < 0) m_NewChangeDesc.clear();
    }
    if (ownKey) app->ReleaseServerLock(ownKey);
    return m_NewChange;
}
