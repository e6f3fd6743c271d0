/*
 * Asks for the jobspec untagged, so that it arrives as text in OnOutputInfo; Run first makes a
 * fresh string, so no earlier form lingers if nothing arrives.
 */
#include "CCmd_JobSpec.h"

#include "QxMessages.h"

CCmd_JobSpec::CCmd_JobSpec(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"JobSpec";
    m_ReplyMsg = WM_JOBSPEC_DONE;
}

bool CCmd_JobSpec::Run()
{
    m_pSpec = std::make_unique<std::wstring>();
    ClearArgs(0);
    AddArg(L"jobspec");
    AddArg(L"-o");
    SetUseTagged(false);
    return CQxCommand::Run();
}

void CCmd_JobSpec::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    // The server sends the form as one block.
    if (m_pSpec) *m_pSpec = match;
}
