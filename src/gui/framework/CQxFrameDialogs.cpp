/*
 * Supplies the base behaviour of the main window's dialogs, mostly the answer a cancelled dialog
 * would give, so callers need no special case when nothing overrides them. Three members do real
 * work: the program file picker, the set-password call passed to the frame's pane operations, and
 * MakeFileInfo, which turns server records into display text. The integrate dialog comes from a
 * maker function that has to be installed before it is asked for.
 */
#include "CQxFrameDialogs.h"

#include "CCmd_History.h"
#include "CQxFileStats.h"
#include "CQxListCtrl.h"
#include "CQxResolveRequest.h"
#include "CommandIds.h"
#include "IQxIntegrateDialog.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

// Defined here, where CCmd_History is a complete type, because destroying the unique_ptr member
// needs it; the header only declares the class.
CQxHistoryClosing::~CQxHistoryClosing() = default;

// Works without a file state: the depot path is then the path asked for, the client path reads as
// unknown, and the revision, type, time and size fields stay empty. The openers are listed either
// way.
CQxFrameDialogs::FileInfo CQxFrameDialogs::MakeFileInfo(CQxFileStats* stats,
                                                        const std::wstring& path,
                                                        const CQxFileStatsList& opened,
                                                        const std::wstring& me)
{
    FileInfo dialog;
    dialog.depotPath = dialog.clientPath = path;
    const std::wstring unknown = guiplatform::LoadStringResource(IDS_TEXT_UNKNOWN).ToStdWstring();
    if (stats)
    {
        auto number = [](long n) { return std::to_wstring(n); };
        dialog.depotPath = stats->m_DepotPath;
        dialog.clientPath = stats->m_ClientPath.empty() ? unknown : stats->m_ClientPath;
        dialog.headRev = number(stats->m_HeadRev);
        dialog.haveRev = number(stats->m_HaveRev);
        dialog.headAction = CQxFileStats::GetActionName(stats->m_HeadAction);
        dialog.headChange = number(stats->m_HeadChange);
        dialog.headType = stats->m_HeadType;
        dialog.headTime = stats->GetFormattedHeadTime();
        dialog.fileSize = number(stats->m_FileSize);
        if (stats->m_MyLock) dialog.lockedBy = me;
    }
    else
        dialog.clientPath = unknown;
    for (const auto& record : opened)
    {
        const bool mine = record->m_MyOpenAction != 0;
        // This client's own name is used only when the record names no other user.
        const std::wstring holder =
            record->m_OtherUsers.empty() && mine ? me : record->m_OtherUsers;
        const wxString change =
            record->m_OpenChangeNum == 0
                ? guiplatform::LoadStringResource(IDS_FILE_INFO_DEFAULT_CHANGE)
                : guiplatform::FormatStringResource(
                      IDS_CHANGE_OWN_NUMBER, {wxString::Format("%d", record->m_OpenChangeNum)});
        const std::wstring action =
            CQxFileStats::GetActionName(mine ? record->m_MyOpenAction : record->m_OtherOpenAction);
        wxString line = wxString::Format("%s - %s (%s)", holder, change, action);
        if (record->m_OtherLock)
            line += " " + guiplatform::LoadStringResource(IDS_FILE_INFO_LOCKED);
        // Inserting at the front reverses the order received: records A, B, C are listed as C, B,
        // A.
        dialog.openers.insert(dialog.openers.begin(), line.ToStdWstring());
    }
    return dialog;
}

// The result is set as well as the return value, so a reader of the request finds a definite
// outcome.
int CQxFrameDialogs::RunMerge(CQxResolveRequest& request, const MergeOptions& /*options*/)
{
    // The program's dialogs decide; without them the file is skipped.
    request.m_Result = CQxResolveRequest::kSkip;
    return guiplatform::IDCANCEL;
}

// The program's dialogs (CQxOperationDialogs); nothing is chosen here.
bool CQxFrameDialogs::RunResolveFlags(bool&, bool&)
{
    return false;
}

bool CQxFrameDialogs::RunAutoResolve(AutoResolveChoice&)
{
    return false;
}

std::wstring CQxFrameDialogs::PickProgramFile(const std::wstring& title, const std::wstring& filter)
{
    wxFileDialog dialog(&m_Frame, title, wxString(), wxString(), filter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // An empty string stands for cancel; a picked path is never empty, so the two can't be
    // confused.
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().ToStdWstring() : std::wstring();
}

// The command is left untouched, so on false the caller still owns it.
bool CQxFrameDialogs::OpenDepotHistory(wxWindow*, const DepotHistory&,
                                       std::unique_ptr<CCmd_History>&)
{
    return false;
}

namespace
{
// Shared by every instance and null until SetIntegrateDialogMaker runs; a later call replaces the
// maker.
CQxFrameDialogs::IntegrateDialogMaker s_IntegrateDialogMaker = nullptr;
} // namespace

void CQxFrameDialogs::SetIntegrateDialogMaker(IntegrateDialogMaker maker)
{
    s_IntegrateDialogMaker = maker;
}

std::unique_ptr<IQxIntegrateDialog> CQxFrameDialogs::MakeIntegrateDialog(wxWindow* owner)
{
    // The caller owns the returned dialog and must check for null.
    return s_IntegrateDialogMaker ? s_IntegrateDialogMaker(owner) : nullptr;
}

intptr_t CQxFrameDialogs::RunSetPassword(uintptr_t wParam, intptr_t lParam)
{
    // The frame is known here only as a top-level window, so the cast finds out whether it also
    // hosts panes. If it doesn't, the result is 0, which is not the "changed" result of 1.
    auto* host = dynamic_cast<IQxPaneHost*>(&m_Frame);
    return host ? host->GetPaneOperations().RunSetPasswordDlg(wParam != 0, int(lParam)) : 0;
}

// The program's name prompts (CQxOperationDialogs); none is asked here.
bool CQxFrameDialogs::RunTemplateName(TemplateName& /*prompt*/)
{
    return false;
}

bool CQxFrameDialogs::RunNewName(NewName& /*prompt*/)
{
    return false;
}
