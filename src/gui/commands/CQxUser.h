// CQxUser: a user as the user list shows it.
#pragma once

#include <string>

class CQxUser
{
public:
    // "name <e-mail> (full name) accessed date"; false when a part is
    // missing or malformed.
    bool ParseLine(const std::wstring& line);
    void Set(const std::wstring& user, const std::wstring& email, const std::wstring& fullName,
             const std::wstring& accessDate);

    std::wstring m_UserName;
    std::wstring m_Email;
    std::wstring m_FullName;
    std::wstring m_AccessDate;
    bool m_Filled = false;
};
