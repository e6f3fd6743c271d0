// CQxJob: a job as the job list and the job dialogs show it: one value
// per field of the jobspec, with the jobspec code of each (101 name, 102
// status, 103 user, 104 date, 105 description).
#pragma once

#include <string>
#include <vector>

class StrDict;

class CQxJob
{
public:
    enum
    {
        kCodeName = 101,
        kCodeStatus = 102,
        kCodeUser = 103,
        kCodeDate = 104,
        kCodeDescription = 105,
    };
    // SetStatus kinds.
    enum
    {
        kClosed = 0,
        kOpen = 1,
        kSuspended = 2,
    };

    // One value per field name, empty for a name the record lacks; false
    // when a name has no code.
    bool SetFromTagged(StrDict* record, const std::vector<std::wstring>& names,
                       const std::vector<int>& codes);
    // "name [on date] [by user] [*status*] description", as far as the
    // jobspec has those fields; false for a date without '/'.
    bool SetFromLine(const std::wstring& line, const std::vector<int>& codes);
    void Create(const std::vector<std::wstring>& values, const std::vector<int>& codes);
    void Copy(const CQxJob& other);

    // "???" for an index or code the job does not have.
    std::wstring GetFieldText(int index) const;
    std::wstring GetFieldByCode(int code) const;
    static bool SpecHasCode(const std::vector<int>& codes, int code);
    void SetStatus(int kind);
    // Rebuilds the values for the field names of a new jobspec from the
    // codes and names of the old one.
    void ConvertToNewSpec(const std::vector<int>& codes, const std::vector<std::wstring>& newNames,
                          const std::vector<std::wstring>& oldNames);

    int m_DateIndex = -1;
    int m_UserIndex = -1;
    int m_StatusIndex = -1;
    int m_DescriptionIndex = -1;
    std::vector<std::wstring> m_Values; // the job name first
    std::vector<int> m_Codes;
    bool m_Filled = false;
    bool m_FilledFromServer = false;
    bool m_FilledFromValues = false;

private:
    void FindIndexes();
};
