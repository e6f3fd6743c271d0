/*
 * Runs a CCmd_ListOp and turns the lines that confirm it into file records and a summary. Run
 * checks the server level and stores its arguments; BeforeRun then works through sub-commands on
 * the same client, with TakeSubResult taking over how each one ended. Deletes and edits get their
 * records from CCmd_Ostat, the other operations from RefreshFromLines, which has only the text of
 * the lines to go by. Above a size limit no records are made, but the summary is still posted.
 */
#include "CCmd_ListOpStat.h"

#include <cwctype>

#include "CCmd_ListOp.h"
#include "CCmd_Ostat.h"
#include "QxAppServices.h"
#include "QxCommandSupport.h"
#include "QxLimits.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"

namespace
{
std::wstring Count(size_t n)
{
    return std::to_wstring(n);
}
} // namespace

CCmd_ListOpStat::CCmd_ListOpStat(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"ListOpStat";
    m_ReplyMsg = WM_LISTOPSTAT_DONE;
}

bool CCmd_ListOpStat::Run(std::vector<std::wstring> files, int operation, int change,
                          const std::wstring& type)
{
    int level = QxServerLevel();
    // Refused here because CCmd_ListOp would drop the missing option and send a plain revert.
    if (operation == CCmd_ListOp::kRevertVirtual && level < kLevelVirtualRevert) return false;
    if (operation == CCmd_ListOp::kRevertUnchanged && level < kLevelRevertUnchanged) return false;
    m_Files = std::move(files);
    m_Operation = operation;
    m_Change = change;
    m_Type = type;
    ClearArgs(0);
    return CQxCommand::Run();
}

void CCmd_ListOpStat::AddFileToRefresh(const CQxFileStats& stats, bool second)
{
    m_Refresh.insert(m_Refresh.begin(), stats.m_DepotPath);
    if (second) m_Refresh2.insert(m_Refresh2.begin(), stats.m_DepotPath);
}

void CCmd_ListOpStat::BeforeRun(bool* done)
{
    *done = true; // the sub-commands do all the talking
    CCmd_ListOp op(m_pClient);
    op.Init(0, false);
    // Either flag needs the must-sync list, and CCmd_ListOp fills it only when told to before its
    // Run.
    op.SetCollectMustSync(m_CollectMustSync || m_AddFollowUp);
    op.SetWarnLocked(m_WarnLocked);
    // The file list is used up here, so another pass needs a new call of Run.
    bool started = op.Run(std::move(m_Files), m_Operation, m_Change, m_Type);
    TakeSubResult(started, op, L"Unable to Run ListOp");
    if (!started) return;
    std::vector<std::wstring>& lines = op.GetStrList();
    if (CCmd_ListOp::IsRevert(m_Operation))
        for (const std::wstring& line : lines)
            if (Contains(line, L", not reverted")) ++m_NotAllReverted;
    // An edit after an add that refused nothing needs no question.
    if (m_AddFollowUp) m_MustSync = op.GetMustSyncList();
    if (m_MustSync.empty()) m_AddFollowUp = false;
    if (m_CollectMustSync)
    {
        if (op.GetMustSyncList().empty())
            m_CollectMustSync = false;
        else
        {
            // The list comes newest first, so inserting each entry at the front brings back the
            // order of the server.
            for (auto& file : op.GetMustSyncList())
                m_MustSync.insert(m_MustSync.begin(), file);
            // "//depot/a.c#3 - opened for edit" gives //depot/a.c; a line without '#' is taken
            // whole.
            for (const std::wstring& line : lines)
                m_Refresh.insert(m_Refresh.begin(), line.substr(0, line.find(L'#')));
        }
    }
    // Tested only now, so that the must-sync and refresh lists are filled even after a fatal
    // error.
    if (m_FatalError) return;

    size_t n = lines.size();
    // A count equal to the limit is still handled in place. Reopens have a limit of their own, so
    // the next test must leave them out.
    if (m_Operation == CCmd_ListOp::kReopen && n > kMaxInPlaceReopens)
    {
        m_HitMaxFileSeeks = true;
        PostStatusMsg(
            L"CCmd_ListOpStat/QXREOPEN hit MAX_FILESEEKS - blowing off incremental update",
            kStatusQuiet);
    }
    else if (m_Operation != CCmd_ListOp::kReopen && n > kMaxInPlaceFiles)
    {
        m_HitMaxFileSeeks = true;
        PostStatusMsg(L"CCmd_ListOpStat hit MAX_FILESEEKS - blowing off incremental update",
                      kStatusQuiet);
    }
    else if (n > 0)
    {
        // Copied, not moved, because the summary below still counts the lines.
        m_StrList.insert(m_StrList.begin(), lines.begin(), lines.end());
        if (m_Operation == CCmd_ListOp::kDelete || m_Operation == CCmd_ListOp::kEdit)
        {
            CCmd_Ostat ostat(m_pClient);
            ostat.Init(0, false);
            // Ostat is given the changelist but not the files, so m_List and m_StrList need not
            // match entry for entry. If it fails, no summary is posted.
            if (!TakeSubResult(ostat.Run(false, m_Change), ostat, L"Unable to Run Ostat")) return;
            for (auto& stats : ostat.GetFileStatsArray())
                m_List.insert(m_List.begin(), std::move(stats));
        }
        else
            RefreshFromLines();
    }

    // Only the revert summaries read the error flag, so only reverts take it over.
    if (CCmd_ListOp::IsRevert(m_Operation)) m_OtherError = op.GetOtherError();
    m_Summary = Summary(m_Operation, lines, m_OtherError, m_UnchangedCount);
    if (!m_Summary.empty()) PostStatusMsg(m_Summary, kStatusCompleted);
}

