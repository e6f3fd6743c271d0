#include "CQxOperationDialogs.h"

#include "CAddListDlg.h"
#include "CChgDescribe.h"
#include "CCmd_History.h"
#include "CCustomGetDlg.h"
#include "CDeleteFixes.h"
#include "CDiff2Dlg.h"
#include "CDiff2Output.h"
#include "CFileInfoDlg.h"
#include "CFileType.h"
#include "CFilterByOwnerDlg.h"
#include "CForceSyncDlg.h"
#include "CHistoryDlg.h"
#include "CJobFilter.h"
#include "CMoveFiles.h"
#include "CRemoveViewer.h"
#include "CRevertListDlg.h"
#include "CSyncChange.h"
#include "CViewerDlg.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/textdlg.h>

#include <algorithm>
#include <cwchar>

CQxOperationDialogs::CQxOperationDialogs(wxTopLevelWindow& frame) : CQxFrameDialogs(frame) {}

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
    dialog.m_FileSize =
        info.fileSize.empty() ? 0 : std::wcstoull(info.fileSize.c_str(), nullptr, 10);
    for (const std::wstring& line : info.openers)
        dialog.m_OpenedBy.emplace_back(line);
}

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
    dialog->Destroy();
    return nullptr;
}

wxWindow* CQxOperationDialogs::OpenDiff2Output(wxWindow* owner, const Diff2Output& output)
{
    auto* window = new CDiff2Output(owner);
    window->m_Caption = output.title;
    window->m_Output = output.text;
    window->m_ServerKey = output.serverKey;
    window->m_Specs = {output.leftPath, output.rightPath};
    if (window->Create()) return window;
    window->Destroy();
    return nullptr;
}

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
    choice.leftSecond = CDiff2Dlg::Suffix(dialog.m_RevText[0], '#').Mid(1).ToStdWstring();
    choice.rightSecond = CDiff2Dlg::Suffix(dialog.m_RevText[1], '#').Mid(1).ToStdWstring();
    return true;
}

bool CQxOperationDialogs::ChooseViewer(std::wstring& viewer)
{
    CViewerDlg dialog(&m_Frame);
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    viewer = dialog.GetViewer().ToStdWstring();
    return true;
}

bool CQxOperationDialogs::RemoveViewer(const std::vector<std::wstring>&, std::wstring&)
{
    CRemoveViewer dialog(&m_Frame);
    dialog.DoModal();
    return false;
}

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
    dialog->m_BrowseTargets[CCustomGetDlg::kChangelist] = browse.changes;
    dialog->m_BrowseTargets[CCustomGetDlg::kLabel] = browse.labels;
    dialog->m_BrowseTargets[CCustomGetDlg::kClient] = browse.clients;
    if (dialog->Create()) return dialog;
    dialog->wxDialog::Destroy();
    return nullptr;
}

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
    io.files = dialog.m_Files;
    io.action = dialog.m_Action;
    io.change = dialog.m_Change;
    io.refresh = dialog.m_bNewChange;
    return true;
}

bool CQxOperationDialogs::RunForceSync(ForceSyncChoice& io)
{
    CForceSyncDlg dialog(&m_Frame);
    dialog.m_pEditedFiles = &io.edited;
    dialog.m_pMissingFiles = &io.missing;
    dialog.m_DefaultChoice = io.defaultChange;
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
    dialog.m_OpenRight = place.GetRight() + 1;
    dialog.m_Filter = filter;
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    filter = dialog.m_Filter.ToStdWstring();
    return true;
}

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

bool CQxOperationDialogs::RunNewName(const std::wstring& kind, std::wstring& name)
{
    // A plain text prompt until the pane prompts have their own dialog.
    wxTextEntryDialog dialog(&m_Frame,
                             guiplatform::FormatStringResource(IDS_NEW_NAME_PROMPT, {kind}),
                             guiplatform::FormatStringResource(IDS_NEW_NAME_TITLE, {kind}), name);
    if (dialog.ShowModal() != wxID_OK) return false;
    name = dialog.GetValue().Trim().Trim(false).ToStdWstring();
    return true;
}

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

bool CQxOperationDialogs::RunChangeDescribe(std::wstring& text, std::wstring& number)
{
    CChgDescribe dialog(&m_Frame);
    dialog.m_Text = text;
    if (dialog.DoModal() != guiplatform::IDOK) return false;
    number = dialog.GetNumber().ToStdWstring();
    text = dialog.m_Text.ToStdWstring();
    return true;
}

wxWindow* CQxOperationDialogs::OpenDeleteFixes(wxWindow* owner, const DeleteFixes& setup)
{
    auto* dialog = new CDeleteFixes(owner);
    dialog->m_Caption = setup.caption;
    dialog->m_pFixList = setup.fixes;
    dialog->m_pChosenList = setup.fixes;
    dialog->m_pNewStatus = setup.newStatus;
    dialog->m_pJobSpec = setup.jobSpec;
    dialog->m_JobList = setup.jobList;
    dialog->m_ReplyMsg = WM_FIXES_CHOSEN;
    if (dialog->Create()) return dialog;
    dialog->DestroyWindow();
    return nullptr;
}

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
    dialog->Destroy();
    return false;
}
