// CCmd_ListOp: one file operation over a list of files. The lines that
// confirm it are kept in m_StrList (newest first); the others go to the
// status pane.
#pragma once

#include <string>
#include <vector>

#include "CQxCommand.h"

class CCmd_ListOp : public CQxCommand
{
public:
    // Operation codes.
    enum
    {
        kDelete = 1,
        kEdit = 2,
        kLock = 3,
        kUnlock = 4,
        kRevert = 5,
        kReopen = 6,
        kAdd = 8,
        kRevertVirtual = 9,
        kRevertUnchanged = 10,
    };

    explicit CCmd_ListOp(CGuiClient* shared = nullptr);

    // change: "-c" for delete, edit and reopen when above 0 (reopen: 0 the
    // default change, below 0 "-t" type when one is given). The files go
    // kFilesPerCall per call and are used up.
    bool Run(std::vector<std::wstring> files, int operation, int change,
             const std::wstring& type = std::wstring());
    // Whether a line confirms the operation.
    static bool Confirms(int operation, const std::wstring& line);
    static bool IsRevert(int operation);

    void SetCollectMustSync(bool collect) { m_CollectMustSync = collect; }
    void SetWarnLocked(bool warn) { m_WarnLocked = warn; }
    std::vector<std::wstring>& GetMustSyncList() { return m_MustSync; }
    bool GetOtherError() const { return m_OtherError; }

    // Workspace files change only below the client root.
    void BeforeRun(bool* done) override;
    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;

private:
    int m_Operation = 0;
    bool m_OtherError = false;
    bool m_CollectMustSync = false;
    bool m_WarnLocked = false;
    std::vector<std::wstring> m_MustSync;
};
