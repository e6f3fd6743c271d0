// CCmd_History: the revision history of one file ("filelog"), after a
// preliminary fstat, into a CHistory for the history dialog, or in export
// mode into a numbered text file of the temporary-files folder (created
// exclusively, always inside that folder).
#pragma once

#include <memory>
#include <string>

#include "CHistory.h"
#include "CQxCommand.h"
#include "CQxFileStats.h"

class FileSys;

class CCmd_History : public CQxCommand
{
public:
    static constexpr int kExportNames = 100;

    explicit CCmd_History(CGuiClient* shared = nullptr);
    ~CCmd_History() override;

    bool Run(const std::wstring& spec);

    CHistory& GetHistory() { return m_History; }
    // The file's state from the fstat; the receiver may take it.
    std::unique_ptr<CQxFileStats>& GetFileStats() { return m_pFileStats; }
    const std::wstring& GetExportFileName() const { return m_ExportFileName; }

    // The caller's choices, set before Run: the integration option itself
    // (1 "-i", 2 "-h" from server level 24 on) instead of the settings,
    // the revision count itself, the export mode.
    void SetIntegrationMode(int mode)
    {
        m_OptionMode = true;
        m_IntegrationMode = mode;
    }
    void SetRevisionCount(int count)
    {
        m_CountMode = true;
        m_Count = count;
    }
    void SetExport(bool exportMode) { m_Export = exportMode; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    void BeforeRun(bool* done) override;
    void AfterRun() override;

    // For the caller's reply handler.
    int m_HaveRev = -1;

private:
    void AddPending();
    bool OpenExportFile();

    CHistory m_History;
    std::wstring m_Spec;
    int m_FileCounter = 0;
    std::wstring m_FileName;
    std::wstring m_PendingRevision;
    std::wstring m_Integration;
    std::unique_ptr<CQxFileStats> m_pFileStats;
    bool m_OptionMode = false;
    int m_IntegrationMode = 0;
    bool m_CountMode = false;
    int m_Count = 1;
    bool m_Export = false;
    std::wstring m_ExportFileName;
    std::unique_ptr<FileSys> m_pExportFile;
};
