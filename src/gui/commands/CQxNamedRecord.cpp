/*
 * Fills the shared fields from a tagged record, a list line or given values, and marks the record
 * filled. The name tag and word length passed by the derived class are all that tell the kinds
 * apart.
 */
#include "CQxNamedRecord.h"

#include "QxRecordText.h"

bool CQxNamedRecord::SetFromTagged(StrDict* record)
{
    m_Name = TaggedText(record, m_NameTag);
    m_Owner = TaggedText(record, "Owner");
    m_Options = TaggedText(record, "Options");
    m_UpdateDate = TaggedUpdateDate(record);
    m_Description = TrimTrailingSpace(TaggedText(record, "Description"));
    m_Filled = true;
    return true;
}

bool CQxNamedRecord::SetFromLine(const std::wstring& line)
{
    // The line form carries no owner or options, so those two members keep what they held.
    // m_Filled is set only after a successful parse.
    if (!ParseNameDateLine(line, m_WordLength, m_Name, m_UpdateDate, m_Description)) return false;
    m_Filled = true;
    return true;
}

void CQxNamedRecord::Create(const std::wstring& name, const std::wstring& owner,
                            const std::wstring& options, const std::wstring& updateDate,
                            const std::wstring& description)
{
    m_Name = name;
    m_Owner = owner;
    m_Options = options;
    m_UpdateDate = updateDate;
    m_Description = description;
    m_Filled = true;
}
