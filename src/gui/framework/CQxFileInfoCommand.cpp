/*
 * Follows the opened query with an fstat of the same path and moves that reply's first record into
 * m_pStats.
 */
#include "CQxFileInfoCommand.h"

#include "CCmd_Fstat.h"

CQxFileInfoCommand::CQxFileInfoCommand(const std::wstring& path) : m_Path(path) {}

bool CQxFileInfoCommand::Run()
{
    return CCmd_Opened::Run(true, false, -1, {m_Path});
}

void CQxFileInfoCommand::AfterRun()
{
    CCmd_Opened::AfterRun();
    // After a failed opened query no fstat runs and m_pStats stays null.
    if (GetError()) return;
    // A connection of its own: the opened query's speaks untagged output.
    CCmd_Fstat fstat;
    fstat.InitUnder(*this);
    if (fstat.RunFile(false, m_Path, false, 0) && !fstat.GetError())
        if (CQxFileStatsList* records = fstat.GetFileStatsList(); records && !records->empty())
            m_pStats = std::move(records->front());
}
