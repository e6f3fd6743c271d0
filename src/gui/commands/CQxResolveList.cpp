/*
 * Collects file records by one of two routes that BuildArgs picks by server level. Tagged fstat
 * records go straight into m_Array; text lines leave their local paths in m_StrList, which
 * AfterRun hands to an opened command whose records it then takes over.
 */
#include "CQxResolveList.h"

#include "CCmd_Opened.h"
#include "QxCommandSupport.h"
#include "QxServerLevels.h"

CQxResolveList::CQxResolveList(CGuiClient* shared, const wchar_t* name, uint32_t reply,
                               bool dropBranch)
    : CQxCommand(shared), m_DropBranch(dropBranch)
{
    m_Name = name;
    m_ReplyMsg = reply;
}

void CQxResolveList::BuildArgs(const wchar_t* fstatFlag, std::initializer_list<const wchar_t*> old)
{
    ClearArgs(0);
    if (QxServerLevel() < kLevelResolveByFstat)
    {
        for (const wchar_t* arg : old)
            AddArg(arg);
        // Untagged output arrives as text in OnOutputInfo, which the old route parses.
        SetUseTagged(false);
        return;
    }
    AddArg(L"fstat");
    AddArg(fstatFlag);
    AddArg(QxClientFiles());
}

void CQxResolveList::OnOutputInfo(char level, const std::wstring& match,
                                  const std::wstring& display)
{
    // The search starts at 2 so that a leading "//" of the local path is not taken for the depot
    // path. In "/ws/a.c - merging //depot/a.c" the depot path is at 18, the last dash before it at
    // 8, and the first 7 characters are the local path.
    size_t depot = match.size() > 2 ? match.find(L"//", 2) : std::wstring::npos;
    size_t dash = depot == std::wstring::npos ? depot : match.rfind(L'-', depot);
    if (dash == std::wstring::npos || dash == 0 || dash + 1 >= match.size() ||
        match[dash - 1] != L' ' || match[dash + 1] != L' ')
    {
        CQxCommand::OnOutputInfo(level, match, display);
        return;
    }
    if (m_DropBranch && match.compare(dash - 1, 9, L" - branch") == 0) return;
    m_StrList.insert(m_StrList.begin(), match.substr(0, dash - 1));
}

void CQxResolveList::OnOutputTagged(StrDict* record)
{
    if (QuitNow()) return;
    auto stats = std::make_unique<CQxFileStats>();
    if (stats->SetFromFstat(record)) m_Array.push_back(std::move(stats));
}

void CQxResolveList::AfterRun()
{
    if (m_StrList.empty()) return;
    CCmd_Opened opened(m_pClient);
    opened.Init(0, false);
    // The names go to the sub-command, as before its run used them up.
    bool started = opened.Run(false, false, -1, std::move(m_StrList));
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    m_StrList.clear();
    TakeSubResult(started, opened, L"Unable to Run Opened");
    if (!started) return;
    // Moving the pointers transfers ownership, so the records outlive the local opened command.
    for (auto& stats : opened.GetFileStatsList())
        m_Array.push_back(std::move(stats));
}
