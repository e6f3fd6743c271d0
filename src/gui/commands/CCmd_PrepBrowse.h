// CCmd_PrepBrowse: one revision of a depot file, or its annotated form,
// in a read-only file "ReadOnly-..." of the "TempFiles" folder, for a
// viewer, an editor or a diff. The reply handler takes the path
// (GetTempFilePath) and leaves the file on disk.
//
// Copies may be prepared on several threads at once: the name counter is
// atomic and every copy is created exclusively, the next number tried
// when a name is taken. The folder must be the user's own and closed to
// others; the copy's name (from the server's file name) is one component
// inside it.
#pragma once

#include <atomic>
#include <climits>
#include <memory>
#include <string>

#include "CQxCommand.h"
#include "FileSys.h"

class CCmd_PrepBrowse : public CQxCommand
{
public:
    // The revision marker of the head revision.
    static constexpr int kHeadRevision = INT_MIN;

    explicit CCmd_PrepBrowse(CGuiClient* shared = nullptr);
    ~CCmd_PrepBrowse() override;

    // "print" of the spec ("#rev" added for a revision of 0 or more);
    // raw keeps the bytes as the server sends them.
    bool Run(const std::wstring& spec, const std::wstring& fileType, int revision, bool raw);
    // whiteSpace 1 ignores changes of white space ("-db"), 2 all of it.
    bool RunAnnotate(bool header, const std::wstring& spec, const std::wstring& fileType, bool all,
                     bool changes, bool quiet, int revision, int whiteSpace, bool integrations);
    // Chooses the kind and a free name and creates the copy; false (with
    // m_ErrorText shown and m_FatalError) when the spec names no file or
    // no copy can be made.
    bool PrepareTempFile(const std::wstring& spec, const std::wstring& fileType, int revision,
                         bool raw);

    // The file kind of a copy of a file of that type.
    static FileSysType CopyKind(const std::wstring& fileType, bool raw);
    // The number of the last copy's name (0 to 99); set for a fresh start.
    static int NameCounter() { return s_NameCounter.load(); }
    static void SetNameCounter(int number) { s_NameCounter.store(number); }

    const std::wstring& GetTempFilePath() const { return m_TempFilePath; }
    bool FileNotFound() const { return m_NotFound; }
    int GetRevision() const { return m_Revision; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputText(const std::wstring& text, int length) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    bool IsQueueable() override { return false; }
    // The connection may write only the copy's folder while it runs.
    void BeforeRun(bool* done) override;
    void AfterRun() override;

    int m_ViewerCode = 10;    // for the reply handler
    int m_TextKind = 2;       // 1 a text file, 2 another: for the reply handler
    std::wstring m_ExtraText; // for the reply handler

private:
    // False, shown at level 3, with the text and the path.
    bool Fail(const std::wstring& text, const std::wstring& path);
    bool CopyWrittenHere() const;
    void RestoreWorkspaceRoot();

    static std::atomic<int> s_NameCounter;

    std::unique_ptr<FileSys> m_pCopyFile;
    long m_ByteCount = 0;
    int m_Revision = -1;
    std::wstring m_TempFilePath;
    bool m_Annotate = false;
    bool m_Header = false;
    bool m_NotFound = false;
    bool m_RootChanged = false;
    std::string m_SavedRoot;
};
