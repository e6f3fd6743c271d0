// CCmd_ListOpStat: a file operation (CCmd_ListOp) and then the new state
// of the files it affected, on one connection, with a one-line summary
// in the status pane. Above kMaxInPlaceFiles affected files (kMaxInPlaceReopens
// for reopen) the state is not fetched: HitMaxFileSeeks tells the
// receiver to reload instead.
#pragma once

#include <string>
#include <vector>

#include "CQxCommand.h"
#include "CQxFileStats.h"

class CCmd_ListOpStat : public CQxCommand
{
public:
    explicit CCmd_ListOpStat(CGuiClient* shared = nullptr);

    // False at once for a revert the server is too old for; the files
    // stay the caller's.
    bool Run(std::vector<std::wstring> files, int operation, int change,
             const std::wstring& type = std::wstring());
    // The record's depot path to the refresh list, and to the second one
    // as well with second set.
    void AddFileToRefresh(const CQxFileStats& stats, bool second);
    void DeleteStats() { m_List.clear(); }
    // The operation code given to Run.
    int GetOperation() const { return m_Operation; }

    CQxFileStatsList& GetFileStatsList() { return m_List; }
    std::vector<std::wstring>& GetMustSyncList() { return m_MustSync; }
    std::vector<std::wstring>& GetRefreshList() { return m_Refresh; }
    std::vector<std::wstring>& GetRefreshList2() { return m_Refresh2; }
    bool GetOtherError() const { return m_OtherError; }
    bool GetCollectMustSync() const { return m_CollectMustSync; }
    void SetCollectMustSync(bool collect) { m_CollectMustSync = collect; }
    void SetWarnLocked(bool warn) { m_WarnLocked = warn; }
    void SetUnchangedCount(int count) { m_UnchangedCount = count; }
    const std::wstring& GetSummary() const { return m_Summary; }

    void BeforeRun(bool* done) override;

    // The summary of the operation's confirmation lines.
    static std::wstring Summary(int operation, const std::vector<std::wstring>& lines,
                                bool otherError, int unchangedCount);

    // For the caller and its reply handler only.
    int m_CallerNumberA = 0;
    int m_CallerNumberB = 0;
    // The chain's words, set by the starter and read by the reply: the
    // depot pane's opened-files filter to restore (0 none), an edit that
    // follows an add (collects the files it refused), a revert whose
    // files are then synced to head, and the unchanged files a further
    // step is still to revert. The files reverted before this step go
    // to SetUnchangedCount.
    int m_DepotFilterMode = 0;
    bool m_AddFollowUp = false;
    bool m_SyncAfterRevert = false;
    int m_StillToRevert = 0;
    // Revert lines that left their file opened (", not reverted").
    int GetNotAllRevertedCount() const { return m_NotAllReverted; }

private:
    void RefreshFromLines();

    std::vector<std::wstring> m_Files;
    int m_Operation = 0;
    int m_Change = 0;
    std::wstring m_Type;
    bool m_OtherError = false;
    bool m_CollectMustSync = false;
    bool m_WarnLocked = false;
    int m_UnchangedCount = 0;
    int m_NotAllReverted = 0;
    CQxFileStatsList m_List;
    std::vector<std::wstring> m_MustSync;
    std::vector<std::wstring> m_Refresh;
    std::vector<std::wstring> m_Refresh2;
    std::wstring m_Summary;
};
