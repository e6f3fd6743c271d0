// CCmd_Resolved: this client's files that have been resolved.
#pragma once

#include "CQxResolveList.h"

class CCmd_Resolved : public CQxResolveList
{
public:
    explicit CCmd_Resolved(CGuiClient* shared = nullptr);

    // spec may be null.
    bool Run(const std::wstring* spec = nullptr);

    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
};
