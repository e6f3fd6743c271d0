/*
 * Asks the server for fixes by changelist, by job or without a filter, and parses each text line
 * into a record.
 */
#include "CCmd_Fixes.h"

#include "QxMessages.h"

CCmd_Fixes::CCmd_Fixes(CGuiClient* shared) : CQxListCommand(shared, L"Fixes", WM_FIXES_DONE) {}

bool CCmd_Fixes::Run(int change, uintptr_t callerTag, bool byJob, const std::wstring& job)
{
    m_CallerTag = callerTag;
    m_Change = change;
    ClearArgs(0);
    AddArg(L"fixes");
    // A change above 0 wins even when byJob is set.
    if (change > 0)
    {
        AddArg(L"-c");
        AddArg(change);
    }
    else if (byJob)
    {
        AddArg(L"-j");
        AddArg(job);
    }
    // The parser below reads plain text lines, so tagged output has to be off.
    SetUseTagged(false);
    return CQxCommand::Run();
}

void CCmd_Fixes::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    Take([&](CQxFix& fix) { return fix.SetFromFixesLine(match); }, true);
}
