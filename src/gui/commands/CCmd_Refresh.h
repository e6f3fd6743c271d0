// CCmd_Refresh: fetches the given files into the workspace again.
#pragma once

#include <string>
#include <vector>

#include "CQxCommand.h"

class CCmd_Refresh : public CQxCommand
{
public:
    explicit CCmd_Refresh(CGuiClient* shared = nullptr);

    // The files go kFilesPerCall per call and are used up.
    bool Run(std::vector<std::wstring> files);

    // Workspace files change only below the client root.
    void BeforeRun(bool* done) override;
    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
};
