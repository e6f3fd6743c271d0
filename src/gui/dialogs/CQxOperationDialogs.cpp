#include "CQxOperationDialogs.h"

#include "CAddListDlg.h"
#include "CCustomGetDlg.h"
#include "CFileInfoDlg.h"
#include "CFileType.h"
#include "CForceSyncDlg.h"
#include "CRemoveViewer.h"
#include "CRevertListDlg.h"
#include "CSyncChange.h"
#include "CViewerDlg.h"
#include "QxMessageBox.h"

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
