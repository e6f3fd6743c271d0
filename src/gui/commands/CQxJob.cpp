/*
 * Keeps a job as two parallel vectors, field texts and jobspec codes, where position i of both
 * means the same field. The setters fill them from a tagged record, a text line or given values,
 * and FindIndexes then caches where the date, user, status and description sit. Readers go by
 * index or by code, and SetStatus writes through the cached status index. SetFromTagged, Create
 * and Copy append their values, so they need a record that is still empty.
 */
#include "CQxJob.h"

#include <algorithm>

#include "CQxAppState.h"
#include "CWordTokenizer.h"
#include "QxAppServices.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"
#include "QxServerText.h"
#include "StrDict.h"

namespace
{
const wchar_t kUnknownField[] = L"???";
} // namespace

// Must run after each change of m_Codes, since the cached positions are not updated otherwise. A
// code that is absent leaves -1, and of a repeated code the last position counts.
void CQxJob::FindIndexes()
{
    m_DateIndex = m_UserIndex = m_StatusIndex = m_DescriptionIndex = -1;
    // Position 0 is skipped because it holds the job name.
    for (size_t i = 1; i < m_Codes.size(); ++i)
        switch (m_Codes[i])
        {
        case kCodeDate:
            m_DateIndex = int(i);
            break;
        case kCodeUser:
            m_UserIndex = int(i);
            break;
        case kCodeStatus:
            m_StatusIndex = int(i);
            break;
        case kCodeDescription:
            m_DescriptionIndex = int(i);
            break;
        default:
            break;
        }
}

bool CQxJob::SetFromTagged(StrDict* record, const std::vector<std::wstring>& names,
                           const std::vector<int>& codes)
{
    // Extra codes are accepted, which is why m_Codes can be longer than m_Values afterwards.
    if (codes.size() < names.size()) return false;
    for (const std::wstring& name : names)
    {
        StrPtr* value =
            name.empty() ? nullptr : record->Find(ToServerCharSet(name).Bytes().c_str());
        // A missing field still takes an empty slot; without it the later values would slip out of
        // line with their codes.
        m_Values.push_back(value ? FromServerCharSet(*value) : std::wstring());
    }
    m_Codes = codes;
    FindIndexes();
    m_Filled = m_FilledFromServer = true;
    return true;
}

// Reads the line with one word of lookahead: next holds the first word not yet used, and each
// optional part consumes it only when the jobspec has that field. With user, status and
// description codes, "job7 by ann *open* text" gives user ann, then status open, and next ends as
// "text", the start of the description. Nothing is stored before the date check, so a false return
// leaves the record unchanged.
bool CQxJob::SetFromLine(const std::wstring& line, const std::vector<int>& codes)
{
    CWordTokenizer words;
    words.SetText(line);
    std::wstring name = words.GetNextToken();
    std::wstring next = words.GetNextToken();
    std::wstring date, user, description;
    if (SpecHasCode(codes, kCodeDate) && next == L"on")
    {
        date = words.GetNextToken();
        if (date.find(L'/') == std::wstring::npos) return false;
        next = words.GetNextToken();
    }
    if (SpecHasCode(codes, kCodeUser) && next == L"by")
    {
        user = words.GetNextToken();
        next = words.GetNextToken();
    }
    // A line without a starred word counts as closed.
    std::wstring status = L"closed";
    if (SpecHasCode(codes, kCodeStatus) && !next.empty() && next[0] == L'*')
    {
        status = next;
        next = words.GetNextToken();
        if (status == L"*open*")
            status = L"open";
        else if (status == L"*suspended*")
            status = L"suspended";
        else if (QxServerLevel() >= kLevelPlainJobStatus && status.size() > 2 &&
                 status.back() == L'*')
            status = status.substr(1, status.size() - 2);
    }
    if (SpecHasCode(codes, kCodeDescription))
        description = WithoutEnclosingQuotes(FormatServerText(next + words.GetRest()));

    // At least one slot is made, so the name can be stored even when codes is empty.
    m_Values.assign(std::max<size_t>(codes.size(), 1), std::wstring());
    m_Values[0] = name;
    m_Codes = codes;
    for (size_t i = 1; i < codes.size(); ++i)
        switch (codes[i])
        {
        case kCodeStatus:
            m_Values[i] = status;
            break;
        case kCodeUser:
            m_Values[i] = user;
            break;
        case kCodeDate:
            m_Values[i] = date;
            break;
        case kCodeDescription:
            m_Values[i] = description;
            break;
        default:
            break;
        }
    FindIndexes();
    m_Filled = m_FilledFromServer = true;
    return true;
}

