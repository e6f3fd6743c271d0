// CCmd_Jobs: the server's jobs, one CQxJob each, with the values of the
// jobspec fields the caller names (m_FieldNames, m_FieldCodes: one per
// wanted column, empty name and code 0 for a field the spec lacks).
#pragma once

#include <string>
#include <vector>

#include "CQxJob.h"
#include "CQxListCommand.h"

class CCmd_Jobs : public CQxListCommand<CQxJob>
{
public:
    explicit CCmd_Jobs(CGuiClient* shared = nullptr);

    // filter may be null; the files go kFilesPerCall per call.
    bool Run(const std::wstring* filter, bool noTagged, std::vector<std::wstring> files,
             bool includeIntegrated);

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputTagged(StrDict* record) override;

    bool m_FilterIsExpression = false;
    std::vector<std::wstring> m_FieldNames;
    std::vector<int> m_FieldCodes;
};
