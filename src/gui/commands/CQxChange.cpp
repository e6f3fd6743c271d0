/*
 * Turns one line of the changes listing into a changelist record and formats such a record for
 * display. SetFromLine consumes the words strictly in order, so each optional word must be
 * recognised before the next field is read. GetFormattedChange works from the stored fields and
 * picks a string resource by ownership, word order and whether a description is wanted.
 */
#include "CQxChange.h"

#include <cstdlib>
#include <cwctype>

#include "CQxAppState.h"
#include "CWordTokenizer.h"
#include "QxAppServices.h"
#include "QxRecordText.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"

bool CQxChange::SetFromLine(const std::wstring& line)
{
    CWordTokenizer words;
    words.SetText(line);
    words.GetNextToken(); // Change
    m_ChangeNumber = int32_t(std::wcstol(words.GetNextToken().c_str(), nullptr, 10));
    words.GetNextToken(); // on
    m_Date = words.GetNextToken();
    std::wstring token = words.GetNextToken();
    // The time is optional. In "Change 12 on 2024/01/05 10:11:12 by ann@ws" the token after the
    // date starts with a digit and holds a colon, so it joins the date and the next token is "by";
    // without a time the token is "by" already.
    if (token != L"by" && !token.empty() && iswdigit(token[0]) &&
        token.find(L':') != std::wstring::npos)
    {
        m_Date += L" " + token;
        token = words.GetNextToken();
    }
    m_User = words.GetNextToken(); // after "by"
    CQxAppState* app = GetAppState();
    size_t at = m_User.find(L'@');
    // Only the part after '@' is compared, so a change by another user on the current client
    // counts as mine too.
    m_Mine = app && at != std::wstring::npos &&
             CompareServerCase(m_User.substr(at + 1), app->m_Settings.GetClient(false)) == 0;
    token = words.GetNextToken();
    m_Pending = token == L"*pending*";
    // If the change is not pending, this token is already the first piece of the description and
    // must be kept for the join below.
    if (m_Pending) token = words.GetNextToken();
    std::wstring description = token + words.GetRest();
    m_Description.clear();
    for (wchar_t c : description)
    {
        // Each line feed gets a carriage return before it; the formatting below relies on these
        // pairs.
        if (c == L'\n') m_Description += L'\r';
        m_Description += c;
    }
    m_Description = WithoutEnclosingQuotes(m_Description);
    m_Filled = true;
    return true;
}

std::wstring CQxChange::GetFormattedChange(bool withDescription, bool userFirst) const
{
    CQxAppState* app = GetAppState();
    int width = 31;
    // The setting can only widen the text: 20 still gives 31, while 100 gives 100. Servers below
    // the required level stay at 31.
    if (app && QxServerLevel() >= kLevelLongDescriptions)
        width = std::max(31, app->m_Settings.m_UseLongChglistDesc.load(std::memory_order_relaxed));
    std::wstring text = LeftChars(m_Description, width);
    bool cut = m_Description.size() >= size_t(width);
    // Long descriptions are put on one line: the carriage return becomes a blank, line feeds and
    // tabs vanish, so "a\r\nb" becomes "a b". The width was applied before this, so the result can
    // be shorter.
    if (withDescription && width >= 32)
    {
        std::wstring flat;
        for (wchar_t c : text)
            if (c == L'\r')
                flat += L' ';
            else if (c != L'\t' && c != L'\n')
                flat += c;
        text = flat;
    }
    std::wstring number = std::to_wstring(m_ChangeNumber);
    std::wstring own = app ? app->m_Settings.GetUserAtClient() : std::wstring();
    // The stored user has the form user@client, so both parts must match for the change to be
    // shown as one's own, without the name. With no application state the own name is empty.
    if (CompareServerCase(m_User, own) != 0)
    {
        if (userFirst)
            return withDescription ? FormatStringResource(cut ? IDS_CHANGE_USER_NUMBER_TEXT_CUT
                                                              : IDS_CHANGE_USER_NUMBER_TEXT,
                                                          {m_User, number, text})
                                   : FormatStringResource(IDS_CHANGE_USER_NUMBER, {m_User, number});
        return withDescription ? FormatStringResource(cut ? IDS_CHANGE_NUMBER_USER_TEXT_CUT
                                                          : IDS_CHANGE_NUMBER_USER_TEXT,
                                                      {number, m_User, text})
                               : FormatStringResource(IDS_CHANGE_NUMBER_TEXT, {number, m_User});
    }
    if (withDescription)
        return FormatStringResource(cut ? IDS_CHANGE_NUMBER_TEXT_CUT : IDS_CHANGE_NUMBER_TEXT,
                                    {number, text});
    return FormatStringResource(IDS_CHANGE_OWN_NUMBER, {number});
}
