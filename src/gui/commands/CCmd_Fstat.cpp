/*
 * Turns fstat output into file records and either streams them to a window in batches or keeps
 * them for the caller. Run translates its parameters into options the server's level supports and
 * starts a fresh list. OnOutputTagged filters and appends records, posting a batch whenever the
 * list is full, and AfterRun posts what is left. PostsBatches decides between the two modes and is
 * asked at both places, so its answer must not change during a run.
 */
#include "CCmd_Fstat.h"

#include "CQxAppState.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxServerLevels.h"

namespace
{
bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace

CCmd_Fstat::CCmd_Fstat(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Fstat";
    m_ReplyMsg = WM_FSTAT_DONE;
}

bool CCmd_Fstat::Run(bool summary, std::vector<std::wstring> files, bool allFiles, int change,
                     bool openedOnly, int openedInChange, int maximum)
{
    int level = QxServerLevel();
    // Refused before any argument or list is touched, so the results of an earlier run stay.
    if (openedOnly && level < kLevelOpenedFstat) return false;
    ClearArgs(0);
    AddArg(L"fstat");
    if (level >= kLevelLocalDigests)
    {
        AddArg(L"-Ol");
        AddArg(L"-Oh");
        if (openedOnly)
        {
            AddArg(L"-Ro");
            m_OpenedOnly = true;
            // -1 adds no filter, 0 asks for "default" and 12 for "12".
            if (openedInChange != -1)
            {
                AddArg(L"-e");
                AddArg(openedInChange == 0 ? std::wstring(L"default")
                                           : std::to_wstring(openedInChange));
            }
        }
    }
    if (summary) AddArg(L"-s");
    if (change > 0)
    {
        AddArg(L"-c");
        AddArg(change);
    }
    if (!allFiles && level >= kLevelClientViewFiles) AddArg(L"-C");
    if (maximum && level >= kLevelFstatMaximum)
    {
        // -1 sends no limit and only sets the flag; 1 sends "-m 1" and sets it too; 50 just sends
        // "-m 50".
        if (maximum == -1)
            m_IgnorePermissionError = true;
        else
        {
            AddArg(L"-m");
            AddArg(maximum);
            if (maximum == 1) m_IgnorePermissionError = true;
        }
    }
    m_FileArgsStart = int(m_Args.size());
    m_pFileStatsList = std::make_unique<CQxFileStatsList>();
    SetFileList(std::move(files));
    AddNextFileArgs();
    return CQxCommand::Run();
}

bool CCmd_Fstat::RunFile(bool summary, const std::wstring& spec, bool allFiles, int change)
{
    return Run(summary, {spec}, allFiles, change, false, -1, 0);
}

bool CCmd_Fstat::PostsBatches() const
{
    // A synchronous run keeps every record for its caller.
    return m_Async && !m_SharedClient && m_ReplyWnd;
}

void CCmd_Fstat::PostBatch()
{
    auto batch = std::make_unique<CQxFstatBatch>();
    batch->command = this;
    batch->records = std::move(*m_pFileStatsList);
    // A moved-from list has no guaranteed content, so it is cleared before it is used again.
    m_pFileStatsList->clear();
    m_pFileStatsList->reserve(10);
    // The address is taken before the post, because the same call moves the batch away and the
    // order in which arguments are evaluated is not fixed. Without a bus, the batch and its
    // records are freed on return.
    uintptr_t self = reinterpret_cast<uintptr_t>(batch.get());
    if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current())
        bus->Post(m_ReplyWnd, m_ReplyMsg, self, kBatchLParam, std::move(batch));
}

void CCmd_Fstat::OnOutputTagged(StrDict* record)
{
    if (QuitNow()) return;
    auto stats = std::make_unique<CQxFileStats>();
    if (!stats->SetFromFstat(record)) return;
    // A file opened for add or branch that the depot does not hold yet.
    if (!m_IncludeAddedFiles && !stats->m_HeadRev &&
        (stats->m_MyOpenAction == CQxFileStats::kActionAdd ||
         stats->m_MyOpenAction == CQxFileStats::kActionBranch))
        return;
    if (!m_pFileStatsList) m_pFileStatsList = std::make_unique<CQxFileStatsList>();
    m_pFileStatsList->push_back(std::move(stats));
    // With 120 accepted records, two batches of 50 go out from here and AfterRun posts the last
    // 20. Records dropped above do not count.
    if (PostsBatches() && m_pFileStatsList->size() >= kBatchSize) PostBatch();
}

void CCmd_Fstat::AfterRun()
{
    if (PostsBatches() && m_pFileStatsList && !m_pFileStatsList->empty())
    {
        PostBatch();
        m_pFileStatsList.reset();
    }
}

bool CCmd_Fstat::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    if (Contains(match, L" - file(s) not in client view") ||
        Contains(match, L" - protected namespace - access denied"))
        return true;
    if (m_OpenedOnly && Contains(match, L" - file(s) not opened on this client")) return true;
    CQxAppState* app = GetAppState();
    // The message is kept only while the setting is above 1; otherwise it falls through to the
    // checks below.
    if (app && app->m_Settings.m_ShowEntireDepot.load(std::memory_order_relaxed) > 1 &&
        Contains(match, L" - no mappings in client view"))
    {
        m_NoMappingList.push_front(match);
        return true;
    }
    if (Contains(match, L"no such file"))
    {
        PostStatusMsg(LoadStringResource(IDS_FSTAT_NO_SUCH_FILE), kStatusQuiet);
        return true;
    }
    if (Contains(match, L" database access failed."))
    {
        // Marked fatal and still returned as not handled, unlike the expected messages above.
        m_FatalError = true;
        return false;
    }
    return Contains(match, L"up-to-date.");
}
