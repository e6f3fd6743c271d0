// CQxNamedRecord: what a branch and a label record share: name, owner,
// options, update date and description, filled from a tagged record
// (the name under the kind's own tag), a list line ("Branch name date
// 'description '", the kind's word skipped) or the form editor's values.
#pragma once

#include <string>

class StrDict;

class CQxNamedRecord
{
public:
    bool SetFromTagged(StrDict* record);
    // False without a '/' in the date.
    bool SetFromLine(const std::wstring& line);
    void Create(const std::wstring& name, const std::wstring& owner, const std::wstring& options,
                const std::wstring& updateDate, const std::wstring& description);

    std::wstring m_Name;
    std::wstring m_Owner;
    std::wstring m_Options;
    std::wstring m_UpdateDate;
    std::wstring m_Description;
    bool m_Filled = false;

protected:
    // The tag of the name and the line's first word with its blank.
    CQxNamedRecord(const char* nameTag, size_t wordLength)
        : m_NameTag(nameTag), m_WordLength(wordLength)
    {
    }

private:
    const char* m_NameTag;
    size_t m_WordLength;
};
