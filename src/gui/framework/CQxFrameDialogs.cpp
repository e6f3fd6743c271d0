#include "CQxFrameDialogs.h"

#include "CCmd_History.h"
#include "CQxAutoResolveStandIn.h"
#include "CQxDiff2ChoiceStandIn.h"
#include "CQxFileStats.h"
#include "CQxMergeStandIn.h"
#include "CQxTextWindowStandIn.h"
#include "IQxIntegrateDialog.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toplevel.h>

CQxHistoryClosing::~CQxHistoryClosing() = default;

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
        dialog.openers.insert(dialog.openers.begin(), line.ToStdWstring());
    }
    return dialog;
}

int CQxFrameDialogs::RunMerge(CQxResolveRequest& request, const MergeOptions& options)
{
    CQxMergeStandIn dialog(&m_Frame, request, options);
    return dialog.ShowModal();
}

bool CQxFrameDialogs::RunResolveFlags(bool& reResolve, bool& textMerge)
{
    wxArrayString options;
    options.Add(guiplatform::LoadStringResource(IDS_RESOLVE_FLAGS_AGAIN));
    options.Add(guiplatform::LoadStringResource(IDS_RESOLVE_FLAGS_TEXT));
    wxMultiChoiceDialog dialog(&m_Frame, wxString(),
                               guiplatform::LoadStringResource(IDS_RESOLVE_FLAGS_TITLE), options);
    wxArrayInt on;
    if (reResolve) on.Add(0);
    if (textMerge) on.Add(1);
    dialog.SetSelections(on);
    if (dialog.ShowModal() != wxID_OK) return false;
    on = dialog.GetSelections();
    reResolve = on.Index(0) != wxNOT_FOUND;
    textMerge = on.Index(1) != wxNOT_FOUND;
    return true;
}

bool CQxFrameDialogs::RunAutoResolve(AutoResolveChoice& choice)
{
    CQxAutoResolveStandIn dialog(&m_Frame, choice);
    return dialog.ShowModal() == guiplatform::IDOK;
}

bool CQxFrameDialogs::AddBookmark(const std::wstring& path, const std::wstring& title,
                                  const std::wstring& text, std::wstring& bookmark)
{
    wxTextEntryDialog dialog(&m_Frame, text, title, path);
    if (dialog.ShowModal() != wxID_OK) return false;
    bookmark = dialog.GetValue().Trim().Trim(false).ToStdWstring();
    return true;
}

std::wstring CQxFrameDialogs::PickProgramFile(const std::wstring& title, const std::wstring& filter)
{
    wxFileDialog dialog(&m_Frame, title, wxString(), wxString(), filter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().ToStdWstring() : std::wstring();
}

bool CQxFrameDialogs::RunDiff2Choice(wxWindow* owner, Diff2Choice& choice)
{
    CQxDiff2ChoiceStandIn dialog(owner, choice);
    if (dialog.ShowModal() != wxID_OK) return false;
    dialog.ReadBack(choice);
    return true;
}

wxWindow* CQxFrameDialogs::OpenDiff2Output(wxWindow* owner, const Diff2Output& output)
{
    auto* window = new CQxTextWindowStandIn(owner, wxString(output.title), wxString(output.text),
                                            WM_DIFF2_OUTPUT_CLOSED);
    window->Show();
    return window;
}

bool CQxFrameDialogs::OpenDepotHistory(wxWindow*, const DepotHistory&,
                                       std::unique_ptr<CCmd_History>&)
{
    return false;
}

namespace
{
CQxFrameDialogs::IntegrateDialogMaker s_IntegrateDialogMaker = nullptr;
} // namespace

void CQxFrameDialogs::SetIntegrateDialogMaker(IntegrateDialogMaker maker)
{
    s_IntegrateDialogMaker = maker;
}

std::unique_ptr<IQxIntegrateDialog> CQxFrameDialogs::MakeIntegrateDialog(wxWindow* owner)
{
    return s_IntegrateDialogMaker ? s_IntegrateDialogMaker(owner) : nullptr;
}

intptr_t CQxFrameDialogs::RunSetPassword(uintptr_t wParam, intptr_t lParam)
{
    auto* host = dynamic_cast<IQxPaneHost*>(&m_Frame);
    return host ? host->GetPaneOperations().RunSetPasswordDlg(wParam != 0, int(lParam)) : 0;
}
