// CCmd_Get: the server's sync over a list of files (or the whole
// workspace), with preview and force. Every line the server reports is
// sorted: files brought into the workspace into m_UpdatedFiles, files
// removed into m_DeletedFiles (newest first, the match texts), anything
// else into m_Warnings (display texts), which the receiver shows with
// ReportWarnings. File-level errors never make it fail.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "CQxCommand.h"

class CCmd_Get : public CQxCommand
{
public:
    explicit CCmd_Get(CGuiClient* shared = nullptr);

    // "sync", "-n" with a preview marker, "-f" when forced; the files go
    // kFilesPerCall per server call and are used up.
    bool Run(std::vector<std::wstring> files, const void* preview, bool force);
    // The warnings into the status pane; answers their number.
    int ReportWarnings();

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputError(char level, const std::wstring& match, const std::wstring& display) override;
    bool IsQueueable() override { return false; }
    void BeforeRun(bool* done) override;

    std::vector<intptr_t> m_ItemRefs; // caller data: the items of the files synced
    std::list<std::wstring> m_UpdatedFiles;
    std::list<std::wstring> m_DeletedFiles;
    std::list<std::wstring> m_CallerFiles; // caller data
    int m_AddedCount = 0;
    int m_LineCount = 0;
    std::vector<std::wstring> m_Warnings;
    const void* m_pPreview = nullptr;
    bool m_IgnoreNoSuchFile = false;
    // The sync before an edit from the depot pane; only the reply
    // handler reads it.
    bool m_PrepareForEdit = false;
    // The sync of an integrate's sync-first pass: its reply runs the
    // integrate.
    bool m_IntegrateFollowUp = false;
    // A history window to tell when the sync is done (WM_HISTORY_RELOAD
    // with the count); 0: none.
    guiplatform::TargetId m_NotifyTarget = 0;
    int32_t m_NotifyCount = 0;
    // Caller data for the reply handlers; the command does not read them.
    bool m_CallerFlagA = false;
    bool m_CallerFlagB = false;
    int32_t m_CallerNumberA = 0;
    int32_t m_CallerNumberB = 0;

private:
    void Warn(const std::wstring& display);
};
