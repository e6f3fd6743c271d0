// CCmd_Password: changes the user's password ("passwd"), answering the
// server's prompts for the old and the new one. Run synchronously; the
// trace shows the command but never the passwords.
#pragma once

#include "CQxCommand.h"
#include "QxMessages.h"

class CCmd_Password : public CQxCommand
{
public:
    explicit CCmd_Password(CGuiClient* shared = nullptr);

    bool Run(const std::wstring& oldPassword, const std::wstring& newPassword);

    void OnPrompt(const StrPtr& prompt, StrBuf& reply, bool noEcho, Error* e) override;
    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    bool AllowPasswordRetry() override { return false; }

    // Strips surrounding white space; true when what is left is ASCII.
    static bool TrimAndCheckAscii(std::wstring& text);

private:
    std::wstring m_OldPassword;
    std::wstring m_NewPassword;
};
