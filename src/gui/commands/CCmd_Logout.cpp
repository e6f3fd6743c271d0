/*
 * Sends the logout command and sorts its reply by wording: the confirmation goes to the status
 * pane, while other text is kept as the error text and passed to the base handler.
 */
#include "CCmd_Logout.h"

#include "QxAppServices.h"

CCmd_Logout::CCmd_Logout(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Logout";
    m_ReplyMsg = WM_LOGIN_DONE;
}

bool CCmd_Logout::Run(bool allMachines)
{
    ClearArgs(0);
    AddArg(L"logout");
    if (allMachines) AddArg(L"-a");
    return CQxCommand::Run();
}

void CCmd_Logout::OnOutputInfo(char level, const std::wstring& match, const std::wstring& display)
{
    if (QuitNow()) return;
    if (match.find(L"logged out") != std::wstring::npos)
    {
        PostStatusMsg(display, kStatusCompleted);
        return;
    }
    m_ErrorText = display;
    CQxCommand::OnOutputInfo(level, match, display);
}
