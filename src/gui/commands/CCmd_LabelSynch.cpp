/*
 * Sends one labelsync with its options ahead of the files and gathers the reply lines.
 */
#include "CCmd_LabelSynch.h"

#include "QxMessages.h"

CCmd_LabelSynch::CCmd_LabelSynch(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"LabelSynch";
    m_ReplyMsg = WM_LABELSYNC_DONE;
}

bool CCmd_LabelSynch::Run(const std::wstring& label, std::vector<std::wstring> files,
                          const void* preview, bool remove, bool add)
{
    ClearArgs(0);
    AddArg(L"labelsync");
    if (remove) AddArg(L"-d");
    if (add) AddArg(L"-a");
    // Only whether the pointer is null counts; what it points at is not read.
    m_Preview = preview != nullptr;
    if (m_Preview) AddArg(L"-n");
    AddArg(L"-l");
    AddArg(label);
    // The files start here, so options and label must already be in place.
    m_FileArgsStart = int(m_Args.size());
    if (!files.empty())
    {
        SetFileList(std::move(files));
        AddNextFileArgs();
    }
    return CQxCommand::Run();
}

void CCmd_LabelSynch::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    m_StrList.insert(m_StrList.begin(), match);
}
