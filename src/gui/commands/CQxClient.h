// CQxClient: a client workspace as the workspace list shows it.
#pragma once

#include <string>

class StrDict;

class CQxClient
{
public:
    bool SetFromTagged(StrDict* record);
    // "Client name date root <root, blanks kept> 'description '"; false
    // without a date or the word root.
    bool SetFromLine(const std::wstring& line);
    void Create(const std::wstring& name, const std::wstring& owner, const std::wstring& host,
                const std::wstring& updateDate, const std::wstring& root,
                const std::wstring& description);

    std::wstring m_Name;
    std::wstring m_Owner;
    std::wstring m_Host;
    std::wstring m_UpdateDate;
    std::wstring m_Root;
    std::wstring m_Description;
    bool m_Filled = false;
};
