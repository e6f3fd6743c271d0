// CCmd_Delete: deletes one server object ("<type> -d name"). The
// server's confirmation line is kept; refusals are shown and make the
// command fail. Also run synchronously inside other commands.
#pragma once

#include <string>

#include "CQxCommand.h"
#include "QxListCommands.h"

class CCmd_Delete : public CQxCommand, public IQxDeleteCommand
{
public:
    // Object types of a delete.
    enum : int
    {
        kBranch = 1,
        kChange = 2,
        kClient = 3,
        kJob = 4,
        kLabel = 5,
        kUser = 6,
    };

    explicit CCmd_Delete(CGuiClient* shared = nullptr);

    // False for a type it does not know (nothing runs).
    bool Run(int type, const std::wstring& name);

    const std::wstring& GetCompletionMsg() const { return m_Completion; }
    const std::wstring& GetCompletionDisplay() const { return m_CompletionDisplay; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    bool IsQueueable() override { return true; }

    // What a list pane asks of it.
    bool RunDelete(int deleteType, const std::wstring& name) override
    {
        return Run(deleteType, name);
    }
    std::wstring GetDeleteResult() const override { return m_CompletionDisplay; }
    std::wstring GetSwitchToUser() const override { return m_SwitchToUser; }
    // The user to switch to once a user's delete is done.
    void SetSwitchToUser(const std::wstring& user) { m_SwitchToUser = user; }

    bool m_CallerFlag = false; // set by other commands, not read here

private:
    std::wstring m_Completion;
    std::wstring m_CompletionDisplay;
    std::wstring m_SwitchToUser;
};