void CQxJob::Create(const std::vector<std::wstring>& values, const std::vector<int>& codes)
{
    m_Values.insert(m_Values.end(), values.begin(), values.end());
    m_Codes.insert(m_Codes.end(), codes.begin(), codes.end());
    FindIndexes();
    m_Filled = m_FilledFromValues = true;
}

// The indexes are taken over as they stand, which fits only when the appended values start at
// position 0.
void CQxJob::Copy(const CQxJob& other)
{
    m_DateIndex = other.m_DateIndex;
    m_UserIndex = other.m_UserIndex;
    m_StatusIndex = other.m_StatusIndex;
    m_DescriptionIndex = other.m_DescriptionIndex;
    m_Filled = other.m_Filled;
    m_FilledFromServer = other.m_FilledFromServer;
    m_FilledFromValues = other.m_FilledFromValues;
    m_Values.insert(m_Values.end(), other.m_Values.begin(), other.m_Values.end());
    m_Codes.insert(m_Codes.end(), other.m_Codes.begin(), other.m_Codes.end());
}

std::wstring CQxJob::GetFieldText(int index) const
{
    if (index < 0 || size_t(index) >= m_Values.size()) return kUnknownField;
    return m_Values[size_t(index)];
}

std::wstring CQxJob::GetFieldByCode(int code) const
{
    // Both sizes bound the loop because the vectors may differ in length.
    for (size_t i = 0; i < m_Codes.size() && i < m_Values.size(); ++i)
        if (m_Codes[i] == code) return m_Values[i];
    return kUnknownField;
}

bool CQxJob::SpecHasCode(const std::vector<int>& codes, int code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Does nothing when the job has no status field; a kind other than closed or suspended becomes
// open.
void CQxJob::SetStatus(int kind)
{
    if (m_StatusIndex < 0 || size_t(m_StatusIndex) >= m_Values.size()) return;
    m_Values[size_t(m_StatusIndex)] = kind == kClosed      ? L"closed"
                                      : kind == kSuspended ? L"suspended"
                                                           : L"open";
}

// Fields are matched by name and their values fetched by code. With old names Job, Status, Owner
// coded 101, 102, 103 and new names Job, Owner, Team, the codes become 101, 103, 0 and Team is
// empty.
void CQxJob::ConvertToNewSpec(const std::vector<int>& codes,
                              const std::vector<std::wstring>& newNames,
                              const std::vector<std::wstring>& oldNames)
{
    std::vector<std::wstring> values;
    std::vector<int> newCodes;
    for (const std::wstring& name : newNames)
    {
        auto it = std::find(oldNames.begin(), oldNames.end(), name);
        size_t i = size_t(it - oldNames.begin());
        if (it != oldNames.end() && i < codes.size())
        {
            values.push_back(GetFieldByCode(codes[i]));
            newCodes.push_back(codes[i]);
        }
        else
        {
            values.emplace_back();
            newCodes.push_back(0);
        }
    }
    // Replaced only now, because GetFieldByCode reads the old values and codes during the loop.
    m_Values = std::move(values);
    m_Codes = std::move(newCodes);
    FindIndexes();
    m_Filled = m_FilledFromServer = true;
    m_FilledFromValues = false;
}
