/*
 * Sends the server's sync for a list of files or the whole workspace and sorts each answer by
 * fixed phrases in its match text, while the display text is what gets shown. Run resets the
 * warnings and line count, lays down options and first files, then enters the base run, whose
 * output arrives in OnOutputInfo and OnOutputError. The two share m_UpdatedFiles: its front is the
 * file announced last, so an error can take back the announcement just before it.
 */
#include "CCmd_Get.h"

#include "CGuiClient.h"
#include "CQxAppState.h"
#include "Client.h"
#include "Error.h"
#include "MsgClient.h"
#include "QxAppServices.h"
#include "QxCommandSupport.h"
#include "QxMessages.h"

namespace
{
bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

// An Error can carry several message ids, so each one is compared by subsystem and sub-code; a
// null error matches nothing.
bool HasId(const Error* e, const MessageId& id)
{
    if (!e) return false;
    for (int i = 0; i < e->IdCount(); ++i)
        if (e->IdAt(i)->Subsystem() == id.Subsystem() && e->IdAt(i)->SubCode() == id.SubCode())
            return true;
    return false;
}
} // namespace

CCmd_Get::CCmd_Get(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Sync";
    m_ReplyMsg = WM_SYNC_DONE;
}

bool CCmd_Get::Run(std::vector<std::wstring> files, const void* preview, bool force)
{
    m_Warnings.clear();
    m_LineCount = 0;
    m_pPreview = preview;
    ClearArgs(0);
    AddArg(L"sync");
    if (preview) AddArg(L"-n");
    if (force) AddArg(L"-f");
    // Marks where the options end, so later calls can replace the files and keep the options. It
    // has to be taken before the first file is added.
    m_FileArgsStart = int(m_Args.size());
    // With an empty list no file argument is sent, and the sync covers the whole workspace.
    if (!files.empty())
    {
        SetFileList(std::move(files));
        AddNextFileArgs();
    }
    return CQxCommand::Run();
}

void CCmd_Get::BeforeRun(bool*)
{
    m_pClient->UseClientRootAsWorkspace();
}

int CCmd_Get::ReportWarnings()
{
    if (m_Warnings.empty())
    {
        PostStatusMsg(L"Sync completed with no warnings or errors", kStatusCompleted);
        return 0;
    }
    PostStatusMsg(L"SYNC OPERATION WARNING SUMMARY:", kStatusSummary);
    for (const std::wstring& warning : m_Warnings)
        PostStatusMsg(warning, kStatusWarning);
    PostStatusMsg(L"Total of " + std::to_wstring(m_Warnings.size()) + L" warnings reported",
                  kStatusSummary);
    return int(m_Warnings.size());
}

void CCmd_Get::Warn(const std::wstring& display)
{
    m_Warnings.push_back(display);
    PostStatusMsg(display, kStatusWarning);
}

void CCmd_Get::OnOutputInfo(char level, const std::wstring& match, const std::wstring& display)
{
    if (QuitNow()) return;
    ++m_LineCount;
    std::wstring prefix = m_pPreview ? LoadStringResource(IDS_SYNC_PREVIEW_PREFIX) : std::wstring();
    // An opened file counts as updated unless the line is one of the four refusals listed here.
    // "a.c - is opened for edit and can't be replaced" therefore ends as a warning, not in
    // m_UpdatedFiles.
    bool keptOpen = Contains(match, L" - is opened") &&
                    !Contains(match, L" - is opened for edit and can't be ") &&
                    !Contains(match, L" - is opened for add and can't be ") &&
                    !Contains(match, L" - is opened for delete and can't be ") &&
                    !Contains(match, L" - is opened at a later revision - not changed");
    if (keptOpen || Contains(match, L" - updating") || Contains(match, L" - added as"))
    {
        // The outer test also lets through updated and still-open files; only a plain "added as"
        // line raises the count.
        if (Contains(match, L" - added as") && !keptOpen && !Contains(match, L" - updating"))
            ++m_AddedCount;
        PostStatusMsg(prefix + display, kStatusInfo);
        m_UpdatedFiles.push_front(match);
    }
    else if (Contains(match, L" - refreshing"))
    {
        PostStatusMsg(display, kStatusInfo);
        m_UpdatedFiles.push_front(match);
    }
    else if (Contains(match, L" - deleted as"))
    {
        PostStatusMsg(prefix + display, kStatusInfo);
        m_DeletedFiles.push_front(match);
    }
    else
    {
        m_Warnings.push_back(display);
        CQxCommand::OnOutputInfo(level, match, display);
    }
}

void CCmd_Get::OnOutputError(char level, const std::wstring& match, const std::wstring& display)
{
    if (QuitNow()) return;
    if (Contains(match, L"Tessaryn password") || Contains(match, L"please login"))
    {
        // The base asks for the password and the run loop repeats the call.
        CQxCommand::OnOutputError(level, match, display);
        return;
    }
    // Ignored "no such file" lines are counted too, although they are neither shown nor stored.
    ++m_LineCount;
    if (Contains(match, L"ile(s) up-to-date"))
        PostStatusMsg(display, kStatusInfo);
    else if (m_IgnoreNoSuchFile && Contains(match, L"no such file"))
        return;
    else if (HasId(GetCurrentError(), MsgClient::ClobberFile) ||
             Contains(match, L"Can't clobber writ") ||
             Contains(match, L"can't create directory for") ||
             Contains(match, L"filename, directory name, or volume label syntax is incorrect"))
    {
        // The file the server had just announced was not written.
        Warn(display);
        // New entries go in at the front, so this removes the newest one; the check covers an
        // error that arrives before any file was announced.
        if (!m_UpdatedFiles.empty()) m_UpdatedFiles.pop_front();
    }
    else
        Warn(display);
}
