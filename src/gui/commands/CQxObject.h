// CQxObject: a generic record of field texts, for the list panes of
// object kinds without a record of their own.
#pragma once

#include <string>
#include <vector>

class CQxObject
{
public:
    void AddField(const std::wstring& text)
    {
        m_Fields.push_back(text);
        m_Filled = m_FilledFromServer = true;
    }

    std::vector<std::wstring> m_Fields;
    bool m_Filled = false;
    bool m_FilledFromServer = false;
};
