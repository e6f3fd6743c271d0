// CQxFileInfoCommand: the file information of the start-up and of the
// pending pane's integration source: who has one file opened
// ("opened -a"), then, under the same server lock, the
// file's own state (fstat), so the reply brings
// both and the window thread runs no server call. It keeps its file list
// while it runs.
#pragma once

#include "CCmd_Opened.h"
#include "CQxFileStats.h"

#include <memory>
#include <string>
#include <vector>

class CQxFileInfoCommand : public CCmd_Opened
{
public:
    explicit CQxFileInfoCommand(const std::wstring& path);

    // Runs over the path for every client, any changelist.
    bool Run();

    const std::wstring& GetPath() const { return m_Path; }
    // The file's state; null when the server gave none.
    std::unique_ptr<CQxFileStats> m_pStats;

    void AfterRun() override;

private:
    std::wstring m_Path;
    std::vector<std::wstring> m_Files;
};
