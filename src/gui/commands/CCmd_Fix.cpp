/*
 * Builds a fix call for a changelist and a batch of jobs, and parses each confirmation line into a
 * fix record.
 */
#include "CCmd_Fix.h"

#include "QxMessages.h"

CCmd_Fix::CCmd_Fix(CGuiClient* shared) : CQxListCommand(shared, L"Fix", WM_FIX_DONE) {}

bool CCmd_Fix::Run(std::vector<std::wstring> jobs, int change, bool remove,
                   const std::wstring& status)
{
    if (change == 0) return false;
    m_Delete = remove;
    m_StatusGiven = !status.empty();
    ClearArgs(0);
    AddArg(L"fix");
    // A status takes precedence over remove: with "open" and change 12 the call is "fix -s open -c
    // 12" and the jobs, without "-d".
    if (m_StatusGiven)
    {
        AddArg(L"-s");
        AddArg(status);
    }
    else if (remove)
        AddArg(L"-d");
    AddArg(L"-c");
    AddArg(change);
    m_FileArgsStart = int(m_Args.size());
    SetFileList(std::move(jobs));
    AddNextFileArgs();
    return CQxCommand::Run();
}

void CCmd_Fix::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    // Mirrors the choice made in Run, since the line must be parsed by the form that matches the
    // options sent.
    bool removed = m_Delete && !m_StatusGiven;
    Take([&](CQxFix& fix)
         { return removed ? fix.SetFromDeletedFix(match) : fix.SetFromAddedFix(match); },
         true);
}
