/*
 * Locates the fields of a revision line by landmarks, each searched from the one before: '#',
 * "change", the action word, the first digit after it, " by " and the blank after the user. The
 * checks that can fail come before the first member is written, so a false result leaves the
 * object unchanged.
 */
#include "CRevision.h"

#include <cstdlib>
#include <cwctype>

#include "QxAppServices.h"
#include "QxResourceIds.h"

namespace
{
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// The number in at most ten characters from at.
int32_t Number(const std::wstring& line, size_t at)
{
    // The start is clamped because substr throws past the end; wcstol stops at the first
    // non-digit, so "3 change 1" gives 3.
    std::wstring digits = line.substr(std::min(at, line.size()), 10);
    return int32_t(std::wcstol(digits.c_str(), nullptr, 10));
}
} // namespace

bool CRevision::SetFromLine(const std::wstring& fileName, int fileCounter, const std::wstring& line,
                            const std::wstring& integration)
{
    size_t hash = line.find(L'#');
    size_t change = line.find(L"change");
    if (hash == std::wstring::npos || change == std::wstring::npos || change < hash) return false;
    size_t action = change + 6;
    while (action < line.size() && (iswdigit(line[action]) || IsBlank(line[action])))
        ++action;
    if (action >= line.size()) return false;
    size_t date = action;
    while (date < line.size() && !iswdigit(line[date]))
        ++date;
    if (date >= line.size()) return false;

    m_FileName = fileName;
    m_FileCounter = fileCounter;
    m_Revision = Number(line, hash + 1);
    m_Change = Number(line, change + 6);
    // For "edit on 2024/01/02" this takes "edit on", and the next line cuts it at the first blank
    // to "edit".
    std::wstring word = date > action ? line.substr(action, date - action - 1) : std::wstring();
    m_Action = word.substr(0, word.find_first_of(L" \t"));
    size_t by = line.find(L" by ", date);
    // Without " by " the date runs to the end of the line, the user stays empty and the
    // description becomes the placeholder text.
    if (by == std::wstring::npos) by = line.size();
    m_Date = line.substr(date, by - date);
    std::wstring rest = by + 4 <= line.size() ? line.substr(by + 4) : std::wstring();
    size_t userEnd = rest.find_first_of(L" \t\r\n");
    m_User = rest.substr(0, userEnd);
    size_t more = userEnd == std::wstring::npos ? std::wstring::npos
                                                : rest.find_first_not_of(L" \t\r\n", userEnd);
    m_Description = more == std::wstring::npos ? LoadStringResource(IDS_REVISION_NO_DESCRIPTION)
                                               : FormatServerText(rest.substr(more));
    if (!integration.empty())
        m_Action +=
            (m_Action == L"integrate" || m_Action == L"branch" ? L": " : L"; ") + integration;
    return true;
}
