/*
 * Previews the pending resolves through resolve -n, which changes no file; the list itself is
 * gathered by the base class, so only the arguments and the expected errors are settled here.
 */
#include "CCmd_Unresolved.h"

#include "QxAppServices.h"
#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxRecordText.h"

CCmd_Unresolved::CCmd_Unresolved(CGuiClient* shared)
    : CQxResolveList(shared, L"Unresolved", WM_UNRESOLVED_DONE, false)
{
}

bool CCmd_Unresolved::Run()
{
    BuildArgs(L"-Ru", {L"resolve", L"-n"});
    return CQxCommand::Run();
}

bool CCmd_Unresolved::HandleSpecificError(const std::wstring& match, const std::wstring& display)
{
    if (Contains(match, L" - no such file(s)") ||
        Contains(match, L" - file(s) not opened on this client") ||
        Contains(match, L"No file(s) to resolve"))
        return true;
    // Unlike the three texts above, which just mean an empty list, this is a real failure, so it
    // is shown before being claimed.
    if (Contains(match, L"Operation 'user-resolve' fail"))
    {
        PostStatusMsg(FormatStringResource(IDS_UNRESOLVED_RESOLVE_FAILED, {display}), kStatusError);
        return true;
    }
    return false;
}
