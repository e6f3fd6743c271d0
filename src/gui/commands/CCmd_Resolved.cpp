#include "CCmd_Resolved.h"

#include "QxCommandSupport.h"
#include "QxMessages.h"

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
    return TextHas(match, L" - no such file(s)") ||
           TextHas(match, L" - file(s) not opened on this client") ||
           TextHas(match, L"No file(s) resolved");
}
