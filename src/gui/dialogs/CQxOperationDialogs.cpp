#include "CQxOperationDialogs.h"

#include "CChgDescribe.h"
#include "CDeleteFixes.h"
#include "CFileInfoDlg.h"
#include "CFilterByOwnerDlg.h"
#include "CJobFilter.h"
#include "CMoveFiles.h"
#include "CRemoveViewer.h"
#include "CViewerDlg.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"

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
