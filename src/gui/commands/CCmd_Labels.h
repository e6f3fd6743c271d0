// CCmd_Labels: the server's labels (of the given files from server level
// 11 on), sorted by name with exact repeats dropped after the run.
#pragma once

#include <string>
#include <vector>

#include "CQxLabel.h"
#include "CQxListCommand.h"

class CCmd_Labels : public CQxListCommand<CQxLabel>
{
public:
    explicit CCmd_Labels(CGuiClient* shared = nullptr);

    bool Run(std::vector<std::wstring> files = {});

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputTagged(StrDict* record) override;
    void AfterRun() override;

private:
    // As the server reports them, until the run has ended.
    List m_Collected;
};
