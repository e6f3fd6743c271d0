/*
 * Builds a resolve command from a mode and flags, then sorts the server's output lines as they
 * arrive. OnOutputInfo tests the match text but shows the display text, and puts result lines in
 * m_StrList. A preview also records the lines that announce a merge, which a real run only shows.
 */
#include "CCmd_AutoResolve.h"

#include <cwctype>

#include "CGuiClient.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"

bool HasIntegrationAction(const std::wstring& line)
{
    static const wchar_t* const kActions[] = {
        L"merge from", L"merge into", L"branch from", L"branch into", L"copy from", L"copy into",
        L"ignored",    L"ignored by", L"delete from", L"delete into", L"edit from", L"add from"};
    for (const wchar_t* action : kActions)
        if (Contains(line, action)) return true;
    return false;
}

CCmd_AutoResolve::CCmd_AutoResolve(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"AutoResolve";
    m_ReplyMsg = WM_AUTORESOLVE_DONE;
}

bool CCmd_AutoResolve::Run(std::vector<std::wstring> files, int mode, bool preview, bool force,
                           bool text, int whiteSpace)
{
    // The order must follow the mode constants of the header, as the mode is the index: kSafe is 2
    // and gives "-as".
    static const wchar_t* const kModes[] = {L"-at", L"-ay", L"-as", L"-am", L"-af"};
    m_Preview = preview;
    ClearArgs(0);
    AddArg(L"resolve");
    AddArg(mode >= kTheirs && mode <= kForce ? kModes[mode] : L"-am");
    if (preview) AddArg(L"-n");
    if (force) AddArg(L"-f");
    if (text) AddArg(L"-t");
    if (whiteSpace >= 1 && whiteSpace <= 3 && QxServerLevel() >= kLevelWhiteSpaceOptions)
        AddArg(whiteSpace == 1 ? L"-db" : whiteSpace == 2 ? L"-dw" : L"-dl");
    // Taken after the last option and before the first file, so it is the index where file
    // arguments begin: resolve -am -n gives 3.
    m_FileArgsStart = int(m_Args.size());
    // Must be read before the move below, which leaves the vector's content unspecified.
    bool any = !files.empty();
    SetFileList(std::move(files));
    if (any) AddNextFileArgs();
    return CQxCommand::Run();
}

void CCmd_AutoResolve::OnOutputInfo(char level, const std::wstring& match,
                                    const std::wstring& display)
{
    if (QuitNow()) return;
    std::wstring status =
        m_Preview ? LoadStringResource(IDS_RESOLVE_PREVIEW_PREFIX) + display : display;
    bool merging = Contains(match, L" - merging") || Contains(match, L" - binary/binary merge");
    bool versus = !merging && Contains(match, L" - vs");
    if (versus &&
        (m_ReplyMsg == WM_AUTORESOLVE_SAFE_DONE || m_ReplyMsg == WM_AUTORESOLVE_MERGE_DONE ||
         m_ReplyMsg == WM_AUTORESOLVE_FORCE_DONE))
    {
        // Keeps only what follows the six characters of " - vs ", so "a - vs b" becomes the prefix
        // plus "b". If nothing but blanks follows, the erase empties the rest.
        size_t at = status.find(L" - vs ");
        if (at != std::wstring::npos)
        {
            std::wstring rest = status.substr(at + 6);
            rest.erase(0, rest.find_first_not_of(L' '));
            status = LoadStringResource(IDS_RESOLVE_VS_PREFIX) + rest;
        }
    }
    if (merging || versus)
    {
        PostStatusMsg(status, kStatusInfo);
        if (m_Preview) m_StrList.insert(m_StrList.begin(), match);
    }
    else if (Contains(match, L" + 0 conflicting"))
        PostStatusMsg(status, kStatusInfo);
    else if (HasIntegrationAction(match))
    {
        PostStatusMsg(status, kStatusInfo);
        // Inserting at the front keeps the newest line first. The "0 conflicting" summary is
        // caught by the branch above and so is never recorded.
        m_StrList.insert(m_StrList.begin(), match);
    }
    else
        CQxCommand::OnOutputInfo(level, match, display);
}

void CCmd_AutoResolve::BeforeRun(bool*)
{
    m_pClient->UseClientRootAsWorkspace();
}
