// CCmd_Diff: workspace files against their depot revisions in the user's
// diff program. The server's diff hands back each pair through OnDiff;
// a temporary file of the library is taken over (shown under the other
// file's extension) and removed once the program has ended, by the
// command when it waits ("DontThreadDiffs") or by RunApp's watcher.
// With no diff program installed the pair is shown as text instead
// (CCmd_DiffText), made here on the worker.
#pragma once

#include <string>
#include <vector>

#include "CQxCommand.h"
#include "FileSys.h"

// The character-set mode of a pair for the diff program: the number of
// Unicode files, 16 when one is UTF-16. A pair of one Unicode and one
// other text file asks the user first; false when the answer is No.
bool DiffCharsetMode(FileSysType first, FileSysType second, int& mode);

class CCmd_Diff : public CQxCommand
{
public:
    explicit CCmd_Diff(CGuiClient* shared = nullptr);

    // The files go kFilesPerCall per server call and are used up.
    bool Run(std::vector<std::wstring> files, const std::wstring& flags = {},
             wchar_t statusLetter = 0, bool hideWindow = false);

    std::wstring GetFirstFileArg() const;
    size_t GetInfoCount() const { return m_StrList.size(); }
    int GetDiffCount() const { return m_DiffCount; }
    int GetErrorCount() const { return m_ErrorCount; }
    const std::wstring& GetLastError() const { return m_LastError; }
    wchar_t GetStatusLetter() const { return m_StatusLetter; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    void OnDiff(FileSys* f1, FileSys* f2, int doPage, const char* flags, Error* e) override;
    void BeforeRun(bool* done) override;
    bool IsQueueable() override { return true; }

private:
    int m_DiffCount = 0;
    int m_ErrorCount = 0;
    std::wstring m_LastError;
    wchar_t m_StatusLetter = 0;
    bool m_HideWindow = false;
    bool m_NoProgramNoted = false; // said once per run why the diff is text
};
