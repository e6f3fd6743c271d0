/*
 * Takes one user line apart in a single forward pass of CWordTokenizer: name, e-mail in angle
 * brackets, full name in parentheses, then the date after "accessed". Set is called only when
 * every check has passed, so a rejected line leaves the earlier values in place.
 */
#include "CQxUser.h"

#include "CWordTokenizer.h"

bool CQxUser::ParseLine(const std::wstring& line)
{
    CWordTokenizer words;
    words.SetText(line);
    std::wstring name = words.GetNextToken();
    if (name.empty() || (name.front() == L'<' && name.back() == L'>')) return false;
    std::wstring email = words.GetNextToken(false, true);
    if (email.empty() || email[0] != L'<') return false;
    email = email.size() >= 2 ? email.substr(1, email.size() - 2) : std::wstring();
    std::wstring full = words.GetNextToken();
    // Past the end of the text the tokens are empty, but each pass still appends a blank, so the
    // length test ends the loop.
    while (full.size() < line.size())
    {
        std::wstring token = words.GetNextToken();
        // The word "accessed" inside a full name is kept, because it ends the name only after a
        // closing parenthesis.
        if (token == L"accessed" && !full.empty() && full.back() == L')') break;
        full += L" " + token;
    }
    if (full.size() < 3 || full.front() != L'(' || full.back() != L')') return false;
    std::wstring date = words.GetNextToken();
    if (date.find(L'/') == std::wstring::npos) return false;
    Set(name, email, full.substr(1, full.size() - 2), date);
    return true;
}

void CQxUser::Set(const std::wstring& user, const std::wstring& email, const std::wstring& fullName,
                  const std::wstring& accessDate)
{
    m_UserName = user;
    m_Email = email;
    m_FullName = fullName;
    m_AccessDate = accessDate;
    m_Filled = true;
}
