/*
 * Watches the password command's output for the two server messages that prove success, then
 * passes every line on to the base class unchanged.
 */
#include "CSetPwdCommand.h"

namespace
{
bool StartsWith(const std::wstring& text, const wchar_t* head)
{
    return text.rfind(head, 0) == 0;
}
} // namespace

void CSetPwdCommand::OnOutputInfo(char level, const std::wstring& match,
                                  const std::wstring& display)
{
    if (StartsWith(match, L"Password updated.") || StartsWith(match, L"Password deleted."))
        m_Confirmed = true;
    CCmd_Password::OnOutputInfo(level, match, display);
}
