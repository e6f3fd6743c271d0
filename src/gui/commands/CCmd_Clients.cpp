/*
 * Asks the server for its client workspaces and turns each reply into a CQxClient through Take.
 * Run chooses tagged or plain output by server level, and the matching callback parses it.
 */
#include "CCmd_Clients.h"

#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxServerLevels.h"

CCmd_Clients::CCmd_Clients(CGuiClient* shared) : CQxListCommand(shared, L"Clients", WM_CLIENTS_DONE)
{
}

bool CCmd_Clients::Run()
{
    ClearArgs(0);
    AddArg(L"clients");
    SetUseTagged(QxServerLevel() >= kLevelTaggedLists);
    return CQxCommand::Run();
}

void CCmd_Clients::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    Take([&](CQxClient& c) { return c.SetFromLine(match); });
}

void CCmd_Clients::OnOutputTagged(StrDict* record)
{
    if (QuitNow()) return;
    Take([&](CQxClient& c) { return c.SetFromTagged(record); });
}
