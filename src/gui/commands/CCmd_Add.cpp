/*
 * Opens files for add and gathers the records of those that were opened. Run builds the arguments,
 * OnOutputInfo sorts the reply lines and keeps the successful ones in m_StrList, and AfterRun runs
 * a second command whose records KeepAddedFiles filters by those lines. AfterRun therefore relies
 * on m_StrList being filled first.
 */
#include "CCmd_Add.h"

#include <unordered_set>

#include "CCmd_Fstat.h"
#include "CCmd_Opened.h"
#include "QxAppServices.h"
#include "QxCommandSupport.h"
#include "QxLimits.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"

CCmd_Add::CCmd_Add(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Add";
    m_ReplyMsg = WM_ADD_DONE;
}

bool CCmd_Add::Run(int change, std::vector<std::wstring> files,
                   const std::vector<std::wstring>* further)
{
    m_Change = change;
    m_FileCount = files.size();
    if (further) m_Existing.insert(m_Existing.end(), further->begin(), further->end());
    ClearArgs(0);
    AddArg(L"add");
    if (QxServerLevel() >= kLevelForcedAdd) AddArg(L"-f");
    if (change != 0)
    {
        AddArg(L"-c");
        AddArg(change);
    }
    // Marks where the file names begin, so every option must be added before this point and the
    // files after it.
    m_FileArgsStart = int(m_Args.size());
    SetFileList(std::move(files));
    AddNextFileArgs();
    return CQxCommand::Run();
}

void CCmd_Add::OnOutputInfo(char level, const std::wstring& match, const std::wstring& display)
{
    // The longer phrase contains the shorter one, so it has to be ruled out: it does not report a
    // file that was just opened.
    if (Contains(match, L"opened for add") && !Contains(match, L"currently opened for add"))
    {
        m_StrList.insert(m_StrList.begin(), match);
        return;
    }
    if (m_CollectExisting)
    {
        size_t at = match.find(L" - can't add existing file");
        if (at != std::wstring::npos)
        {
            m_Existing.insert(m_Existing.begin(), match.substr(0, at));
            return;
        }
        at = match.find(L"can't add (already opened for edit)");
        if (at != std::wstring::npos)
        {
            std::wstring before = match.substr(0, at);
            if (!before.empty()) before.pop_back();
            CQxCommand::OnOutputInfo(level, before + L"already opened for edit", display);
            return;
        }
        if (Contains(match, L" - warning: add of existing file")) return;
    }
    CQxCommand::OnOutputInfo(level, match, display);
}

void CCmd_Add::AfterRun()
{
    // Returns before any second command, so m_List gains no records and m_HitMaxFileSeeks tells
    // why.
    if (m_StrList.size() > kMaxInPlaceFiles)
    {
        m_HitMaxFileSeeks = true;
        PostStatusMsg(L"CCmd_Add hit MAX_FILESEEKS - blowing off incremental update", kStatusQuiet);
        return;
    }
    if (QxServerLevel() < kLevelOpenedFstat)
    {
        CCmd_Opened opened(m_pClient);
        opened.Init(0, false);
        bool started = opened.Run(false, false, -1, {});
        TakeSubResult(started, opened, L"Unable to Run Opened");
        if (started) KeepAddedFiles(opened.GetFileStatsList());
        return;
    }
    CCmd_Fstat fstat(m_pClient);
    fstat.Init(0, false);
    fstat.m_IncludeAddedFiles = true;
    // Asks about the whole depot path; KeepAddedFiles then narrows the records to the files of
    // this run.
    std::vector<std::wstring> all = {L"//..."};
    if (!fstat.Run(false, std::move(all), true, 0, true, m_Change, 0)) return;
    m_FatalError = fstat.GetError();
    if (CQxFileStatsList* records = fstat.GetFileStatsList()) KeepAddedFiles(*records);
}

void CCmd_Add::KeepAddedFiles(CQxFileStatsList& records)
{
    std::unordered_set<std::wstring> added;
    for (const std::wstring& line : m_StrList)
    {
        // "//depot/a.c#1 - opened for add" yields "//depot/a.c". A line without "#" names no
        // revision and is skipped.
        size_t hash = line.find(L'#');
        if (hash != std::wstring::npos) added.insert(line.substr(0, hash));
    }
    // Matching records are moved out, so the source list should not be used afterwards. Inserting
    // at the front reverses their order.
    for (auto& stats : records)
        if (added.count(stats->m_DepotPath)) m_List.insert(m_List.begin(), std::move(stats));
}
