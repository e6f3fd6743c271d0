/*
 * Fills a workspace record from a tagged server record, from one line of plain output, or from
 * values the caller already has. Each path that succeeds sets m_Filled. The line parser assigns
 * the members only once the line is accepted, so a refused line leaves the object as it was.
 */
#include "CQxClient.h"

#include "CWordTokenizer.h"
#include "QxRecordText.h"

bool CQxClient::SetFromTagged(StrDict* record)
{
    m_Name = TaggedText(record, "client");
    m_Owner = TaggedText(record, "Owner");
    m_Host = TaggedText(record, "Host");
    m_UpdateDate = TaggedUpdateDate(record);
    m_Root = TaggedText(record, "Root");
    m_Description = TrimTrailingSpace(TaggedText(record, "Description"));
    m_Filled = true;
    return true;
}

bool CQxClient::SetFromLine(const std::wstring& line)
{
    // The prefix is skipped by length and not compared; a line of seven characters or fewer leaves
    // no date and is refused.
    const size_t kWord = 7; // "Client "
    CWordTokenizer words;
    words.SetText(line.size() > kWord ? line.substr(kWord) : std::wstring());
    std::wstring name = words.GetNextToken();
    std::wstring date = words.GetNextToken();
    if (date.find(L'/') == std::wstring::npos || words.GetNextToken() != L"root") return false;
    std::wstring root = words.GetNextToken();
    std::wstring description;
    // The tokens "C:\My" and "Work" give the root "C:\My Work"; a token that opens with a quote
    // ends the root.
    for (std::wstring token = words.GetNextToken(); !token.empty(); token = words.GetNextToken())
    {
        if (token[0] == L'\'')
        {
            description = QuotedDescription(token, words.GetRest());
            break;
        }
        root += L" " + token;
    }
    m_Name = name;
    m_UpdateDate = date;
    m_Root = root;
    m_Description = description;
    m_Filled = true;
    return true;
}

void CQxClient::Create(const std::wstring& name, const std::wstring& owner,
                       const std::wstring& host, const std::wstring& updateDate,
                       const std::wstring& root, const std::wstring& description)
{
    m_Name = name;
    m_Owner = owner;
    m_Host = host;
    m_UpdateDate = updateDate;
    m_Root = root;
    m_Description = description;
    m_Filled = true;
}
