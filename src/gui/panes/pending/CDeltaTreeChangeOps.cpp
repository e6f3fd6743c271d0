// The pending tree's changelist, job and fix operations: deleting and
// describing a changelist, describing a job, removing a fix, and what
// the describe window reports back.
#include "CDeltaTreeCtrl.h"

#include "CCmd_Delete.h"
#include "CCmd_Describe.h"
#include "CCmd_Fix.h"
#include "CCmd_ListOp.h"
#include "CCmd_ListOpStat.h"
#include "CCmd_Where.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxListCtrl.h"
#include "CQxSettings.h"
#include "CommandIds.h"
#include "IQxDescribeWindow.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

namespace
{
// Below this level a pending changelist's describe lists no files: the
// tree's own items stand in for them.
constexpr int kLevelDescribeListsFiles = 14;
// The describe window's modes.
constexpr int kDescribeChange = 3, kDescribeJob = 6;
// A reopen that keeps each file in its changelist.
constexpr int kSameChange = -1;

// A changelist choice's first word: up to the first blank from its third
// character on (the number, or the default or new changelist's word).
std::wstring FirstWord(const std::wstring& choice)
{
    // The search starts at index 2, so a blank in the first two characters doesn't end the word.
    // "1234 fix parser" gives "1234". A choice of two characters or fewer, or one with no later
    // blank, leaves npos and comes back whole.
    const size_t blank = choice.size() > 2 ? choice.find(L' ', 2) : std::wstring::npos;
    return choice.substr(0, blank);
}

// The file type of an item text: between "<" and ">" after its last "#".
std::wstring TypeOfText(const std::wstring& text)
{
    // Each search starts where the last one ended, and npos is carried down the chain, so a
    // missing "#", "<" or ">" ends in an empty type. "//depot/a.c#3 <text>" gives "text". Using
    // the last "#" keeps a "#" or "<" inside the path from being taken for the marker.
    const size_t hash = text.rfind(L'#');
    const size_t open = hash == std::wstring::npos ? hash : text.find(L'<', hash);
    const size_t close = open == std::wstring::npos ? open : text.find(L'>', open);
    return close == std::wstring::npos ? std::wstring() : text.substr(open + 1, close - open - 1);
}
} // namespace

// Ties each menu command to a handler without parameters through one shared lambda, so a new
// command needs only a row in the table. ToWx turns the application's id into the one wxWidgets
// events carry; OnJobsForFixes uses the same conversion when it posts a command itself.
void CDeltaTreeCtrl::BindChangeOpsCommands()
{
    const std::pair<uint32_t, void (CDeltaTreeCtrl::*)()> commands[] = {
        {ID_PENDING_DELETE_CHANGE, &CDeltaTreeCtrl::OnDeleteChange},
        {ID_PENDING_DESCRIBE_CHANGE, &CDeltaTreeCtrl::OnDescribeChange},
        {ID_JOB_DESCRIBE, &CDeltaTreeCtrl::OnDescribeJob},
        {ID_PENDING_REMOVE_FIX, &CDeltaTreeCtrl::OnRemoveFix},
        {ID_USER_SWITCH, &CDeltaTreeCtrl::OnSwitchToChangeUser},
        {ID_CLIENT_SWITCH, &CDeltaTreeCtrl::OnSwitchToChangeClient},
        {ID_PENDING_MOVE_FILES, &CDeltaTreeCtrl::OnMoveFiles},
        {ID_PENDING_FILE_TYPE, &CDeltaTreeCtrl::OnChangeFileType},
        {ID_PENDING_ADD_FIX, &CDeltaTreeCtrl::OnAddJobFixes},
        {ID_PANE_FILTER_C, &CDeltaTreeCtrl::OnFilterOtherClients},
        {ID_PENDING_SELECT_CHANGED, &CDeltaTreeCtrl::OnSelectChangedFiles},
        {ID_PENDING_SELECT_UNCHANGED, &CDeltaTreeCtrl::OnSelectUnchangedFiles},
    };
    // The init-capture copies the member pointer into the lambda, which has to outlive this local
    // table. Structured bindings can't be captured by plain name in C++17.
    for (const auto& [id, handler] : commands)
        Bind(
            wxEVT_MENU, [this, handler = handler](wxCommandEvent&) { (this->*handler)(); },
            guiplatform::CommandIds::ToWx(id));
}

