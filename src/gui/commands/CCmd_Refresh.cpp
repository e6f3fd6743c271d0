/*
 * Builds a "refresh" command over a list of files and turns its progress lines into status
 * messages; other output goes to the base class.
 */
#include "CCmd_Refresh.h"

#include "CGuiClient.h"

#include "QxAppServices.h"
#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxRecordText.h"

CCmd_Refresh::CCmd_Refresh(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Refresh";
    m_ReplyMsg = WM_REFRESH_DONE;
}

bool CCmd_Refresh::Run(std::vector<std::wstring> files)
{
    ClearArgs(0);
    AddArg(L"refresh");
    // Taken after the fixed argument and before the first file, so it marks where the file
    // arguments of a batch begin.
    m_FileArgsStart = int(m_Args.size());
    SetFileList(std::move(files));
    AddNextFileArgs();
    return CQxCommand::Run();
}

void CCmd_Refresh::BeforeRun(bool*)
{
    m_pClient->UseClientRootAsWorkspace();
}

void CCmd_Refresh::OnOutputInfo(char level, const std::wstring& match, const std::wstring& display)
{
    if (Contains(match, L" - refreshing"))
        PostStatusMsg(display, kStatusInfo);
    else
        CQxCommand::OnOutputInfo(level, match, display);
}
