/*
 * Asks the server how files map and collects the answers in parallel depot, client and local
 * lists. Run wraps one spec into a list and hands it to RunList, which sends the files in batches.
 * Replies arrive either as text lines, split by AddWhereLine, or as tagged records, and both paths
 * append to the same lists.
 */
#include "CCmd_Where.h"

#include "QxMessages.h"
#include "QxRecordText.h"
#include "StrDict.h"

namespace
{
const wchar_t kUnknown[] = L"{Unknown}";
} // namespace

CCmd_Where::CCmd_Where(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Where";
    m_ReplyMsg = WM_WHERE_DONE;
}

bool CCmd_Where::Run(const std::wstring& spec)
{
    return RunList({spec});
}

bool CCmd_Where::RunList(std::vector<std::wstring> files)
{
    ClearArgs(0);
    AddArg(L"where");
    // Taken right after the command word is added, so this index is where the file arguments
    // begin.
    m_FileArgsStart = int(m_Args.size());
    SetFileList(std::move(files));
    AddNextFileArgs();
    return CQxCommand::Run();
}

std::wstring CCmd_Where::GetDepotPath() const
{
    return m_DepotPaths.empty() ? std::wstring() : m_DepotPaths.back();
}

std::wstring CCmd_Where::GetLocalPath() const
{
    return m_LocalPaths.empty() ? std::wstring() : m_LocalPaths.back();
}

void CCmd_Where::AddWhereLine(const std::wstring& line)
{
    size_t client = line.find(L" //");
    if (client == std::wstring::npos)
    {
        m_DepotPaths.push_back(kUnknown);
        return;
    }
    m_DepotPaths.push_back(line.substr(0, client));
    // For "//depot/a.c //ws/a.c /home/a.c" the first cut is at 11, leaving "//ws/a.c /home/a.c";
    // the blank at 8 is followed by a single slash, so the client path is "//ws/a.c" and the local
    // one "/home/a.c". Searching from 2 steps over the leading slashes.
    std::wstring rest = line.substr(client + 1);
    // The local path is absolute: a blank, then a single '/'.
    for (size_t at = rest.find(L" /", 2); at != std::wstring::npos; at = rest.find(L" /", at + 1))
        if (at + 2 >= rest.size() || rest[at + 2] != L'/')
        {
            m_ClientPaths.push_back(rest.substr(0, at));
            m_LocalPaths.push_back(rest.substr(at + 1));
            return;
        }
    m_ClientPaths.push_back(kUnknown);
    m_LocalPaths.push_back(kUnknown);
}

void CCmd_Where::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    AddWhereLine(match);
}

void CCmd_Where::OnOutputTagged(StrDict* record)
{
    std::wstring depot = TaggedText(record, "depotFile");
    if (depot.empty())
    {
        m_DepotPaths.push_back(kUnknown);
        return;
    }
    // The mere presence of the field marks an exclusion; its value is not read.
    bool excluded = record->Find("unmap") != nullptr;
    m_DepotPaths.push_back(excluded ? L"-" + depot : depot);
    std::wstring client = TaggedText(record, "clientFile");
    std::wstring local = TaggedText(record, "path");
    m_ClientPaths.push_back(client.empty() ? std::wstring(kUnknown) : client);
    m_LocalPaths.push_back(local.empty() ? std::wstring(kUnknown) : local);
}

bool CCmd_Where::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    // Claimed as handled without adding an entry, so an unmapped file leaves no trace in the
    // lists.
    return match.find(L" - file(s) not in client view") != std::wstring::npos;
}
