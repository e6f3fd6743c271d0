/*
 * Turns an operation code into a server command and sorts the reply. Run stores the code, and
 * OnOutputInfo passes it to Confirms for each line: confirmed lines collect in m_StrList, the
 * others are posted as warnings. HandleSpecificError rewords one known error and records any other
 * in m_OtherError. The setters must be called before Run to affect the lines.
 */
#include "CCmd_ListOp.h"

#include "CGuiClient.h"

#include "QxAppServices.h"
#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"

CCmd_ListOp::CCmd_ListOp(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"ListOp";
    m_ReplyMsg = WM_LISTOP_DONE;
}

bool CCmd_ListOp::IsRevert(int operation)
{
    return operation == kRevert || operation == kRevertVirtual || operation == kRevertUnchanged;
}

// Relies on the wording of the server's messages. A revert is confirmed by the lack of a refusal
// instead of by a phrase of its own, and an unknown code confirms nothing.
bool CCmd_ListOp::Confirms(int operation, const std::wstring& line)
{
    switch (operation)
    {
    case kDelete:
        return Contains(line, L"opened for delete");
    case kEdit:
        return Contains(line, L"opened for edit");
    case kLock:
        return Contains(line, L"- locking");
    case kUnlock:
        return Contains(line, L"- unlocking");
    case kReopen:
        return Contains(line, L" - reopened;");
    case kAdd:
        return Contains(line, L"opened for add");
    default:
        return IsRevert(operation) && !Contains(line, L"not opened on");
    }
}

bool CCmd_ListOp::Run(std::vector<std::wstring> files, int operation, int change,
                      const std::wstring& type)
{
    m_Operation = operation;
    ClearArgs(0);
    switch (operation)
    {
    case kDelete:
    case kEdit:
        AddArg(operation == kDelete ? L"delete" : L"edit");
        // With 0 or less no -c is sent, which leaves the files to the default changelist.
        if (change > 0)
        {
            AddArg(L"-c");
            AddArg(change);
        }
        break;
    case kLock:
        AddArg(L"lock");
        break;
    case kUnlock:
        AddArg(L"unlock");
        break;
    case kRevert:
        AddArg(L"revert");
        break;
    case kRevertVirtual:
        AddArg(L"revert");
        if (QxServerLevel() >= kLevelVirtualRevert) AddArg(L"-v");
        break;
    case kRevertUnchanged:
        AddArg(L"revert");
        // Without -a the server reverts edited files as well, so callers must rule out lower
        // levels first, as CCmd_ListOpStat::Run does.
        if (QxServerLevel() >= kLevelRevertUnchanged) AddArg(L"-a");
        break;
    case kReopen:
        AddArg(L"reopen");
        // A change wins over a type: with change 0 and a type given, only "-c default" is sent.
        if (change >= 0)
        {
            AddArg(L"-c");
            AddArg(change > 0 ? std::to_wstring(change) : std::wstring(L"default"));
        }
        else if (!type.empty())
        {
            AddArg(L"-t");
            AddArg(type);
        }
        break;
    case kAdd:
        AddArg(L"add");
        break;
    default:
        return false; // no such operation: nothing to run
    }
    m_FileArgsStart = int(m_Args.size());
    SetFileList(std::move(files));
    AddNextFileArgs();
    return CQxCommand::Run();
}

void CCmd_ListOp::BeforeRun(bool*)
{
    m_pClient->UseClientRootAsWorkspace();
}

void CCmd_ListOp::OnOutputInfo(char, const std::wstring& match, const std::wstring& display)
{
    if (QuitNow()) return;
    if (Confirms(m_Operation, match))
    {
        m_StrList.insert(m_StrList.begin(), match);
        if (IsRevert(m_Operation)) PostStatusMsg(display, kStatusInfo);
        return;
    }
    if (m_Operation == kEdit && m_CollectMustSync)
    {
        // From "//depot/a.c - must sync/resolve #5" the path //depot/a.c is kept; the line is
        // still posted as a warning below.
        size_t at = match.find(L" - must sync/resolve ");
        if (at != std::wstring::npos) m_MustSync.insert(m_MustSync.begin(), match.substr(0, at));
    }
    PostStatusMsg(display, kStatusWarning);
    if (m_WarnLocked && Contains(match, L" - locked by ")) QxShowMessageAndWait(display);
}

bool CCmd_ListOp::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    static const std::wstring kChmod = L"chmod: ";
    static const std::wstring kMissing = L": The system cannot find the file specified";
    size_t missing = match.find(kMissing);
    // The last test guards the length below. In "chmod: The system cannot find the file specified"
    // the phrase is found at 5, inside the prefix of 7 characters, and 5 - 7 would wrap around.
    if (match.compare(0, kChmod.size(), kChmod) == 0 && missing != std::wstring::npos &&
        missing >= kChmod.size())
    {
        std::wstring file = match.substr(kChmod.size(), missing - kChmod.size());
        PostStatusMsg(FormatStringResource(IDS_LISTOP_CHMOD_NO_FILE, {file}), kStatusWarning);
        return true;
    }
    // A missing file returned above, so a revert that meets only that is still summed up as one
    // without errors.
    m_OtherError = true;
    return false;
}