// Returns true for the messages handled here and false, with the event untouched, for the rest.
// The two command replies take the payload out of the event into a unique_ptr parameter, so the
// command is freed when its handler returns.
bool CDeltaTreeCtrl::OnChangeOpsMessage(guiplatform::QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_DELETE_DONE:
        OnDeleteDone(event.TakePayload<CCmd_Delete>());
        return true;
    case WM_DESCRIBE_DONE:
        OnDescribeDone(event.TakePayload<CCmd_Describe>());
        return true;
    case WM_DROP_ADD_FILES:
        OnDropAddFiles();
        event.SetResult(0);
        return true;
    case WM_JOBS_DONE:
        OnJobsForFixes(int(event.GetWParam()));
        event.SetResult(0);
        return true;
    case WM_GET_DROP_TARGET:
        // WPARAM carries the address of an int for the handler to use, so the sender must keep
        // that int alive until the message has been handled.
        event.SetResult(OnGetDropTarget(reinterpret_cast<int*>(event.GetWParam())));
        return true;
    case WM_BROWSE_DIALOG_DONE:
        event.SetResult(OnBrowseDialogDone(
            int(event.GetWParam()), reinterpret_cast<IQxDescribeWindow*>(event.GetLParam())));
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Delete

void CDeltaTreeCtrl::OnDeleteChange()
{
    const wxTreeItemId anchor = FromItem(Logic().m_hAnchor);
    if (!anchor.IsOk()) return;
    // The number decides the case: 0 is the default changelist, which gets an explanation instead
    // of a delete, a negative one stands for no changelist and is ignored, and a positive one goes
    // on to the question.
    const int number = GetChangeNumber(anchor);
    if (number == 0)
    {
        guiplatform::ShowAppMessageBox(this, LoadStringResource(IDS_PENDING_DEFAULT_NOT_DELETED),
                                       guiplatform::MB_OK | guiplatform::MB_ICONEXCLAMATION);
        return;
    }
    if (number < 0) return;
    const std::wstring text = std::to_wstring(number);
    if (guiplatform::ShowAppMessageBox(
            this, FormatStringResource(IDS_PENDING_DELETE_QUESTION, {text}),
            guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION) != guiplatform::IDYES)
        return;
    auto command = std::make_unique<CCmd_Delete>();
    command->Init(m_BusTarget, true);
    // The reply finds the item by its number: a reload meanwhile makes
    // new items.
    m_DeletingChange = number;
    SetStatusText(FormatStringResource(IDS_DEPOT_DELETING_CHANGE, {text}));
    // A started command must outlive this method, so ownership is let go and comes back as the
    // payload of WM_DELETE_DONE. If Run returns false no reply will clear the status text, so it
    // is cleared here and the unique_ptr frees the command.
    if (command->Run(CCmd_Delete::kChange, text))
        command.release(); // the reply hands it back
    else
        SetStatusText(wxString());
}

// Ends the operation OnDeleteChange began. A command without an error is not enough: the
// completion message must also confirm this number, otherwise it is shown as a warning and the
// tree stays as it is.
void CDeltaTreeCtrl::OnDeleteDone(std::unique_ptr<CCmd_Delete> command)
{
    if (command && !command->GetError())
    {
        // The server's own confirmation of this changelist, whatever the
        // width of its number.
        if (CPendingItemText::IsChangeDeletedReply(command->GetCompletionMsg(), m_DeletingChange))
        {
            AddToStatus(command->GetCompletionDisplay(), kStatusCompleted);
            // The selection is dropped before the item goes, so it can't keep pointing at a
            // deleted row. The item is looked up afresh and may no longer be there, and the
            // default changelist's item is never removed.
            UnselectAll();
            const wxTreeItemId item = FindChangeItem(m_DeletingChange);
            if (item.IsOk() && item != m_DefaultItem) Delete(item);
            Refresh();
            Update();
        }
        else
            AddToStatus(command->GetCompletionDisplay(), kStatusWarning);
    }
    // Reset on success, warning and error alike, so a finished delete leaves no number behind.
    m_DeletingChange = -1;
    SetStatusText(wxString());
}

// ---------------------------------------------------------------------------
// Describe

void CDeltaTreeCtrl::OnDescribeChange()
{
    const wxTreeItemId anchor = FromItem(Logic().m_hAnchor);
    const int number = GetChangeNumber(anchor);
    // Turns away the default changelist (0) as well as rows that give no number (negative).
    if (number <= 0) return;
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(m_BusTarget, true);
    // Kept for the reply: ShowChangeDescription uses it to find the tree item, and as the window's
    // name when the command reports none.
    m_DescribedChange = number;
    SetStatusText(LoadStringResource(IDS_DESCRIBING_CHANGE));
    if (command->Run(CCmd_Describe::kChangeDescription, std::to_wstring(number)))
        command.release();
    else
        SetStatusText(wxString());
}

// Level 2 holds both files and jobs under a changelist, so a row there that is not a file is taken
// as a job, and its trimmed text is the job name sent to the server.
void CDeltaTreeCtrl::OnDescribeJob()
{
    const wxTreeItemId anchor = FromItem(Logic().m_hAnchor);
    if (!anchor.IsOk() || GetItemLevel(anchor) != 2 || IsFileItem(anchor)) return;
    const std::wstring job = CPendingItemText::TrimLeft(GetItemText(anchor).ToStdWstring());
    if (job.empty()) return;
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(m_BusTarget, true);
    SetStatusText(LoadStringResource(IDS_JOB_DESCRIBING));
    if (command->Run(CCmd_Describe::kJob, job))
        command.release();
    else
        SetStatusText(wxString());
}

// Both describe requests answer with the same message, so the command's type picks the window. The
// status text is cleared even when the show method returns early on an error.
void CDeltaTreeCtrl::OnDescribeDone(std::unique_ptr<CCmd_Describe> command)
{
    if (!command) return;
    if (command->GetType() == CCmd_Describe::kJob)
        ShowJobDescription(*command);
    else
        ShowChangeDescription(*command);
    SetStatusText(wxString());
}

// Creates a describe window and records whether it shows a job, which OnBrowseDialogDone needs
// when the window reports back. Returns false when no factory is set, the factory gives no window,
// or Create fails.
bool CDeltaTreeCtrl::OpenDescribeWindow(const QxDescribeSetup& setup, bool job)
{
    const auto& factory = CQxListCtrl::GetDescribeWindowFactory();
    IQxDescribeWindow* window = factory ? factory() : nullptr;
    if (!window) return false;
    if (!window->Create(this, setup))
    {
        // A window that failed to create was never put in the map, so it has to be destroyed here;
        // nothing else would do it.
        window->DestroyWindow();
        return false;
    }
    m_DescribeWindows[window] = job;
    return true;
}

// Builds the change window's text from the reply, adding the files from the tree when the server's
// level is below kLevelDescribeListsFiles, then works out whether editing may be offered.
void CDeltaTreeCtrl::ShowChangeDescription(CCmd_Describe& command)
{
    if (command.GetError()) return;
    std::wstring text = LfToCrLf(command.GetDescription());
    const std::wstring name = command.GetObjectName().empty() ? std::to_wstring(m_DescribedChange)
                                                              : command.GetObjectName();
    const wxTreeItemId change = FindChangeItem(m_DescribedChange);
    if (QxServerLevel() < kLevelDescribeListsFiles && change.IsOk())
    {
        wxTreeItemIdValue cookie;
        const wxTreeItemId first = GetFirstChild(change, cookie);
        // The heading is added only when the first child is a file, so a changelist whose first
        // row is something else gets no file section.
        if (IsFileItem(first))
        {
            text += LfToCrLf(LoadStringResource(IDS_DESCRIBE_FILES_HEADING).ToStdWstring());
            // Each file becomes a line such as "//depot/a.c#3 " followed by its action name, where
            // 3 is the have revision. The user's own open action wins, and another's is used only
            // when there is none. Children without file stats are skipped.
            for (const wxTreeItemId& c : Children(change))
                if (CQxFileStats* f = GetFile(c))
                    text += L"\r\n" + f->m_DepotPath + L"#" + std::to_wstring(f->m_HaveRev) + L" " +
                            CQxFileStats::GetActionName(f->m_MyOpenAction ? f->m_MyOpenAction
                                                                          : f->m_OtherOpenAction);
        }
    }
    QxDescribeSetup setup;
    setup.serverKey = command.GetServerKey();
    setup.description = text;
    setup.objectName = name;
    setup.caption = LoadStringResource(IDS_CHANGE_DESCRIPTION_CAPTION);
    setup.specType = kDescribeChange;
    // Editing needs a reply without a server key, a changelist still in the tree, and one of the
    // user's own. OnBrowseDialogDone looks for the item to edit among the own changelists only.
    setup.allowEdit = !command.HasServerKey() && change.IsOk() && IsMyChangeItem(change);
    OpenDescribeWindow(setup, false);
}

void CDeltaTreeCtrl::ShowJobDescription(CCmd_Describe& command)
{
    if (command.GetError()) return;
    QxDescribeSetup setup;
    setup.serverKey = command.GetServerKey();
    setup.description = LfToCrLf(command.GetDescription());
    setup.objectName = command.GetObjectName();
    setup.caption = FormatStringResource(IDS_PENDING_JOB_DESCRIPTION_TITLE,
                                         {wxString(command.GetObjectName())});
    setup.isJob = true;
    setup.specType = kDescribeJob;
    // The job form is the jobs pane's to edit; it is not offered here.
    setup.allowEdit = false;
    OpenDescribeWindow(setup, true);
}

// Handles a describe window's closing button. Returns 0 for a null window and 1 otherwise, after
// the window has been destroyed. The edit button opens the form only for changelists; for a job
// the window just closes.
intptr_t CDeltaTreeCtrl::OnBrowseDialogDone(int id, IQxDescribeWindow* window)
{
    if (!window) return 0;
    const auto known = m_DescribeWindows.find(window);
    const bool job = known != m_DescribeWindows.end() && known->second;
    // The job flag is read before the erase, which invalidates the iterator. Erasing here keeps
    // the map from holding a pointer to the window destroyed below.
    if (known != m_DescribeWindows.end()) m_DescribeWindows.erase(known);
    if (id == IDC_DESCRIBE_EDIT && !job)
    {
        // The changelist by its number's word in the own changelists' texts.
        const std::wstring name = window->GetObjectName().ToStdWstring();
        wxTreeItemId found;
        for (const wxTreeItemId& c : ChangeItems(m_MyRoot))
        {
            const std::wstring itemText = GetItemText(c).ToStdWstring();
            const size_t start = itemText.find(L' ');
            if (start == std::wstring::npos) continue;
            const size_t end = itemText.find(L' ', start + 1);
            // Compares the whole second word, so "12" does not match "123". In "Change 1234 me",
            // start is 6 and end is 11, which takes 4 characters from index 7. With no second
            // blank the word runs to the end of the text.
            if (itemText.substr(start + 1, end == std::wstring::npos ? end : end - start - 1) ==
                name)
            {
                found = c;
                break;
            }
        }
        // The changelist can leave the tree while the describe window is open, so a failed search
        // gives a warning that names it.
        if (found.IsOk())
        {
            m_UseSelectedChange = true;
            m_SubmitForm = m_OnlyChanged = m_SelectedFilesOnly = false;
            OpenChangeForm(GetChangeNumber(found), found);
        }
        else
            AddToStatus(FormatStringResource(IDS_PENDING_CHANGE_TO_EDIT_GONE, {wxString(name)})
                            .ToStdWstring(),
                        kStatusWarning);
    }
    // Comes last because the window's name was needed above; the pointer must not be used after
    // this.
    window->DestroyWindow();
    return 1;
}

// ---------------------------------------------------------------------------
// Fixes

void CDeltaTreeCtrl::OnRemoveFix()
{
    const wxTreeItemId anchor = FromItem(Logic().m_hAnchor);
    if (!anchor.IsOk() || GetItemLevel(anchor) != 2 || IsFileItem(anchor)) return;
    // A job row's parent is its changelist, and the fix is identified by both: the job from the
    // row's text, the number from the parent.
    const int number = GetChangeNumber(GetItemParent(anchor));
    m_WorkList = {CPendingItemText::TrimLeft(GetItemText(anchor).ToStdWstring())};
    auto command = std::make_unique<CCmd_Fix>();
    command->Init(m_BusTarget, true);
    SetStatusText(LoadStringResource(IDS_PENDING_REMOVING_FIX));
    // The final true asks for the fix to be removed; AddJobFixes passes false to the same command
    // to add one.
    if (command->Run(m_WorkList, number, true))
        command.release();
    else
        SetStatusText(wxString());
}

// ---------------------------------------------------------------------------
// Switching to the selected changelist's user or client

void CDeltaTreeCtrl::OnSwitchToChangeUser()
{
    std::wstring user, client;
    CQxSettings* settings = Settings();
    IQxPaneHost* host = QxPaneHost();
    // SelectedChangeOwner fills both names, but only the user matters here, so an empty client
    // does not stop the switch. Choosing the current user again does nothing.
    if (!settings || !host || !SelectedChangeOwner(user, client) || user.empty()) return;
    if (user == settings->GetUser()) return;
    // For this run only; the window then follows as after the preferences.
    settings->SetUser(user, true, false, false);
    host->ShowPreferences(false, false, 0, 0);
}

// The counterpart for the client: the name goes to the pane operations, and an empty one, or a
// selection with no owner, ends it.
void CDeltaTreeCtrl::OnSwitchToChangeClient()
{
    std::wstring user, client;
    IQxPaneHost* host = QxPaneHost();
    if (!host || !SelectedChangeOwner(user, client) || client.empty()) return;
    host->GetPaneOperations().SwitchToClient(client, false, false);
}

// ---------------------------------------------------------------------------
// Moving files to another changelist, changing their file type

void CDeltaTreeCtrl::OnMoveFiles()
{
    IQxPaneHost* host = QxPaneHost();
    const wxTreeItemId anchor = AnchorItem();
    if (!host || !anchor.IsOk() || GetItemLevel(anchor) < 1) return;
    // The command works from a changelist row (level 1) or from a file or job row (level 2), whose
    // parent is then the source.
    const wxTreeItemId source = GetItemLevel(anchor) == 2 ? GetItemParent(anchor) : anchor;
    const int sourceNumber = GetChangeNumber(source);
    m_MoveSource = source;
    // The source is left out of the choices by comparing first words: source 1234 drops "1234 fix
    // parser" but keeps "12345 other". The default changelist has no number to show, so its word
    // comes from the tree's default text.
    const std::wstring sourceWord =
        sourceNumber == 0 ? FirstWord(m_Words.defaultText) : std::to_wstring(sourceNumber);
    std::vector<std::wstring> choices;
    GetChangeChoices(choices);
    CQxFrameDialogs::MoveTarget move;
    for (const std::wstring& c : choices)
        if (FirstWord(c) != sourceWord) move.choices.push_back(c);
    // The new changelist's entry makes one through the form, as the
    // pane's own New Changelist does.
    move.newChangelist = [this] { return CreateChangelist(0, nullptr, false); };
    // The modal count is raised around the dialog and must be lowered before the result is tested,
    // or the early return would leave it raised.
    host->AddAppModalCount(1);
    const bool ok = host->GetFrameDialogs().RunMoveFiles(move);
    host->AddAppModalCount(-1);
    if (!ok || move.number < 0) return;
    m_TargetChange = move.number;
    // Target 0 is the default changelist, whose item is held separately. A numbered target with no
    // item in the tree forces a full refresh after the move; one that has an item needs it only if
    // it was just made.
    m_TargetChangeItem = m_TargetChange == 0 ? m_DefaultItem : FindChangeItem(m_TargetChange);
    m_FullRefreshAfterMove = m_TargetChangeItem.IsOk() ? move.madeNew : true;
    m_DroppedFiles.clear();
    m_DroppedJobs.clear();
    for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
    {
        const wxTreeItemId item = GetSelectedItem(i);
        // Selected changelist rows are skipped, so only selected files and jobs move, not a
        // changelist's whole contents.
        if (GetItemLevel(item) != 2) continue;
        const std::wstring text = GetItemText(item).ToStdWstring();
        if (IsFileItem(item))
            m_DroppedFiles.push_back(wxString(text.substr(0, text.rfind(L'#'))));
        else
            m_DroppedJobs.push_back(CPendingItemText::TrimLeft(text));
    }
    // From here the move takes the same path as a drop, which reads the target and the two lists
    // just filled.
    OnDropAddFiles();
}

// Asks for a new type and reopens the selected files with it. The anchor must be a file, since its
// row and type are what the dialog starts from.
void CDeltaTreeCtrl::OnChangeFileType()
{
    IQxPaneHost* host = QxPaneHost();
    const wxTreeItemId anchor = AnchorItem();
    if (!host || !anchor.IsOk()) return;
    const CQxFileStats* file = GetFile(anchor);
    if (!file)
    {
        guiplatform::ShowAppMessageBox(this, LoadStringResource(IDS_PENDING_FILE_TYPE_NOT_FILE),
                                       guiplatform::MB_OK);
        return;
    }
    const std::wstring rowText = file->GetFormattedChangeFile(true, true);
    const std::wstring type = TypeOfText(GetItemText(anchor).ToStdWstring());
    bool mixed = false;
    for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
    {
        const wxTreeItemId item = GetSelectedItem(i);
        // One selected file whose type differs from the anchor's is enough to make the selection
        // mixed; job and changelist rows don't count.
        if (IsFileItem(item) && TypeOfText(GetItemText(item).ToStdWstring()) != type) mixed = true;
    }
    std::wstring newType;
    host->AddAppModalCount(1);
    const bool ok = host->GetFrameDialogs().RunFileType(rowText, mixed, newType);
    host->AddAppModalCount(-1);
    if (!ok || newType.empty()) return;
    GetSelectedDepotPaths(nullptr, true);
    // The selection is gathered only after the dialog is accepted, and with no paths there is
    // nothing to reopen.
    if (m_WorkList.empty()) return;
    auto reopen = std::make_unique<CCmd_ListOpStat>();
    reopen->Init(m_BusTarget, true, true);
    SetStatusText(LoadStringResource(IDS_PENDING_MOVING_FILES));
    if (reopen->Run(m_WorkList, CCmd_ListOp::kReopen, kSameChange, newType))
        reopen.release(); // the reply hands it back
    else
        SetStatusText(wxString());
}

// ---------------------------------------------------------------------------
// Job fixes from the job list dialog

void CDeltaTreeCtrl::OnAddJobFixes()
{
    CQxAppState* app = GetAppState();
    IQxPaneHost* host = QxPaneHost();
    const wxTreeItemId first = FirstSelected();
    // Fixes can be added only to a numbered changelist of the user's own. Another kind of row, or
    // no selection, gives -1, and the default changelist gives 0; the test below refuses both.
    const int change = first.IsOk() && GetItemLevel(first) == 1 && IsMyChangeItem(first)
                           ? GetChangeNumber(first)
                           : -1;
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    const guiplatform::TargetId jobs =
        bus && m_hJobWnd ? guiplatform::WindowTarget::Attach(m_hJobWnd, *bus) : 0;
    if (!app || app->m_ServerState.IsBusy() || change <= 0 || !jobs)
    {
        // A changed filter's dialog left drawing off.
        if (host) host->SetPanesRedraw(true);
        return;
    }
    if (host) host->AddAppModalCount(1);
    // Set before the request goes out, so OnJobsForFixes recognises the answer however soon it
    // comes. The modal count raised above is lowered there, once the dialog has closed.
    m_FixesAskedFor = change;
    bus->Send(jobs, WM_REQUEST_JOBS, uintptr_t(change), intptr_t(m_BusTarget));
}

// Runs when the jobs pane has answered OnAddJobFixes. An answer that was not asked for is ignored,
// and clearing m_FixesAskedFor first keeps a second answer from opening another dialog.
void CDeltaTreeCtrl::OnJobsForFixes(int change)
{
    if (m_FixesAskedFor <= 0) return;
    m_FixesAskedFor = 0;
    IQxPaneHost* host = QxPaneHost();
    if (!host) return;
    IQxPaneHost::JobListChoice choice;
    const int result = host->RunJobList(this, choice);
    // Undoes the raise in OnAddJobFixes; the test keeps the count from going below zero.
    if (host->GetAppModalCount() > 0) host->AddAppModalCount(-1);
    constexpr int kOk = 1, kFilterChanged = 4;
    m_FixChange = change;
    if (result == kOk && !choice.chosen.empty())
        AddJobFixes(choice.chosen, choice.status);
    else if (result == kFilterChanged)
    {
        // The jobs pane reloads under its new filter; the dialog opens again.
        if (auto* bus = guiplatform::MessageBus::Current(); bus && m_hJobWnd)
            bus->Send(guiplatform::WindowTarget::Attach(m_hJobWnd, *bus), WM_JOB_FILTER_CLEAR);
        // OnAddJobFixes takes its changelist from the first selected item, so this one must be the
        // selection again before the command is repeated.
        if (const wxTreeItemId item = FindChangeItem(change); item.IsOk())
        {
            UnselectAll();
            SetSelectState(item, true);
        }
        wxCommandEvent again(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_PENDING_ADD_FIX));
        again.SetEventObject(this);
        // Posted rather than called, so this handler returns before the command starts the next
        // round of request and dialog.
        wxPostEvent(GetEventHandler(), again);
    }
    SetStatusText(wxString());
}

