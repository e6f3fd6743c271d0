// CCmd_Ostat: the pending changelist pane's view of opened files. On one
// connection it gathers this client's opened files (with their full
// state from fstat on servers above level 18), other clients' opened
// files when asked, and the unresolved and resolved sets; then sorts the
// files (this client's first, by change, opener and path) and marks each
// of this client's files that is unresolved or resolved.
#pragma once

#include <string>
#include <vector>

#include "CQxCommand.h"
#include "CQxFileStats.h"

class CCmd_Ostat : public CQxCommand
{
public:
    explicit CCmd_Ostat(CGuiClient* shared = nullptr);

    // change -1 for any; files (may be empty) are the command's.
    bool Run(bool allClients, int change, std::vector<std::wstring> files = {});

    CQxFileStatsList& GetFileStatsArray() { return m_Opened; }
    std::vector<std::wstring>& GetUnresolvedArray() { return m_Unresolved; }
    std::vector<std::wstring>& GetResolvedArray() { return m_Resolved; }
    // The server does not know this client workspace: the main window
    // has been asked to offer a new one (the failure's value -1).
    bool IsClientUnknown() const { return m_ClientUnknown; }
    int GetFatalValue() const { return m_ClientUnknown ? -1 : m_FatalError ? 1 : 0; }

    void BeforeRun(bool* done) override;
    bool IsQueueable() override { return true; }

    // The order of the opened files, and the one of depot paths (without
    // regard to case when the server has none).
    static bool CompareOpenedFiles(const CQxFileStats& a, const CQxFileStats& b, bool noCase);
    static int CompareNames(const std::wstring& a, const std::wstring& b, bool noCase);
    // Sorts the three arrays and marks the files.
    void SortAndMark();

    CQxFileStatsList m_Opened;
    std::vector<std::wstring> m_Unresolved;
    std::vector<std::wstring> m_Resolved;

private:
    void Gather();
    void GatherResolveState();

    bool m_AllClients = false;
    int m_Change = -1;
    std::vector<std::wstring> m_CallerFiles;
    bool m_ClientUnknown = false;
};
