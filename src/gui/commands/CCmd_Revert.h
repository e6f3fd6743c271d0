// CCmd_Revert: reverts opened files (also only the unchanged ones, or as
// a preview). The changelist of "-c" is a fixed argument that every
// batch of files repeats.
#pragma once

#include <string>
#include <vector>

#include "CQxCommand.h"

class CCmd_Revert : public CQxCommand
{
public:
    explicit CCmd_Revert(CGuiClient* shared = nullptr);

    // change: the changelist number or "default" for "-c", empty for
    // none. False at once when the server is too old for "-a" (level 14)
    // or "-v" (level 20). With stop set, a batch that left files
    // unreported ends the run.
    bool Run(std::vector<std::wstring> files, const std::wstring& change, bool unchanged,
             bool preview, bool virtualOnly, bool stop);
    // One file, or with changeFlag the whole changelist named by text.
    bool RunFile(const std::wstring& text, bool changeFlag, bool unchanged, bool preview,
                 bool virtualOnly);

    std::vector<std::wstring>& GetRevertedList() { return m_Reverted; }
    int GetNotOpenedCount() const { return m_NotOpened; }
    bool IsUnchanged() const { return m_Unchanged; }
    bool IsPreview() const { return m_Preview; }

    // Workspace files change only below the client root.
    void BeforeRun(bool* done) override;
    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    bool AddNextFileArgs() override;
    bool IsQueueable() override { return true; }

private:
    bool m_Unchanged = false;
    bool m_Preview = false;
    bool m_Stop = false;
    int m_Unreported = 0;
    int m_NotOpened = 0;
    std::vector<std::wstring> m_Reverted;
};
