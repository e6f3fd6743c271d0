// CRevision: one revision of a file's history, from one revision line of
// the filelog output ("... #3 change 12 edit on 2024/01/02 by bob@ws
// (text) 'description'").
#pragma once

#include <cstdint>
#include <string>

class CRevision
{
public:
    // False for a line without '#' and "change" after it, or without an
    // action and a date.
    bool SetFromLine(const std::wstring& fileName, int fileCounter, const std::wstring& line,
                     const std::wstring& integration);

    int32_t m_Revision = 0;
    int32_t m_Change = 0;
    int32_t m_FileCounter = 0;
    std::wstring m_Date;
    std::wstring m_User; // user@client
    std::wstring m_FileName;
    std::wstring m_Action; // with the integration text when there is one
    std::wstring m_Description;
};
