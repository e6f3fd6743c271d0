/*
 * Lists resolved files through the base class, with an optional file spec as the last argument.
 */
#include "CCmd_Resolved.h"

#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxRecordText.h"

CCmd_Resolved::CCmd_Resolved(CGuiClient* shared)
    : CQxResolveList(shared, L"Resolved Files", WM_RESOLVED_DONE, true)
{
}

bool CCmd_Resolved::Run(const std::wstring* spec)
{
    BuildArgs(L"-Rr", {L"resolved"});
    if (spec) AddArg(*spec);
    return CQxCommand::Run();
}

bool CCmd_Resolved::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    // These replies mean that there is nothing to list, so they count as handled and the result is
    // simply an empty list.
    return Contains(match, L" - no such file(s)") ||
           Contains(match, L" - file(s) not opened on this client") ||
           Contains(match, L"No file(s) resolved");
}
