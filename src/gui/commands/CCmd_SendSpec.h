// CCmd_SendSpec: stores an edited form ("-i", the form given as the
// command's input once), or submits a changelist form with the submit
// options. Its results are the changelist number (created, renamed on
// submit, or submitted) and a saved job's name.
#pragma once

#include <string>

#include "CQxCommand.h"

class CCmd_SendSpec : public CQxCommand
{
public:
    // What happens to files submitted unchanged.
    enum : int
    {
        kSubmitUnchanged = 0,
        kRevertUnchanged = 1,
        kLeaveUnchanged = 2,
    };

    explicit CCmd_SendSpec(CGuiClient* shared = nullptr);

    // False for a type it does not store (nothing runs).
    bool Run(int type, const std::wstring& form, bool submit = false, bool force = false,
             bool reopen = false, int unchangedMode = kSubmitUnchanged, bool update = false);

    int GetNewChange() const { return m_Change; }
    const std::wstring& GetJobName() const { return m_JobName; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    void OnInputData(StrBuf* buf, Error* e) override;
    // A submit reads the workspace files.
    void BeforeRun(bool* done) override;
    bool IsQueueable() override { return true; }

private:
    int m_Change = 0;
    std::wstring m_JobName;
    bool m_Submit = false;
    bool m_Force = false;
    bool m_Reopen = false;
    int m_UnchangedMode = kSubmitUnchanged;
    int m_Type = 0;
    std::wstring m_Form;
    bool m_InputSent = false;
};
