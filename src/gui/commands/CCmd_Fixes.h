// CCmd_Fixes: the jobs fixed by a changelist, or the changelists fixing
// a job, or every fix; the list ends in reverse order of the server's
// lines. The caller tag comes back untouched for the receiver.
#pragma once

#include <cstdint>
#include <string>

#include "CQxFix.h"
#include "CQxListCommand.h"

class CCmd_Fixes : public CQxListCommand<CQxFix>
{
public:
    explicit CCmd_Fixes(CGuiClient* shared = nullptr);

    // "-c" change when it is above 0, else "-j" job when byJob is set.
    bool Run(int change, uintptr_t callerTag, bool byJob, const std::wstring& job);

    uintptr_t GetCallerTag() const { return m_CallerTag; }
    int GetChange() const { return m_Change; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    bool IsQueueable() override { return true; }

private:
    uintptr_t m_CallerTag = 0;
    int m_Change = 0;
};