// Attaches the chosen jobs to m_FixChange, which the caller must set first. The command gets the
// jobs in reverse order. If Run fails the command is freed and the status text is left alone.
void CDeltaTreeCtrl::AddJobFixes(const std::vector<std::wstring>& jobs, const std::wstring& status)
{
    if (m_FixChange <= 0 || jobs.empty()) return;
    auto command = std::make_unique<CCmd_Fix>();
    command->Init(m_BusTarget, true);
    std::vector<std::wstring> work(jobs.rbegin(), jobs.rend());
    if (!command->Run(work, m_FixChange, false, status)) return;
    command.release();
    SetStatusText(LoadStringResource(IDS_PENDING_FIXING_JOBS));
}

// ---------------------------------------------------------------------------
// The other clients' filter

void CDeltaTreeCtrl::OnFilterOtherClients()
{
    CQxSettings* s = Settings();
    IQxPaneHost* host = QxPaneHost();
    if (!s || !host) return;
    IQxPaneHost::PendingFilterChoice choice;
    // The depot pane gets the address of a local vector, so it must fill it before Send returns;
    // the loop below reads it at once. Without a depot pane or bus the selection stays empty.
    if (const guiplatform::TargetId depot = DepotTarget())
        if (auto* bus = guiplatform::MessageBus::Current())
            bus->Send(depot, WM_GET_DEPOT_SELECTION,
                      reinterpret_cast<uintptr_t>(&choice.depotSelection), 0);
    for (const std::wstring& path : choice.depotSelection)
        choice.selectionText += path + L" ";
    // Removes the blank the loop leaves at the end, so the text can be compared with the stored
    // path, which is trimmed the same way before saving.
    while (!choice.selectionText.empty() && choice.selectionText.back() == L' ')
        choice.selectionText.pop_back();
    constexpr int kAll = 0, kMyClient = 1, kTyped = 2, kSelection = 3;
    constexpr int kPathFilesLevel = 20;
    const int stored = s->m_FilterPendChgsByMyClient.load();
    const std::wstring storedPath = s->m_FilterPendChgsByPath.Get();
    // Works out which choice the dialog opens on. A stored path counts only above server level 20;
    // at 20 or below, or with no path, it opens on kAll. Otherwise a path equal to the current
    // depot selection shows as kSelection, and a different one as kTyped.
    if (stored == kAll || stored == kMyClient)
        choice.fileChoice = stored;
    else if (storedPath.empty() || QxServerLevel() <= kPathFilesLevel)
        choice.fileChoice = kAll;
    else
        choice.fileChoice = storedPath == choice.selectionText ? kSelection : kTyped;
    // Nothing has been stored yet, so cancelling leaves the filter as it was and causes no
    // refresh.
    if (!host->RunPendingFilter(this, choice)) return;

    std::wstring text;
    switch (choice.fileChoice)
    {
    case kAll:
    case kMyClient:
        s->SetFilterPendChgsByMyClient(choice.fileChoice);
        break;
    case kTyped:
        text = choice.typed;
        break;
    case kSelection:
        for (const std::wstring& path : choice.depotSelection)
        {
            std::wstring mapped;
            if (choice.where)
            {
                // The client's names of the path, asked on a worker.
                CCmd_Where where;
                // RunAndWait has to be done with the command before this block ends, because the
                // command is a local and the lambda holds it and the path by reference.
                const guiplatform::ServerWaitResult waited = guiplatform::RunAndWait(
                    where, [&] { return where.Run(path); }, 0, this);
                if (waited.Succeeded(where))
                    for (const std::wstring& client : where.GetClientPaths())
                        mapped += (mapped.empty() ? L"" : L" ") + client;
            }
            // A path may map to several client paths, which are joined by blanks. If the lookup
            // fails or gives none, the depot path itself is used, so no selected path drops out of
            // the filter.
            text += (mapped.empty() ? path : mapped) + L" ";
        }
        break;
    default:
        break;
    }
    while (!text.empty() && text.back() == L' ')
        text.pop_back();
    if ((choice.fileChoice == kTyped || choice.fileChoice == kSelection) && !text.empty())
    {
        // A selection is stored as kTyped too, and the next opening tells the two apart by
        // comparing the path. A selection saved as differing client paths therefore comes back as
        // typed text. An empty text skips this block and keeps the earlier filter.
        s->SetFilterPendChgsByMyClient(kTyped);
        s->SetFilterPendChgsByPath(text);
        s->AddRecentChgFilter(text);
    }
    PostDepotRefresh();
}
