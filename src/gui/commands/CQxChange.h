// CQxChange: a changelist as the pending and submitted panes show it,
// from one line of the changes output.
#pragma once

#include <cstdint>
#include <string>

class CQxChange
{
public:
    // "Change N on date [time] by user@client [*pending*] 'description'".
    bool SetFromLine(const std::wstring& line);
    // The pane text: the number and, for another workspace's change, the
    // user-at-client text, in the order asked, with the description cut
    // to the pane's width when asked.
    std::wstring GetFormattedChange(bool withDescription, bool userFirst) const;

    int32_t m_ChangeNumber = 0;
    std::wstring m_Date;
    std::wstring m_User; // user@client
    bool m_Filled = false;
    bool m_Pending = false;
    bool m_Mine = false; // the change belongs to this client workspace
    std::wstring m_Description;
};