std::wstring CCmd_ListOpStat::Summary(int operation, const std::vector<std::wstring>& lines,
                                      bool otherError, int unchangedCount)
{
    size_t count = lines.size();
    switch (operation)
    {
    case CCmd_ListOp::kDelete:
    case CCmd_ListOp::kEdit:
    {
        // The "opened for edit" that Confirms looks for also lies within "currently opened for
        // edit" and "reopened for edit", so such lines arrive here and must be told apart. Five
        // lines with one of each give 3 newly opened, 1 moved and 1 already open.
        size_t moved = 0, already = 0;
        for (const std::wstring& line : lines)
            if (Contains(line, L" - currently opened "))
                ++already;
            else if (Contains(line, L" - reopened "))
                ++moved;
        std::wstring text = FormatStringResource(
            operation == CCmd_ListOp::kDelete ? IDS_LISTOP_DELETED : IDS_LISTOP_EDITED,
            {Count(count - moved - already)});
        // Each further message takes the text so far as its first argument, so the parts that
        // apply wrap around one another.
        if (moved) text = FormatStringResource(IDS_LISTOP_MOVED, {text, Count(moved)});
        if (already) text = FormatStringResource(IDS_LISTOP_ALREADY_OPENED, {text, Count(already)});
        return text;
    }
    case CCmd_ListOp::kLock:
        return FormatStringResource(IDS_LISTOP_LOCKED, {Count(count)});
    case CCmd_ListOp::kUnlock:
        return FormatStringResource(IDS_LISTOP_UNLOCKED, {Count(count)});
    case CCmd_ListOp::kRevert:
    case CCmd_ListOp::kRevertVirtual:
        return FormatStringResource(
            otherError ? IDS_LISTOP_REVERTED_WITH_ERRORS : IDS_LISTOP_REVERTED, {Count(count)});
    case CCmd_ListOp::kRevertUnchanged:
        // Errors come first, so the count of unchanged files is left out when there were any.
        if (otherError)
            return FormatStringResource(IDS_LISTOP_REVERTED_WITH_ERRORS, {Count(count)});
        // With 3 lines and an unchanged count of 2 the message gets 5, 2 and 3: the total, the
        // unchanged and the rest.
        if (unchangedCount)
            return FormatStringResource(IDS_LISTOP_REVERTED_UNCHANGED,
                                        {Count(count + size_t(unchangedCount)),
                                         Count(size_t(unchangedCount)), Count(count)});
        return FormatStringResource(IDS_LISTOP_REVERTED, {Count(count)});
    case CCmd_ListOp::kReopen:
        return FormatStringResource(IDS_LISTOP_REOPENED, {Count(count)});
    case CCmd_ListOp::kAdd:
        return FormatStringResource(IDS_LISTOP_ADDED, {Count(count)});
    default:
        return std::wstring();
    }
}

// Needs m_StrList filled beforehand, as BeforeRun does just before the call.
void CCmd_ListOpStat::RefreshFromLines()
{
    for (const std::wstring& line : m_StrList)
    {
        std::wstring path;
        int rev = 0;
        bool fits = false;
        if (m_Operation == CCmd_ListOp::kLock || m_Operation == CCmd_ListOp::kUnlock)
        {
            // Lock and unlock lines are cut at their phrase and need no revision, so rev stays 0.
            size_t end =
                line.find(m_Operation == CCmd_ListOp::kLock ? L" - locking" : L" - unlocking");
            fits = end != std::wstring::npos;
            if (fits) path = line.substr(0, end);
        }
        else
        {
            size_t hash = line.find(L'#');
            // Searching from the '#' on skips a dash in the file name: "//depot/a - b.c#3 - opened
            // for add" gives //depot/a - b.c and revision 3.
            size_t dash = hash == std::wstring::npos ? hash : line.find(L" - ", hash);
            fits = dash != std::wstring::npos;
            if (fits)
            {
                path = line.substr(0, hash);
                rev = int(std::wcstol(line.c_str() + hash + 1, nullptr, 10));
            }
        }
        // An unreadable line costs only its own record; the summary still counts it.
        if (!fits)
        {
            PostStatusMsg(L"Invalid listRow: " + line, kStatusWarning);
            continue;
        }
        auto stats = std::make_unique<CQxFileStats>();
        stats->SetDepotPath(path);
        // A revert or reopen record gets nothing beyond its depot path, since its line is not read
        // for the new state.
        switch (m_Operation)
        {
        case CCmd_ListOp::kDelete:
        case CCmd_ListOp::kEdit:
        case CCmd_ListOp::kAdd:
            stats->SetOpenAction(m_Operation == CCmd_ListOp::kDelete ? CQxFileStats::kActionDelete
                                 : m_Operation == CCmd_ListOp::kEdit ? CQxFileStats::kActionEdit
                                                                     : CQxFileStats::kActionAdd,
                                 false);
            stats->SetHaveRev(rev);
            stats->m_OpenChangeNum = m_Change;
            break;
        case CCmd_ListOp::kLock:
            stats->SetLocked(true, false);
            break;
        case CCmd_ListOp::kUnlock:
            stats->SetLocked(false, false);
            break;
        default:
            break;
        }
        // Inserting at the front turns the newest-first lines back into the order in which they
        // arrived.
        m_List.insert(m_List.begin(), std::move(stats));
    }
}
