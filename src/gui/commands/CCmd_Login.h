// CCmd_Login: logs the user in, answering the server's prompt with the
// password it was given. Run synchronously; the caller reads GetError and
// GetErrorText afterwards. A rejected password is not a failure of the
// command: the error text holds the server's answer.
#pragma once

#include "CQxCommand.h"
#include "QxMessages.h"

class CCmd_Login : public CQxCommand
{
public:
    explicit CCmd_Login(CGuiClient* shared = nullptr);

    bool Run(const std::wstring& password);

    void OnPrompt(const StrPtr& prompt, StrBuf& reply, bool noEcho, Error* e) override;
    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    bool AllowPasswordRetry() override { return false; }

    // The shared handling of a refused password (login and passwd).
    static bool HandlePasswordRefusal(const std::wstring& match, const std::wstring& display,
                                      std::wstring& errorText);

private:
    std::wstring m_Password;
};
