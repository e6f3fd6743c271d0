/*
 * Runs the users command for plain text and lets the list base store each line that parses,
 * reporting the others as warnings.
 */
#include "CCmd_Users.h"

#include "QxAppServices.h"
#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxRecordText.h"

CCmd_Users::CCmd_Users(CGuiClient* shared) : CQxListCommand(shared, L"Users", WM_USERS_DONE) {}

bool CCmd_Users::Run()
{
    ClearArgs(0);
    AddArg(L"users");
    // ParseLine works on text lines, so the reply must not come as tagged records.
    SetUseTagged(false);
    return CQxCommand::Run();
}

void CCmd_Users::OnOutputInfo(char, const std::wstring& match, const std::wstring& display)
{
    if (Take([&](CQxUser& u) { return u.ParseLine(match); })) return;
    std::wstring text = FormatStringResource(IDS_USERS_BAD_LINE, {display});
    if (Contains(text, L" >")) text += LoadStringResource(IDS_USERS_BAD_LINE_ADDRESS);
    PostStatusMsg(text, kStatusWarning);
}
