// CCmd_Opened: the files opened in changelists, as CQxFileStats records
// read from the opened lines (newest line first in the result).
#pragma once

#include <string>
#include <vector>

#include "CQxCommand.h"
#include "CQxFileStats.h"

class CCmd_Opened : public CQxCommand
{
public:
    explicit CCmd_Opened(CGuiClient* shared = nullptr);

    // change -1 for any, 0 the default one; the files go kFilesPerCall
    // per call after the options.
    bool Run(bool allClients, bool myClientOnly, int change, std::vector<std::wstring> files);
    CQxFileStatsList& GetFileStatsList() { return m_List; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    // The same on a connection with tagged output (a shared one).
    void OnOutputTagged(StrDict* record) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    void AfterRun() override;

    // For the caller's reply handler; the command does not read it.
    std::wstring m_FileInfoText;

private:
    void Keep(const std::wstring& line, char level, const std::wstring& display);

    CQxFileStatsList m_List;
    int m_Change = -1;
    std::vector<std::wstring> m_MyClientPath;
};
