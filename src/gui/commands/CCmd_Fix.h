// CCmd_Fix: links jobs to a changelist ("fix"), or unlinks them; the
// fixes the server confirms are kept newest first.
#pragma once

#include <string>
#include <vector>

#include "CQxFix.h"
#include "CQxListCommand.h"

class CCmd_Fix : public CQxListCommand<CQxFix>
{
public:
    explicit CCmd_Fix(CGuiClient* shared = nullptr);

    // False without running for change 0. status (may be empty) sets the
    // jobs' status; remove without a status unlinks them. The jobs go
    // kFilesPerCall per call.
    bool Run(std::vector<std::wstring> jobs, int change, bool remove,
             const std::wstring& status = std::wstring());

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    // The run removed fixes (rather than adding them).
    bool IsRemove() const { return m_Delete; }

private:
    bool m_Delete = false;
    bool m_StatusGiven = false;
};
