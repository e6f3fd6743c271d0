// CCmd_Fstat: the server's fstat over a list of file specs, every tagged
// record made a CQxFileStats. Run asynchronously on a connection of its
// own with a reply target, it hands the records out while it runs: each
// batch of kBatchSize is posted as a CQxFstatBatch (the reply message,
// lParam kBatchLParam), the rest once the run has succeeded, then the
// reply with the command itself (lParam 0). Otherwise the records stay in
// GetFileStatsList for the caller. A batch owns its records: one whose
// target is gone is freed by the bus with them.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "CQxCommand.h"
#include "CQxFileStats.h"

class CCmd_Fstat;

struct CQxFstatBatch : guiplatform::MessagePayload
{
    CCmd_Fstat* command = nullptr; // for recognising the sender only
    CQxFileStatsList records;
};

class CCmd_Fstat : public CQxCommand
{
public:
    static constexpr size_t kBatchSize = 50;
    static constexpr intptr_t kBatchLParam = -1;

    explicit CCmd_Fstat(CGuiClient* shared = nullptr);

    // openedInChange -1 for any change (0 the default one); maximum 0 for
    // none, -1 for none with permission errors dropped. An opened-only
    // run on a server below level 19 is refused (false, nothing runs).
    bool Run(bool summary, std::vector<std::wstring> files, bool allFiles, int change,
             bool openedOnly = false, int openedInChange = -1, int maximum = 0);
    bool RunFile(bool summary, const std::wstring& spec, bool allFiles, int change);

    // The records not handed out yet; null after the last batch. The
    // caller may move them out.
    CQxFileStatsList* GetFileStatsList() { return m_pFileStatsList.get(); }
    const std::list<std::wstring>& GetNoMappingList() const { return m_NoMappingList; }

    void OnOutputTagged(StrDict* record) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    void AfterRun() override;
    bool IsQueueable() override { return true; }

    int32_t m_CallerNumberA = 0; // caller data
    int32_t m_CallerNumberB = 0;
    bool m_IncludeAddedFiles = false;

private:
    // Posts the current list as a batch and starts a new one.
    void PostBatch();
    bool PostsBatches() const;

    std::unique_ptr<CQxFileStatsList> m_pFileStatsList;
    std::list<std::wstring> m_NoMappingList;
    bool m_OpenedOnly = false;
};
