/*
 * Asks for one submitted changelist and reads its number out of the plain reply. Run resets the
 * result to 0, which stays when no line holds "Change".
 */
#include "CCmd_MaxChange.h"

#include <cwctype>

#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxRecordText.h"

CCmd_MaxChange::CCmd_MaxChange(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"MaxChange";
    m_ReplyMsg = WM_MAXCHANGE_DONE;
}

bool CCmd_MaxChange::Run()
{
    m_MaxChange = 0;
    ClearArgs(0);
    for (const wchar_t* arg : {L"changes", L"-s", L"submitted", L"-m", L"1"})
        AddArg(arg);
    SetUseTagged(false);
    return CQxCommand::Run();
}

void CCmd_MaxChange::OnOutputInfo(char level, const std::wstring& match,
                                  const std::wstring& display)
{
    if (!Contains(match, L"Change"))
    {
        CQxCommand::OnOutputInfo(level, match, display);
        return;
    }
    size_t digit = 0;
    while (digit < match.size() && !iswdigit(match[digit]))
        ++digit;
    int64_t number = 0;
    // Stopping once the value passes INT32_MAX keeps the 64-bit sum from overflowing: 99999999999
    // stops at 9999999999 and is clamped to 2147483647.
    for (; digit < match.size() && iswdigit(match[digit]) && number <= INT32_MAX; ++digit)
        number = number * 10 + (match[digit] - L'0');
    m_MaxChange = number > INT32_MAX ? INT32_MAX : int32_t(number);
}
