/*
 * Puts the program's plain values into the operation dialogs and brings the answers back. A modal
 * dialog lives on the stack: its fields are filled, DoModal runs, and the answers are copied out
 * after IDOK, so a false result means that the caller's values are not to be used as an answer. A
 * modeless window is made on the heap and outlives the call; its fields are set before Create, and
 * when Create fails the window is destroyed and the caller gets null or false. Several dialogs get
 * pointers to the caller's data instead of copies, so that data has to stay in place while they
 * run.
 */
#include "CQxOperationDialogs.h"

#include "CAddListDlg.h"
#include "CAutoResolveDlg.h"
#include "CBookMarkAdd.h"
#include "CChgDescribe.h"
#include "CCmd_History.h"
#include "CCustomGetDlg.h"
#include "CDeleteFixes.h"
#include "CDiff2Dlg.h"
#include "CDiff2ObjsDlg.h"
#include "CDiff2Output.h"
#include "CFileInfoDlg.h"
#include "CFileType.h"
#include "CFilterByOwnerDlg.h"
#include "CForceSyncDlg.h"
#include "CHistoryDlg.h"
#include "CJobFilter.h"
#include "CMerge2Dlg.h"
#include "CMerge3Dlg.h"
#include "CMoveFiles.h"
#include "CNewClientDlg.h"
#include "CNewWindowDlg.h"
#include "CQxListCtrl.h"
#include "CQxResolveRequest.h"
#include "CRemoveViewer.h"
#include "CResolveFlagsDlg.h"
#include "CRevertListDlg.h"
#include "CSyncChange.h"
#include "CTemplateNameDlg.h"
#include "CViewerDlg.h"
#include "IQxPaneHost.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <algorithm>
#include <cwchar>

CQxOperationDialogs::CQxOperationDialogs(wxTopLevelWindow& frame) : CQxFrameDialogs(frame) {}

// Shared by the modal dialog and the modeless window, so both show the same fields; a new field of
// FileInfo has to be copied here once.
void CQxOperationDialogs::Fill(CFileInfoDlg& dialog, const FileInfo& info)
{
    dialog.m_DepotPath = info.depotPath;
    dialog.m_ClientPath = info.clientPath;
    dialog.m_HeadRevText = info.headRev;
    dialog.m_HaveRevText = info.haveRev;
    dialog.m_HeadActionText = info.headAction;
    dialog.m_HeadChangeText = info.headChange;
    dialog.m_HeadTypeText = info.headType;
    dialog.m_HeadTimeText = info.headTime;
    dialog.m_LockedBy = info.lockedBy;
    // The size arrives as text: "1024" gives 1024, and an empty text or one that does not start
    // with a number gives 0. A number too large for the type comes back as its largest value.
    dialog.m_FileSize =
        info.fileSize.empty() ? 0 : std::wcstoull(info.fileSize.c_str(), nullptr, 10);
    for (const std::wstring& line : info.openers)
        dialog.m_OpenedBy.emplace_back(line);
}

// The dialog only shows values, so the result of DoModal is not looked at.
void CQxOperationDialogs::RunFileInfo(const FileInfo& info)
{
    CFileInfoDlg dialog(nullptr);
    Fill(dialog, info);
    dialog.DoModal();
}

wxWindow* CQxOperationDialogs::OpenFileInfoWindow(wxWindow* owner, const FileInfo& info)
{
    auto* dialog = new CFileInfoDlg(owner);
    Fill(*dialog, info);
    if (dialog->Create()) return dialog;
    // Destroy instead of delete, as wxWidgets asks for windows: a top-level window may still have
    // events waiting and is deleted after them.
    dialog->Destroy();
    return nullptr;
}

// Takes the output by value so that its text, which may be long, can be moved into the window
// instead of copied. Nothing may read output.text after that move.
wxWindow* CQxOperationDialogs::OpenDiff2Output(wxWindow* owner, Diff2Output output)
{
    auto* window = new CDiff2Output(owner);
    window->m_Caption = output.title;
    window->m_Output = std::move(output.text);
    window->m_ServerKey = output.serverKey;
    window->m_Specs = {output.leftPath, output.rightPath};
    if (window->Create()) return window;
    window->Destroy();
    return nullptr;
}

