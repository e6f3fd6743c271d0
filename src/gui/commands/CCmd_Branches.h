// CCmd_Branches: the server's branch list, one CQxBranch per branch
// (tagged records from server level 8 on, list lines below).
#pragma once

#include "CQxBranch.h"
#include "CQxListCommand.h"

class CCmd_Branches : public CQxListCommand<CQxBranch>
{
public:
    explicit CCmd_Branches(CGuiClient* shared = nullptr);

    bool Run();

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputTagged(StrDict* record) override;
};
