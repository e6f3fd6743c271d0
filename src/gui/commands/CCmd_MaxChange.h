// CCmd_MaxChange: the number of the newest submitted changelist.
#pragma once

#include <cstdint>

#include "CQxCommand.h"

class CCmd_MaxChange : public CQxCommand
{
public:
    explicit CCmd_MaxChange(CGuiClient* shared = nullptr);

    bool Run();
    int32_t GetMaxChange() const { return m_MaxChange; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;

private:
    int32_t m_MaxChange = 0;
};