// Index 0 is the left side and index 1 the right throughout. The revision text starts out equal to
// the have revision, which is also kept by itself in m_HaveRevText. The folders flag and the head
// revisions go in and do not come back.
bool CQxOperationDialogs::RunDiff2Choice(wxWindow* owner, Diff2Choice& choice)
{
    CDiff2Dlg dialog(owner);
    dialog.m_Spec[0] = choice.leftPath;
    dialog.m_Spec[1] = choice.rightPath;
    dialog.m_RevText[0] = dialog.m_HaveRevText[0] = choice.leftHave;
    dialog.m_RevText[1] = dialog.m_HaveRevText[1] = choice.rightHave;
    dialog.m_HeadRev[0] = choice.leftHead;
    dialog.m_HeadRev[1] = choice.rightHead;
    dialog.m_bFolders = choice.folders;
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    // The specs carry the typed revision or specifier; the revision field
    // its bare number.
    choice.leftPath = dialog.m_Spec[0].ToStdWstring();
    choice.rightPath = dialog.m_Spec[1].ToStdWstring();
    choice.leftChoice = dialog.m_Choice[0];
    choice.rightChoice = dialog.m_Choice[1];
    // Mid(1) takes off the leading character, so a suffix of "#12" comes back as "12". With no
    // suffix the text is empty, and Mid of an empty string is empty too.
    choice.leftSecond = CDiff2Dlg::Suffix(dialog.m_RevText[0], '#').Mid(1).ToStdWstring();
    choice.rightSecond = CDiff2Dlg::Suffix(dialog.m_RevText[1], '#').Mid(1).ToStdWstring();
    return true;
}

bool CQxOperationDialogs::RunDiff2Objects(wxWindow* owner, Diff2Objects& objects)
{
    // An owner of null falls back to the main window, so the dialog has a parent either way.
    CDiff2ObjsDlg dialog(owner ? owner : &m_Frame);
    dialog.m_ObjectKind = objects.kind;
    dialog.m_Name1 = objects.name1;
    dialog.m_Name2 = objects.name2;
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    objects.name1 = dialog.m_Name1.ToStdWstring();
    objects.name2 = dialog.m_Name2.ToStdWstring();
    return true;
}

bool CQxOperationDialogs::ChooseViewer(std::wstring& viewer)
{
    CViewerDlg dialog(&m_Frame);
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    viewer = dialog.GetViewer().ToStdWstring();
    return true;
}

// Returns false however the dialog ends and leaves the name untouched, so a caller cannot tell
// from the result whether the user cancelled.
bool CQxOperationDialogs::RemoveViewer(const std::vector<std::wstring>&, std::wstring&)
{
    CRemoveViewer dialog(&m_Frame);
    dialog.DoModal();
    return false;
}

// The dialog gets the address of the caller's lines, so a change made through it is in the
// caller's list whatever button ends the dialog. The removed flag is written after IDOK alone; on
// false it still holds its old value.
bool CQxOperationDialogs::RunRevertList(std::vector<std::wstring>& lines, bool& removed)
{
    CRevertListDlg dialog(&m_Frame);
    dialog.SetFileList(&lines);
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    removed = dialog.m_bListChanged;
    return true;
}

wxWindow* CQxOperationDialogs::OpenCustomSync(wxWindow* owner, int selected,
                                              const SyncBrowse& browse)
{
    auto* dialog = new CCustomGetDlg(owner);
    dialog->m_SelectionCount = selected;
    // The targets are stored under the dialog's own constants and not in the order of SyncBrowse,
    // so the two can be reordered independently.
    dialog->m_BrowseTargets[CCustomGetDlg::kChangelist] = browse.changes;
    dialog->m_BrowseTargets[CCustomGetDlg::kLabel] = browse.labels;
    dialog->m_BrowseTargets[CCustomGetDlg::kClient] = browse.clients;
    if (dialog->Create()) return dialog;
    // The qualified name calls the Destroy of wxDialog itself and passes by one that the derived
    // class may declare.
    dialog->wxDialog::Destroy();
    return nullptr;
}

// The current type goes in as rowText and the chosen one comes back in type, which is untouched
// unless the dialog ends with IDOK.
bool CQxOperationDialogs::RunFileType(const std::wstring& rowText, bool modifiersOnly,
                                      std::wstring& type)
{
    CFileType dialog(&m_Frame);
    dialog.m_CurrentType = rowText;
    dialog.m_Mode = modifiersOnly ? 1 : 0;
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    type = dialog.m_NewType.ToStdWstring();
    return true;
}

