// CCmd_JobSpec: the server's jobspec form ("jobspec -o") as one text.
#pragma once

#include <memory>
#include <string>

#include "CQxCommand.h"

class CCmd_JobSpec : public CQxCommand
{
public:
    explicit CCmd_JobSpec(CGuiClient* shared = nullptr);

    bool Run();
    // Copies the fetched form into spec (empty before a run).
    void GetSpec(std::wstring& spec) const { spec = m_pSpec ? *m_pSpec : std::wstring(); }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void AfterRun() override {}

private:
    std::unique_ptr<std::wstring> m_pSpec;
};
