/*
 * Builds a server dirs call from folder specs and gathers the folder names, from tagged and
 * untagged output alike, into one list. Run lays down the options and the first batch of folders;
 * the output callbacks then fill the list until a quit is asked for.
 */
#include "CCmd_Dirs.h"

#include "CQxAppState.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"

CCmd_Dirs::CCmd_Dirs(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Dirs";
    m_ReplyMsg = WM_DIRS_DONE;
}

bool CCmd_Dirs::Run(std::vector<std::wstring> folders, bool entireDepot)
{
    ClearArgs(0);
    AddArg(L"dirs");
    if (!entireDepot) AddArg(L"-C");
    CQxAppState* app = GetAppState();
    if (app && app->m_Settings.m_ShowDeleted.load(std::memory_order_relaxed) &&
        QxServerLevel() >= kLevelDeletedFolders)
        AddArg(L"-D");
    // Taken after the last option, so that a later batch replaces only the folders and keeps the
    // options before them.
    m_FileArgsStart = int(m_Args.size());
    SetFileList(std::move(folders));
    AddNextFileArgs();
    return CQxCommand::Run();
}

void CCmd_Dirs::AddFolder(const std::wstring& folder)
{
    // Adding in front reverses the server's order: a, b, c ends as c, b, a.
    m_StrList.insert(m_StrList.begin(), folder);
}

void CCmd_Dirs::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    if (QuitNow()) return;
    AddFolder(match);
}

void CCmd_Dirs::OnOutputTagged(StrDict* record)
{
    if (QuitNow()) return;
    AddFolder(TaggedText(record, "dir"));
}

bool CCmd_Dirs::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    if (Contains(match, L"no such file") || Contains(match, L" - file(s) not in client view") ||
        Contains(match, L" - no mappings in client view."))
    {
        // A setting above 1 keeps the message for the caller to read; otherwise the user gets only
        // a quiet status line. Both ways it counts as handled.
        CQxAppState* app = GetAppState();
        if (app && app->m_Settings.m_ShowEntireDepot.load(std::memory_order_relaxed) > 1)
            m_ErrorList.push_front(match);
        else
            PostStatusMsg(LoadStringResource(IDS_DEPOTTREE_NO_SUCH_FILE), kStatusQuiet);
        return true;
    }
    return Contains(match, L"up-to-date.");
}
