// CCmd_Clients: the server's client workspace list, one CQxClient each
// (tagged records from server level 8 on, list lines below).
#pragma once

#include "CQxClient.h"
#include "CQxListCommand.h"

class CCmd_Clients : public CQxListCommand<CQxClient>
{
public:
    explicit CCmd_Clients(CGuiClient* shared = nullptr);

    bool Run();

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputTagged(StrDict* record) override;
};
