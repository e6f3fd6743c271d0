/*
 * Splits a line of server output into words and takes the job, change number, date and user by
 * their position, so each setter depends on the exact word order of its message.
 */
#include "CQxFix.h"

#include <cstdlib>
#include <vector>

#include "CWordTokenizer.h"

namespace
{
// The first count words of the line.
std::vector<std::wstring> Words(const std::wstring& line, int count)
{
    CWordTokenizer words;
    words.SetText(line);
    std::vector<std::wstring> out;
    // Pushes exactly count entries however short the line is, so the callers' fixed indexes stay
    // in range.
    for (int i = 0; i < count; ++i)
        out.push_back(words.GetNextToken());
    return out;
}

int32_t Number(const std::wstring& text)
{
    // Parsing stops at the first non-digit, so "12." gives 12, and text without a leading number
    // gives 0.
    return int32_t(std::wcstol(text.c_str(), nullptr, 10));
}
} // namespace

bool CQxFix::SetFromFixesLine(const std::wstring& line)
{
    std::vector<std::wstring> w = Words(line, 9);
    if (w[6].find(L'/') == std::wstring::npos) return false;
    m_JobName = w[0];
    m_ChangeNumber = Number(w[4]);
    m_Date = w[6];
    m_User = w[8];
    m_Filled = true;
    return true;
}

bool CQxFix::SetFromAddedFix(const std::wstring& line)
{
    std::vector<std::wstring> w = Words(line, 5);
    m_JobName = w[0];
    m_ChangeNumber = Number(w[4]);
    m_Filled = true;
    return true;
}

bool CQxFix::SetFromDeletedFix(const std::wstring& line)
{
    std::vector<std::wstring> w = Words(line, 6);
    m_JobName = w[2];
    m_ChangeNumber = Number(w[5]);
    m_Filled = true;
    return true;
}
