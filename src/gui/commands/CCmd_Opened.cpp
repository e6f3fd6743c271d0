/*
 * Runs the opened command and turns its reply lines into CQxFileStats records. Run puts the
 * options first and the files behind them; plain and tagged replies both end in Keep, which parses
 * the line and stores the record, and AfterRun reverses the list. Keep relies on the change number
 * that Run stored.
 */
#include "CCmd_Opened.h"

#include <algorithm>

#include "CQxSettings.h"
#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"

CCmd_Opened::CCmd_Opened(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Opened";
    m_ReplyMsg = WM_OPENED_DONE;
}

bool CCmd_Opened::Run(bool allClients, bool myClientOnly, int change,
                      std::vector<std::wstring> files)
{
    m_Change = change;
    ClearArgs(0);
    AddArg(L"opened");
    if (allClients)
    {
        AddArg(L"-a");
        if (myClientOnly && QxSettings().m_FilterPendChgsByMyClient.load() == 1)
            AddArg(QxClientFiles());
    }
    if (change >= 0 && QxServerLevel() >= kLevelOpenedByChange)
    {
        AddArg(L"-c");
        AddArg(change == 0 ? std::wstring(L"default") : std::to_wstring(change));
    }
    SetUseTagged(false);
    // Taken after the last option, because the file arguments start here and the options before
    // them stay the same.
    m_FileArgsStart = int(m_Args.size());
    if (!files.empty())
    {
        SetFileList(std::move(files));
        AddNextFileArgs();
    }
    return CQxCommand::Run();
}

void CCmd_Opened::OnOutputInfo(char level, const std::wstring& match, const std::wstring& display)
{
    Keep(match, level, display);
}

void CCmd_Opened::OnOutputTagged(StrDict* record)
{
    if (QuitNow()) return;
    // As the line the text output would have given.
    std::wstring change = TaggedText(record, "change");
    // Gives for example "//depot/a.c#3 - edit change 12 (text)", the form that SetFromOpened
    // parses; the opener is added below.
    std::wstring line = TaggedText(record, "depotFile") + L"#" + TaggedText(record, "rev") +
                        L" - " + TaggedText(record, "action") + L" " +
                        (change == L"default" ? L"default change" : L"change " + change) + L" (" +
                        TaggedText(record, "type") + L")";
    std::wstring user = TaggedText(record, "user"), client = TaggedText(record, "client");
    if (!user.empty() && !client.empty()) line += L" by " + user + L"@" + client;
    Keep(line, '0', line);
}

void CCmd_Opened::Keep(const std::wstring& line, char level, const std::wstring& display)
{
    auto stats = std::make_unique<CQxFileStats>();
    // A line that is not an opened file goes to the base handler as ordinary output, so messages
    // are not lost.
    if (!stats->SetFromOpened(line))
    {
        CQxCommand::OnOutputInfo(level, line, display);
        return;
    }
    // Old servers cannot filter by change themselves.
    if (QxServerLevel() < kLevelOpenedByChange && m_Change != -1 &&
        m_Change != stats->m_OpenChangeNum)
        return;
    m_List.push_back(std::move(stats));
}

void CCmd_Opened::AfterRun()
{
    // The newest line first.
    std::reverse(m_List.begin(), m_List.end());
}

bool CCmd_Opened::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    // The first letter is left out so that "File(s)" and "file(s)" both match.
    return Contains(match, L"ile(s) not opened");
}
