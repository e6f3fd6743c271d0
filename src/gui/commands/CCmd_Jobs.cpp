/*
 * Builds one jobs query from the filter, the settings and what the server level allows, then turns
 * each text line or tagged record into a CQxJob through Take. m_FilterIsExpression and the field
 * lists must be set before Run, which reads them to choose the arguments and the output form.
 */
#include "CCmd_Jobs.h"

#include "CQxSettings.h"
#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxServerLevels.h"

CCmd_Jobs::CCmd_Jobs(CGuiClient* shared) : CQxListCommand(shared, L"Jobs", WM_JOBS_DONE) {}

bool CCmd_Jobs::Run(const std::wstring* filter, bool noTagged, std::vector<std::wstring> files,
                    bool includeIntegrated)
{
    int level = QxServerLevel();
    CQxSettings& settings = QxSettings();
    ClearArgs(0);
    AddArg(L"jobs");
    AddArg(L"-l");
    if (level >= kLevelJobCount)
    {
        int count = settings.m_FetchJobCount.load(std::memory_order_relaxed);
        // A count of 0 or less means no limit, just as m_FetchAllJobs does.
        if (!settings.m_FetchAllJobs.load(std::memory_order_relaxed) && count > 0)
        {
            AddArg(L"-m");
            AddArg(count);
            // Reversing makes the limit keep the jobs at the end of the server's order instead of
            // those at its start.
            if (level >= kLevelJobsReversed) AddArg(L"-r");
        }
        if (includeIntegrated) AddArg(L"-i");
    }
    if (filter && !filter->empty())
    {
        if (m_FilterIsExpression)
        {
            AddArg(L"-e");
            AddArg(*filter);
        }
        else if (level < kLevelJobStatusExpression)
        {
            AddArg(L"-s");
            AddArg(*filter);
        }
        else
            AddArg(L"-e status=" + *filter);
    }
    m_FileArgsStart = int(m_Args.size());
    if (!files.empty())
    {
        SetFileList(std::move(files));
        AddNextFileArgs();
    }
    // Without wanted fields the plain lines are enough, even on a server that offers tagged
    // output.
    SetUseTagged(!noTagged && !m_FieldNames.empty() && level >= kLevelTaggedLists);
    return CQxCommand::Run();
}

void CCmd_Jobs::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    Take([&](CQxJob& job) { return job.SetFromLine(match, m_FieldCodes); });
}

void CCmd_Jobs::OnOutputTagged(StrDict* record)
{
    if (QuitNow()) return;
    Take([&](CQxJob& job) { return job.SetFromTagged(record, m_FieldNames, m_FieldCodes); });
}
