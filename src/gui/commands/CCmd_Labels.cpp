/*
 * Gathers labels from text lines or tagged records in m_Collected, which AfterRun sorts and moves
 * into m_List without repeats.
 */
#include "CCmd_Labels.h"

#include <algorithm>

#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxServerLevels.h"

CCmd_Labels::CCmd_Labels(CGuiClient* shared) : CQxListCommand(shared, L"Labels", WM_LABELS_DONE) {}

bool CCmd_Labels::Run(std::vector<std::wstring> files)
{
    ClearArgs(0);
    AddArg(L"labels");
    int level = QxServerLevel();
    SetUseTagged(level >= kLevelTaggedLists);
    m_FileArgsStart = int(m_Args.size());
    // On an older server the files are ignored and the labels are listed without that restriction.
    if (!files.empty() && level >= kLevelLabelsOfFiles)
    {
        SetFileList(std::move(files));
        AddNextFileArgs();
    }
    return CQxCommand::Run();
}

void CCmd_Labels::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    auto label = std::make_unique<CQxLabel>();
    if (label->SetFromLine(match)) m_Collected.push_back(std::move(label));
}

void CCmd_Labels::OnOutputTagged(StrDict* record)
{
    if (QuitNow()) return;
    auto label = std::make_unique<CQxLabel>();
    if (label->SetFromTagged(record)) m_Collected.push_back(std::move(label));
}

void CCmd_Labels::AfterRun()
{
    std::sort(m_Collected.begin(), m_Collected.end(),
              [](const auto& a, const auto& b) { return a->m_Name < b->m_Name; });
    // Sorting put equal names side by side, so comparing with the last one kept is enough: a, b,
    // b, c gives a, b, c. Case counts, so Main and main both stay.
    for (auto& label : m_Collected)
        if (m_List.empty() || m_List.back()->m_Name != label->m_Name)
            m_List.push_back(std::move(label));
    m_Collected.clear();
}
