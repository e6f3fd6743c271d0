/*
 * Requests changelists as text lines, parses them into m_Collected, and sorts and thins them out
 * only once the run is over. AfterRun then leaves the result in m_pBatch for a synchronous caller
 * or passes it on through PostBatch in pieces. Nothing may be posted earlier, because later file
 * arguments can still bring higher numbers or repeats.
 */
#include "CCmd_Changes.h"

#include <algorithm>

#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxServerLevels.h"

CCmd_Changes::CCmd_Changes(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Changes";
    m_ReplyMsg = WM_CHANGES_DONE;
}

bool CCmd_Changes::Run(int type, int description, std::vector<std::wstring> files, int maximum,
                       bool includeIntegrated, const std::wstring* user, const std::wstring* client)
{
    int level = QxServerLevel();
    ClearArgs(0);
    AddArg(L"changes");
    // Zero or a negative maximum sends no limit at all.
    if (maximum > 0)
    {
        AddArg(L"-m");
        AddArg(maximum);
    }
    if (includeIntegrated) AddArg(L"-i");
    if (user && !user->empty() && level >= kLevelChangesByUserOrClient)
    {
        m_User = *user;
        AddArg(L"-u");
        AddArg(m_User);
    }
    if (client && !client->empty() && level >= kLevelChangesByUserOrClient)
    {
        m_Client = *client;
        AddArg(L"-c");
        AddArg(m_Client);
    }
    if (description == kLongCut)
        AddArg(L"-L");
    else if (description == kLong)
        AddArg(L"-l");
    if (type == kPending)
    {
        AddArg(L"-s");
        AddArg(L"pending");
    }
    else if (type == kSubmitted)
    {
        AddArg(L"-s");
        AddArg(L"submitted");
        if (level >= kLevelChangesWithTimes) AddArg(L"-t");
    }
    SetUseTagged(false);
    m_FileArgsStart = int(m_Args.size());
    m_pBatch = std::make_unique<CQxChangeList>();
    if (!files.empty())
    {
        SetFileList(std::move(files));
        AddNextFileArgs();
    }
    return CQxCommand::Run();
}

void CCmd_Changes::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    auto change = std::make_unique<CQxChange>();
    // A line that does not parse is dropped along with its object.
    if (change->SetFromLine(match)) m_Collected.push_back(std::move(change));
}

void CCmd_Changes::PostBatch()
{
    auto batch = std::make_unique<CQxChangeBatch>();
    batch->changes = std::move(*m_pBatch);
    // A moved-from vector has no guaranteed content, so it is cleared before the next batch is
    // filled.
    m_pBatch->clear();
    // Taken before the payload is moved into Post. The move hands over the pointer and not the
    // object, so this address stays right for as long as the payload lives.
    uintptr_t list = reinterpret_cast<uintptr_t>(&batch->changes);
    if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current())
        bus->Post(m_ReplyWnd, m_ReplyMsg, list, kBatchLParam, std::move(batch));
}

void CCmd_Changes::AfterRun()
{
    // Sorting also makes equal numbers neighbours, which lets the loop below find repeats by
    // looking at the previous number only: 12, 15, 12 becomes 15, 12, 12 and the last is skipped.
    // Number 0 is never taken for a repeat.
    std::sort(m_Collected.begin(), m_Collected.end(),
              [](const auto& a, const auto& b) { return a->m_ChangeNumber > b->m_ChangeNumber; });
    // The same change comes once for every file argument it touched.
    bool posts = m_Async && !m_SharedClient && m_ReplyWnd;
    int32_t previous = 0;
    for (auto& change : m_Collected)
    {
        int32_t number = change->m_ChangeNumber;
        if (number != 0 && number == previous) continue;
        previous = number;
        m_pBatch->push_back(std::move(change));
        // With 120 distinct changes this posts 50 and 50, and the remaining 20 go after the loop.
        // Without posting, the list simply keeps growing.
        if (posts && m_pBatch->size() >= kBatchSize) PostBatch();
    }
    m_Collected.clear();
    if (posts && !m_pBatch->empty())
    {
        PostBatch();
        m_pBatch.reset();
    }
}
