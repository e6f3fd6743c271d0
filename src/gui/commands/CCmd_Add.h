// CCmd_Add: opens files for add and then fetches the records of the
// files just added (up to kMaxInPlaceFiles; above that the receiver reloads).
#pragma once

#include <string>
#include <vector>

#include "CQxCommand.h"
#include "CQxFileStats.h"

class CCmd_Add : public CQxCommand
{
public:
    explicit CCmd_Add(CGuiClient* shared = nullptr);

    // further (may be null) joins the existing-files list; the files go
    // kFilesPerCall per call and are used up.
    bool Run(int change, std::vector<std::wstring> files,
             const std::vector<std::wstring>* further = nullptr);

    CQxFileStatsList& GetFileStatsList() { return m_List; }
    std::vector<std::wstring>& GetExistingList() { return m_Existing; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void AfterRun() override;

    // 0 add, 1 open for edit only the files the depot holds, 2 add or
    // edit; any but 0 collects the files the depot already holds.
    void SetMode(int mode)
    {
        m_Mode = mode;
        m_CollectExisting = mode != 0;
    }
    int GetMode() const { return m_Mode; }
    int GetChange() const { return m_Change; }
    // The number of files given to Run.
    size_t GetFileCount() const { return m_FileCount; }

    // Files the depot already holds go to the existing-files list.
    bool m_CollectExisting = false;

private:
    // Keeps the records that an "opened for add" line names.
    void KeepAddedFiles(CQxFileStatsList& records);

    CQxFileStatsList m_List;
    int m_Change = 0;
    int m_Mode = 0;
    size_t m_FileCount = 0;
    std::vector<std::wstring> m_Existing;
};
