// CCmd_Unresolved: this client's files that still need a resolve.
#pragma once

#include "CQxResolveList.h"

class CCmd_Unresolved : public CQxResolveList
{
public:
    explicit CCmd_Unresolved(CGuiClient* shared = nullptr);

    bool Run();

    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
};
