/*
 * Asks the server for its branches and turns each reply into a CQxBranch through Take. The server
 * level read in Run decides whether tagged records or plain lines are requested, hence which
 * callback does the parsing.
 */
#include "CCmd_Branches.h"

#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxServerLevels.h"

CCmd_Branches::CCmd_Branches(CGuiClient* shared)
    : CQxListCommand(shared, L"Branches", WM_BRANCHES_DONE)
{
}

bool CCmd_Branches::Run()
{
    ClearArgs(0);
    AddArg(L"branches");
    SetUseTagged(QxServerLevel() >= kLevelTaggedLists);
    return CQxCommand::Run();
}

void CCmd_Branches::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    Take([&](CQxBranch& b) { return b.SetFromLine(match); });
}

void CCmd_Branches::OnOutputTagged(StrDict* record)
{
    if (QuitNow()) return;
    Take([&](CQxBranch& b) { return b.SetFromTagged(record); });
}
