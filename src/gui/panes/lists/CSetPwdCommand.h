// CSetPwdCommand: the password change as the set-password dialog runs
// it: the server's own answer is kept, so that the dialog counts a
// change only when the server confirmed it.
#pragma once

#include "CCmd_Password.h"

class CSetPwdCommand : public CCmd_Password
{
public:
    using CCmd_Password::CCmd_Password;

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    // The server answered "Password updated." or "Password deleted.".
    bool Confirmed() const { return m_Confirmed; }

private:
    bool m_Confirmed = false;
};
