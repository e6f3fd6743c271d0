// CCmd_Integrate: the server's integ, one source and target pair per
// server call (the target computed from the target spec and the
// source's place below the source root). Its result lines go to the
// status pane in batches at most every 250 ms and into GetLineList.
// Per-file errors do not end it. Run only inside CCmd_Integrate2.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "CQxCommand.h"

// The options of one integration, as the caller chose them.
struct CQxIntegOptions
{
    bool branchMode = false;
    bool reverse = false;
    bool noCopy = false;
    bool force = false;
    bool noIndirect = false;
    bool rename = false;
    bool preview = false;
    int change = 0;
    bool deletedFiles = false;
    int deletedMode = 0;
    bool baseless = false;
    bool indirect = false;
    bool propagateType = false;
    bool baseViaDelete = false;
    int branchWithSources = 0;
    bool haveBase = false;
    bool withS = false;
    bool unused = false;
    // The caller made the changelist for this rename: it may go when the
    // rename opens nothing.
    bool changeMadeForRename = false;
};

class CCmd_Integrate : public CQxCommand
{
public:
    static constexpr uint32_t kFlushMs = 250;

    explicit CCmd_Integrate(CGuiClient* shared = nullptr);
    ~CCmd_Integrate() override;

    // The lists are the command's.
    bool Run(std::vector<std::wstring> sources, std::vector<std::wstring> targets,
             const std::wstring& branchOrTarget, const std::wstring& revRange,
             const std::wstring& sourceRoot, const CQxIntegOptions& options);

    const std::list<std::wstring>& GetLineList() const { return m_Lines; }
    // The target of a source under the target spec.
    std::wstring TargetFor(const std::wstring& source) const;
    // After the run, on the same connection: a changelist made for a
    // rename that failed before opening anything is deleted. The rename's
    // other steps tell whether they opened files in it or failed.
    void FinishRename(bool openedElsewhere = false, bool failedElsewhere = false);
    bool RenameFailed() const;
    bool ChangeDeleted() const { return m_ChangeDeleted; }

    bool AddNextFileArgs() override;
    void CheckMoreFiles(bool* done) override;
    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputError(char level, const std::wstring& match, const std::wstring& display) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    void AfterRun() override;
    bool IsQueueable() override { return true; }

private:
    void Flush();

    CQxIntegOptions m_Options;
    bool m_IterateSources = false;
    bool m_BranchWithSources = false;
    bool m_SeveralFiles = false;
    bool m_DeleteChange = false;
    bool m_ChangeDeleted = false;
    std::wstring m_SourceRoot;
    std::wstring m_Spec;
    std::wstring m_RevRange;
    // The sources or the targets, one entry per call.
    std::vector<std::wstring> m_Iterated;
    bool m_Iterating = false;
    size_t m_Next = 0;
    bool m_Exhausted = false;
    std::list<std::wstring> m_Lines;
    uint64_t m_LastFlush = 0;
    std::vector<std::wstring> m_Batch;
    bool m_ErrorSeen = false;
};
