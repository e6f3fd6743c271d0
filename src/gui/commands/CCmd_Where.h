// CCmd_Where: the depot, client and local path of files, one entry in
// each of three lists per mapping line the server reports (an excluded
// mapping keeps its leading '-' on the depot path). Unknown parts are
// "{Unknown}".
#pragma once

#include <string>
#include <vector>

#include "CQxCommand.h"

class CCmd_Where : public CQxCommand
{
public:
    explicit CCmd_Where(CGuiClient* shared = nullptr);

    bool Run(const std::wstring& spec);
    // The files go kFilesPerCall per server call and are used up.
    bool RunList(std::vector<std::wstring> files);

    const std::vector<std::wstring>& GetDepotPaths() const { return m_DepotPaths; }
    const std::vector<std::wstring>& GetClientPaths() const { return m_ClientPaths; }
    const std::vector<std::wstring>& GetLocalPaths() const { return m_LocalPaths; }
    // The last entry; empty when there is none.
    std::wstring GetDepotPath() const;
    std::wstring GetLocalPath() const;

    // One untagged where line into the lists.
    void AddWhereLine(const std::wstring& line);

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputTagged(StrDict* record) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    bool IsQueueable() override { return true; }
    bool AllowPasswordRetry() override { return true; }

private:
    std::vector<std::wstring> m_DepotPaths;
    std::vector<std::wstring> m_ClientPaths;
    std::vector<std::wstring> m_LocalPaths;
    std::wstring m_Spec;
};
