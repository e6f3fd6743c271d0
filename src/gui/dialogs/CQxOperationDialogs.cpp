#include "CQxOperationDialogs.h"

#include "CCmd_History.h"
#include "CFileInfoDlg.h"
#include "CHistoryDlg.h"
#include "CRemoveViewer.h"
#include "CViewerDlg.h"
#include "QxMessageBox.h"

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
