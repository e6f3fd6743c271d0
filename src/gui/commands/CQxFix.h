// CQxFix: a job fixed by a changelist, from the fixes output or the
// answer of adding or deleting a fix.
#pragma once

#include <cstdint>
#include <string>

class CQxFix
{
public:
    // "job fixed by change N on date by user@client (status)"; false
    // without a date.
    bool SetFromFixesLine(const std::wstring& line);
    // "job fixed by change N."
    bool SetFromAddedFix(const std::wstring& line);
    // "Deleted fix job by change N."
    bool SetFromDeletedFix(const std::wstring& line);

    std::wstring m_JobName;
    std::wstring m_Date;
    std::wstring m_User; // user@client
    int32_t m_ChangeNumber = 0;
    bool m_Filled = false;
};
