/*
 * Builds a "revert" command, feeds it files in batches and collects the server's lines in
 * m_Reverted. m_Unreported links the steps: AddNextFileArgs sets it to the size of a batch, the
 * output and error handlers count it down, and the next AddNextFileArgs checks what is left.
 */
#include "CCmd_Revert.h"

#include "CGuiClient.h"

#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"

CCmd_Revert::CCmd_Revert(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Revert";
    m_ReplyMsg = WM_REVERT_DONE;
}

bool CCmd_Revert::Run(std::vector<std::wstring> files, const std::wstring& change, bool unchanged,
                      bool preview, bool virtualOnly, bool stop)
{
    int level = QxServerLevel();
    // Refused before any member changes, so the results of an earlier run stay readable.
    if ((unchanged && level < kLevelRevertUnchanged) ||
        (virtualOnly && level < kLevelVirtualRevert))
        return false;
    m_Reverted.clear();
    m_Unchanged = unchanged;
    m_Preview = preview;
    m_Stop = stop;
    ClearArgs(0);
    AddArg(L"revert");
    if (unchanged) AddArg(preview ? L"-an" : L"-a");
    if (!change.empty())
    {
        AddArg(L"-c");
        AddArg(change);
    }
    if (virtualOnly) AddArg(L"-v");
    m_FileArgsStart = int(m_Args.size());
    // Without files no batch is set up, and the command goes out with its options alone, as
    // RunFile needs for a whole changelist.
    if (!files.empty())
    {
        SetFileList(std::move(files));
        AddNextFileArgs();
    }
    return CQxCommand::Run();
}

bool CCmd_Revert::RunFile(const std::wstring& text, bool changeFlag, bool unchanged, bool preview,
                          bool virtualOnly)
{
    if (changeFlag)
    {
        return Run({}, text, unchanged, preview, virtualOnly, false);
    }
    return Run({text}, std::wstring(), unchanged, preview, virtualOnly, false);
}

bool CCmd_Revert::AddNextFileArgs()
{
    if (m_Stop && m_Unreported > 0) return true; // a file of the last batch failed
    CQxCommand::AddNextFileArgs();
    // With three files sent and two reported, 1 is left, and the next call ends the run if m_Stop
    // is set.
    m_Unreported = int(m_Args.size()) - m_FileArgsStart;
    return false;
}

void CCmd_Revert::BeforeRun(bool*)
{
    m_pClient->UseClientRootAsWorkspace();
}

void CCmd_Revert::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    // Not counted down: the file was not reverted, so it can stop a run that has m_Stop set.
    if (Contains(match, L" - has pending integrations, not reverted")) return;
    m_Reverted.push_back(match);
    --m_Unreported;
}

bool CCmd_Revert::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    if (Contains(match, L"\nInvalid option: "))
    {
        m_FatalError = true;
        return true;
    }
    if (Contains(match, L" - file(s) not opened for edit"))
    {
        // The server did answer for this file, so it counts as reported. The error is swallowed
        // only in a preview of unchanged files.
        --m_Unreported;
        ++m_NotOpened;
        return m_Unchanged && m_Preview;
    }
    return false;
}
