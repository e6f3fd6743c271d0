// CCmd_Integrate2: the depot pane's integration. On its own worker and
// connection it runs CCmd_Integrate, reads which sources went to which
// targets, and collects the records of the files it opened in the
// changelist for the receiver of WM_INTEGRATE2_DONE (a preview hands
// over the targets instead). Lines that need the user's attention
// gather in GetErrorText.
#pragma once

#include <string>
#include <vector>

#include "CCmd_Integrate.h"
#include "CQxCommand.h"
#include "CQxFileStats.h"

class CCmd_Integrate2 : public CQxCommand
{
public:
    explicit CCmd_Integrate2(CGuiClient* shared = nullptr);

    // The lists are the command's. False (nothing runs) without a branch
    // or target spec.
    bool Run(std::vector<std::wstring> sources, std::vector<std::wstring> targets,
             const std::wstring& branchOrTarget, const std::wstring& revRange,
             const std::wstring& sourceRoot, const CQxIntegOptions& options);

    // The receiver may move the records out.
    CQxFileStatsList& GetFileStatsList() { return m_Results; }
    const std::vector<std::wstring>& GetPreviewTargets() const { return m_PreviewTargets; }
    size_t GetAffectedCount() const { return m_Affected; }
    bool GetAllPlain() const { return m_AllPlain; }
    bool GetHadErrors() const { return m_HadErrors; }
    bool GetChangeDeleted() const { return m_ChangeDeleted; }
    intptr_t GetCallerTag() const { return m_CallerTag; }
    void SetCallerTag(intptr_t tag) { m_CallerTag = tag; }

    // One result line: false when it names no source and target pair.
    bool ParseLine(const std::wstring& line, std::wstring& source, std::wstring& target);

    void BeforeRun(bool* done) override;
    bool IsQueueable() override { return true; }

    // Caller data: the preview of a sync-first pass, whose reply syncs
    // the affected files before the integrate proper.
    bool m_SyncFirstPass = false;

private:
    void AddAttentionLine(const std::wstring& text);
    void CollectOpened(const std::vector<std::wstring>& targets);

    std::vector<std::wstring> m_Sources;
    std::vector<std::wstring> m_Targets;
    std::wstring m_Spec;
    std::wstring m_RevRange;
    std::wstring m_SourceRoot;
    CQxIntegOptions m_Options;
    CQxFileStatsList m_Results;
    std::vector<std::wstring> m_PreviewTargets;
    intptr_t m_CallerTag = 0;
    size_t m_Affected = 0;
    bool m_AllPlain = true;
    bool m_HadErrors = false;
    bool m_ChangeDeleted = false;
};