bool CQxOperationDialogs::RunAddList(AddList& io)
{
    CAddListDlg dialog(&m_Frame);
    // A walk stopped by an unreadable path still shows what it found.
    dialog.Setup(io.paths, io.choices, io.changeText,
                 io.dropped ? CAddListDlg::kDropMode : CAddListDlg::kCommandMode, io.key);
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    // The files, the action and the changelist belong together and are written back as one set.
    // The refresh flag is the dialog's mark for a new changelist, so the caller learns from it
    // that its lists are out of date.
    io.files = dialog.m_Files;
    io.action = dialog.m_Action;
    io.change = dialog.m_Change;
    io.refresh = dialog.m_bNewChange;
    return true;
}

bool CQxOperationDialogs::RunForceSync(ForceSyncChoice& io)
{
    CForceSyncDlg dialog(&m_Frame);
    // Both lists are lent by address, so io must not be changed or destroyed while the dialog
    // runs.
    dialog.m_pEditedFiles = &io.edited;
    dialog.m_pMissingFiles = &io.missing;
    dialog.m_DefaultChoice = io.defaultChange;
    dialog.m_DepotTarget = io.depotTarget;
    // The default changelist leads, whether the pane listed it or not.
    if (std::find(io.changeChoices.begin(), io.changeChoices.end(), io.defaultChange) ==
        io.changeChoices.end())
        dialog.m_ChangeChoices.push_back(io.defaultChange);
    dialog.m_ChangeChoices.insert(dialog.m_ChangeChoices.end(), io.changeChoices.begin(),
                                  io.changeChoices.end());
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    io.choice = dialog.m_Choice;
    io.change = dialog.m_Change;
    return true;
}

bool CQxOperationDialogs::AddBookmark(const std::wstring& path, const std::wstring& title,
                                      const std::wstring& text, std::wstring& bookmark)
{
    CBookMarkAdd dialog(&m_Frame);
    dialog.m_Caption = title;
    dialog.m_Label = text;
    dialog.m_Bookmark = path;
    dialog.m_Mode = CBookMarkAdd::kKindHidden;
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    bookmark = dialog.GetBookmark();
    // An empty bookmark counts as no answer even after IDOK. By then the caller's string has been
    // overwritten, so it is to be used on true alone.
    return !bookmark.empty();
}

wxWindow* CQxOperationDialogs::OpenSyncChange(wxWindow* owner)
{
    auto* dialog = new CSyncChange(owner);
    if (dialog->Create()) return dialog;
    dialog->Destroy();
    return nullptr;
}

bool CQxOperationDialogs::RunJobFilter(std::wstring& filter, const wxRect& place)
{
    CJobFilter dialog(&m_Frame);
    dialog.m_OpenTop = place.GetTop();
    dialog.m_OpenLeft = place.GetLeft();
    // GetRight of a wxRect is the last column inside it, so one is added to get the edge just past
    // it: left 100 and width 50 give 149, and 150 is passed on.
    dialog.m_OpenRight = place.GetRight() + 1;
    dialog.m_Filter = filter;
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    filter = dialog.m_Filter.ToStdWstring();
    return true;
}

// The mode, the owner and the blank flag go in and come back. The user list and showIncBlank only
// set the dialog up, so the caller's copies of them stay as they were.
bool CQxOperationDialogs::RunOwnerFilter(OwnerFilter& filter)
{
    CFilterByOwnerDlg dialog(&m_Frame);
    dialog.m_Mode = filter.mode;
    dialog.m_Owner = filter.owner;
    dialog.m_bIncBlank = filter.incBlank;
    dialog.m_bShowIncBlank = filter.showIncBlank;
    dialog.m_UserList = filter.userList;
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    filter.mode = dialog.m_Mode;
    filter.owner = dialog.m_Owner.ToStdWstring();
    filter.incBlank = dialog.m_bIncBlank;
    return true;
}

// The choices are built one at a time because the dialog keeps its own list of them. The answer is
// a changelist number with a flag for one that was newly made, and both are written together after
// IDOK.
bool CQxOperationDialogs::RunMoveFiles(MoveTarget& move)
{
    CMoveFiles dialog(&m_Frame);
    for (const std::wstring& c : move.choices)
        dialog.m_Choices.emplace_back(c);
    dialog.m_NewChangelist = move.newChangelist;
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    move.number = dialog.m_Number;
    move.madeNew = dialog.m_bNewChange;
    return true;
}

