// CCmd_Dirs: the server's subfolders of a list of folder specs, into
// GetStrList. In the local view modes the errors that tell a folder is
// not mapped are kept in GetErrorList for the directory status.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "CQxCommand.h"

class CCmd_Dirs : public CQxCommand
{
public:
    explicit CCmd_Dirs(CGuiClient* shared = nullptr);

    // The folders go kFilesPerCall per server call and are used up.
    bool Run(std::vector<std::wstring> folders, bool entireDepot);
    const std::list<std::wstring>& GetErrorList() const { return m_ErrorList; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputTagged(StrDict* record) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    bool IsQueueable() override { return true; }
    bool AllowPasswordRetry() override { return true; }

private:
    void AddFolder(const std::wstring& folder);

    std::list<std::wstring> m_ErrorList;
};
