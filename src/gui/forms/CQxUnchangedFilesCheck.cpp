/*
 * Runs as one command with two sub-commands. Run stores the depot paths and starts it; BeforeRun
 * does the whole work with where and diff and fills the list that GetUnchanged returns. Stopping
 * early leaves that list empty.
 */
#include "CQxUnchangedFilesCheck.h"

#include "CCmd_Diff.h"
#include "CCmd_Where.h"
#include "QxResourceIds.h"

#include <unordered_map>

CQxUnchangedFilesCheck::CQxUnchangedFilesCheck()
{
    m_Name = L"UnchangedFilesCheck";
    m_ReplyMsg = WM_SPEC_UNCHANGED_DONE;
}

bool CQxUnchangedFilesCheck::Run(std::vector<std::wstring> depotPaths)
{
    m_Paths = std::move(depotPaths);
    m_Unchanged.clear();
    ClearArgs(0);
    AddArg(L"diff");
    AddArg(L"-sr");
    return CQxCommand::Run();
}

void CQxUnchangedFilesCheck::BeforeRun(bool* done)
{
    // Both calls run here, on this command's connection.
    *done = true;
    // The command counts as done already, so an empty list ends it without a server call.
    if (m_Paths.empty()) return;
    CCmd_Where where(m_pClient);
    where.Init(0, false);
    if (!TakeSubResult(where.RunList(m_Paths), where, L"Unable to Run Where")) return;
    std::unordered_map<std::wstring, std::wstring> depotOf;
    const std::vector<std::wstring>& depots = where.GetDepotPaths();
    const std::vector<std::wstring>& locals = where.GetLocalPaths();
    // A depot path that starts with '-' is an exclusion line, not a mapping, and is passed over.
    for (size_t i = 0; i < depots.size() && i < locals.size(); ++i)
        if (!depots[i].empty() && depots[i][0] != L'-') depotOf[locals[i]] = depots[i];
    CCmd_Diff diff(m_pClient);
    diff.Init(0, false);
    if (!TakeSubResult(diff.Run(m_Paths, {}, L'r'), diff, L"Unable to Run Diff")) return;
    for (const std::wstring& local : diff.GetStrList())
    {
        // A reported file without a known depot path is dropped.
        auto it = depotOf.find(local);
        if (it != depotOf.end()) m_Unchanged.push_back(it->second);
    }
}