// The text goes both ways, as the dialog starts from it and returns the edited form, while the
// number only comes back. After a cancel both hold what the caller passed in.
bool CQxOperationDialogs::RunChangeDescribe(std::wstring& text, std::wstring& number)
{
    CChgDescribe dialog(&m_Frame);
    dialog.m_Text = text;
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    number = dialog.GetNumber().ToStdWstring();
    text = dialog.m_Text.ToStdWstring();
    return true;
}

bool CQxOperationDialogs::RunNewName(NewName& prompt)
{
    CNewClientDlg dialog(&m_Frame);
    dialog.SetKind(prompt.kind);
    dialog.m_Name = prompt.name;
    dialog.m_bUseWizard = prompt.wizard;
    // Of the refused names the first one alone is passed on, and front may be called just on a
    // list that is not empty.
    if (!prompt.refused.empty()) dialog.m_SelectedName = prompt.refused.front();
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    prompt.name = dialog.GetName().ToStdWstring();
    // The dialog starts with the caller's wizard flag, whether or not a wizard is offered. The
    // test of wizardOffered makes sure that true comes back just where one is: offered false and
    // wizard true end as false.
    prompt.wizard = prompt.wizardOffered && dialog.m_bUseWizard;
    return true;
}

bool CQxOperationDialogs::RunTemplateName(TemplateName& prompt)
{
    CTemplateNameDlg dialog(&m_Frame);
    dialog.m_TemplateName = prompt.templateName;
    dialog.m_NewName = prompt.newName;
    // The names are lent by address, so prompt.refused has to stay unchanged until DoModal
    // returns.
    dialog.m_pNamesInUse = &prompt.refused;
    // The dialog has forms of its own for clients and labels; any other kind is passed as -1.
    dialog.m_FormType = prompt.kind == CQxListCtrl::kSpecClient  ? CTemplateNameDlg::kFormClient
                        : prompt.kind == CQxListCtrl::kSpecLabel ? CTemplateNameDlg::kFormLabel
                                                                 : -1;
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    prompt.newName = dialog.m_NewName.ToStdWstring();
    return true;
}

void CQxOperationDialogs::RunConnection(const Connection& connection)
{
    CNewWindowDlg::Host host;
    host.switchClient = connection.switchClient;
    host.updateCaption = connection.updateCaption;
    host.applyChange = connection.applyChange;
    host.selectedDepotPath = connection.selectedDepotPath;
    // Wrapped because the dialog hands over a wxString and the caller's function takes a
    // std::wstring. The test is needed, since a wrapper around an empty function would look set
    // and then have nothing to call. The function is captured by copy, so the wrapper does not
    // depend on connection.
    if (connection.setStatusText)
        host.setStatusText = [set = connection.setStatusText](const wxString& text)
        { set(text.ToStdWstring()); };
    host.clientList = connection.clientList;
    host.userList = connection.userList;
    host.clientColumns.assign(connection.clientColumns.begin(), connection.clientColumns.end());
    host.userColumns.assign(connection.userColumns.begin(), connection.userColumns.end());
    // These two come from this object and not from connection.
    host.enviro = m_pEnviro;
    host.programPath = m_ProgramPath;
    CNewWindowDlg dialog(nullptr, std::move(host));
    dialog.DoModal();
}

wxWindow* CQxOperationDialogs::OpenDeleteFixes(wxWindow* owner, const DeleteFixes& setup)
{
    auto* dialog = new CDeleteFixes(owner);
    dialog->m_Caption = setup.caption;
    // One list serves as both the fixes shown and the fixes chosen, so a choice written through
    // m_pChosenList is also seen through m_pFixList.
    dialog->m_pFixList = setup.fixes;
    dialog->m_pChosenList = setup.fixes;
    dialog->m_pNewStatus = setup.newStatus;
    dialog->m_pJobSpec = setup.jobSpec;
    dialog->m_JobList = setup.jobList;
    // The window outlives this call, so the user's choice cannot be a return value; this is the
    // message set for the reply.
    dialog->m_ReplyMsg = WM_FIXES_CHOSEN;
    if (dialog->Create()) return dialog;
    dialog->DestroyWindow();
    return nullptr;
}

