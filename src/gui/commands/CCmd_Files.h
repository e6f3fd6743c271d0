// CCmd_Files: every file that matches a spec, one output line each, for
// the depot pane's locate command.
#pragma once

#include <list>
#include <string>

#include "CQxCommand.h"

class CCmd_Files : public CQxCommand
{
public:
    explicit CCmd_Files(CGuiClient* shared = nullptr);

    bool Run(const std::wstring& spec);
    // "depotFile#rev - action change N (type)", newest line first.
    const std::list<std::wstring>& GetFileList() const { return m_FileList; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputTagged(StrDict* record) override;
    bool IsQueueable() override { return true; }
    bool AllowPasswordRetry() override { return true; }

private:
    std::list<std::wstring> m_FileList;
};
