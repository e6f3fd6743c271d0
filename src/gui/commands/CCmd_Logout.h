// CCmd_Logout: ends the user's login here, or with allMachines on every
// machine. Run synchronously.
#pragma once

#include "CQxCommand.h"
#include "QxMessages.h"

class CCmd_Logout : public CQxCommand
{
public:
    explicit CCmd_Logout(CGuiClient* shared = nullptr);

    bool Run(bool allMachines);

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
};
