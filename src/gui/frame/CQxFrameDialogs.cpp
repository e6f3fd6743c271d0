#include "CQxFrameDialogs.h"

#include "CCmd_History.h"
#include "CMainFrame.h"
#include "CQxHistoryStandIn.h"
#include "QxMessageBox.h"

void CQxFrameDialogs::RunFileInfo(const FileInfo& info)
{
    wxString text = wxString(info.depotPath) + "\n" + wxString(info.clientPath);
    if (!info.headRev.empty())
        text += wxString::Format("\n#%s/%s  %s  %s  %s  %s  %s", info.haveRev, info.headRev,
                                 info.headAction, info.headChange, info.headType, info.headTime,
                                 info.fileSize);
    if (!info.lockedBy.empty()) text += "\n" + wxString(info.lockedBy);
    for (const std::wstring& line : info.openers)
        text += "\n" + wxString(line);
    guiplatform::ShowMessageBox(&m_Frame, text, m_Frame.GetTitle(),
                                guiplatform::MB_OK | guiplatform::MB_ICONINFORMATION);
}

bool CQxFrameDialogs::OpenHistory(std::unique_ptr<CCmd_History>& command, int revision,
                                  const std::wstring& nameShown, bool historyMode)
{
    auto* window =
        new CQxHistoryStandIn(&m_Frame, std::move(command), revision, nameShown, historyMode);
    window->Show();
    return true;
}
