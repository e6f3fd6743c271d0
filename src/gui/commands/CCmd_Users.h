// CCmd_Users: the server's user list from its text lines, one CQxUser
// each; a line that is no user is reported as a warning.
#pragma once

#include "CQxListCommand.h"
#include "CQxUser.h"

class CCmd_Users : public CQxListCommand<CQxUser>
{
public:
    explicit CCmd_Users(CGuiClient* shared = nullptr);

    bool Run();

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    bool AllowPasswordRetry() override { return false; }
};