// On success the window owns the command and the caller's pointer is null; on failure the caller
// has the command back. SetHistory receives the address of the history inside the command, so the
// command has to live as long as the window. Moving the unique_ptr does not move the object it
// holds, and the address taken earlier stays valid.
bool CQxOperationDialogs::OpenDepotHistory(wxWindow* owner, const DepotHistory& setup,
                                           std::unique_ptr<CCmd_History>& command)
{
    if (!command) return false;
    auto* dialog = new CHistoryDlg(owner);
    dialog->SetHistory(&command->GetHistory(), setup.headType, setup.isText, setup.depotTarget,
                       setup.haveRev, setup.openedHere, setup.startRev, setup.spec,
                       setup.serverKey);
    dialog->m_bOfferIntegOptions = setup.maySaveComplete;
    dialog->m_ReloadBy = setup.reloadBy;
    dialog->m_HistoryPath = setup.historyPath;
    dialog->m_IsRemotePath = setup.isRemotePath;
    dialog->m_pHistoryCommand = std::move(command);
    if (dialog->Create()) return true;
    // The command goes back to the caller with the failed window.
    command = std::move(dialog->m_pHistoryCommand);
    // Has to follow the move above, or the window would delete the command along with itself.
    dialog->Destroy();
    return false;
}

// Returns the dialog's own result code, while the outcome for the file stands in request.m_Result.
// That is set to kSkip first, so a window that fails to open, which returns IDCANCEL, leaves the
// file skipped instead of with a result from an earlier run. The force, text merge and merge tool
// options apply to the three-way dialog alone.
int CQxOperationDialogs::RunMerge(CQxResolveRequest& request, const MergeOptions& options)
{
    request.m_Result = CQxResolveRequest::kSkip;
    if (!options.threeWay)
    {
        CMerge2Dlg dialog(nullptr);
        dialog.SetRequest(&request, options.serverKey);
        if (!dialog.Create()) return guiplatform::IDCANCEL;
        return dialog.DoModal();
    }
    CMerge3Dlg dialog(nullptr);
    dialog.SetRequest(&request, options.serverKey);
    dialog.m_bReResolve = options.force;
    dialog.m_bTextMerge = options.textMerge;
    dialog.m_bRunMergeTool = options.runMergeTool;
    if (!dialog.Create()) return guiplatform::IDCANCEL;
    return dialog.DoModal();
}

// Both flags go in as the starting state and are written back together after IDOK, turned into
// bool by the comparison with 0.
bool CQxOperationDialogs::RunResolveFlags(bool& reResolve, bool& textMerge)
{
    CResolveFlagsDlg dialog(&m_Frame);
    dialog.m_ReResolve = reResolve;
    dialog.m_TextMerge = textMerge;
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    reResolve = dialog.m_ReResolve != 0;
    textMerge = dialog.m_TextMerge != 0;
    return true;
}

bool CQxOperationDialogs::RunAutoResolve(AutoResolveChoice& choice)
{
    CAutoResolveDlg dialog(&m_Frame);
    dialog.m_NothingToResolve = choice.noResolveState;
    dialog.m_SelectionResolved = choice.selectedResolved;
    dialog.m_AnyResolved = choice.anyResolved;
    dialog.m_ChangeSelected = choice.changeSelected;
    dialog.m_ReResolve = choice.reResolve;
    dialog.m_ResolvedFiles = choice.resolvedFiles;
    // The defaults button opens the preferences at the resolve defaults.
    if (auto* host = dynamic_cast<IQxPaneHost*>(&m_Frame))
        dialog.m_ShowPreferences = [host]
        { host->ShowPreferences(true, false, 0, IDD_PREF_PAGE_AUTO_RESOLVE); };
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    // reResolve is the one answer that was also passed in; the others come from the dialog alone.
    // Scope 1 means all files, and any other scope gives false.
    choice.mode = dialog.m_Mode;
    choice.preview = dialog.m_Preview != 0;
    choice.reResolve = dialog.m_ReResolve != 0;
    choice.textMerge = dialog.m_TextMerge != 0;
    choice.whiteSpace = dialog.m_WhiteSpace;
    choice.allFiles = dialog.m_Scope == 1;
    return true;
}
