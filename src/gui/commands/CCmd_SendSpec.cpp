/*
 * Sends an edited form to the server as the input of a branch, change, client, job, label, user or
 * submit command. Run chooses the command word and the options by server level, and OnInputData
 * delivers the form when the server asks for it. The output handler then picks the changelist
 * number or job name out of the reply, while an error is reworded, shown and ends the command as
 * fatal.
 */
#include "CCmd_SendSpec.h"

#include <cwchar>

#include "CCmd_Describe.h"
#include "CGuiClient.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"
#include "StrBuf.h"

namespace
{
// The number right after the text in the line; 0 without one.
int NumberAfter(const std::wstring& line, const wchar_t* text)
{
    // "Change 1234 created." with the text "Change " gives 1234. Parsing stops at the first
    // character that is not a digit, and a word such as "default" gives 0.
    size_t at = line.find(text);
    if (at == std::wstring::npos) return 0;
    return int(
        std::wcstol(line.c_str() + at + std::char_traits<wchar_t>::length(text), nullptr, 10));
}
} // namespace

CCmd_SendSpec::CCmd_SendSpec(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"SendSpec";
    m_ReplyMsg = WM_SENDSPEC_DONE;
}

bool CCmd_SendSpec::Run(int type, const std::wstring& form, bool submit, bool force, bool reopen,
                        int unchangedMode, bool update)
{
    const wchar_t* word = nullptr;
    switch (type)
    {
    case CCmd_Describe::kBranch:
        word = L"branch";
        break;
    case CCmd_Describe::kChange:
        word = submit ? L"submit" : L"change";
        break;
    case CCmd_Describe::kClient:
        word = L"client";
        break;
    case CCmd_Describe::kJob:
        word = L"job";
        break;
    case CCmd_Describe::kLabel:
        word = L"label";
        break;
    case CCmd_Describe::kUser:
        word = L"user";
        break;
    default:
        // An unknown type is turned down before any member or argument changes.
        return false;
    }
    int level = QxServerLevel();
    m_Type = type;
    m_Form = form;
    // submit has a meaning for changelists only; for other types it is dropped, so later tests of
    // m_Submit need not check the type.
    m_Submit = submit && type == CCmd_Describe::kChange;
    m_Force = force;
    m_Reopen = reopen;
    m_UnchangedMode = unchangedMode;
    m_InputSent = false;
    ClearArgs(0);
    AddArg(word);
    // An update asks for "-u" where the server knows it and falls back to "-f" on older ones.
    if (update && level >= kLevelChangeUpdate)
        AddArg(L"-u");
    else if (force || update)
        AddArg(L"-f");
    if (m_Submit && level >= kLevelSubmitOptions)
    {
        // The mode word has to follow a "-f". With force set and update not, the one added above
        // already stands there. A plain submit with reopen and kRevertUnchanged ends in "-f
        // revertunchanged+reopen".
        if (!force) AddArg(L"-f");
        std::wstring mode = unchangedMode == kSubmitUnchanged   ? L"submitunchanged"
                            : unchangedMode == kRevertUnchanged ? L"revertunchanged"
                                                                : L"leaveunchanged";
        AddArg(reopen ? mode + L"+reopen" : mode);
    }
    else if (m_Submit)
    {
        // Servers of this age take separate flags instead of a mode word, and a flag the server is
        // too old for is left out without notice.
        if (reopen && level >= kLevelSubmitReopen) AddArg(L"-r");
        if (unchangedMode == kRevertUnchanged && level >= kLevelSubmitRevertUnchanged)
            AddArg(L"-R");
    }
    // Makes the server read the form from input, which OnInputData supplies.
    AddArg(L"-i");
    return CQxCommand::Run();
}

void CCmd_SendSpec::BeforeRun(bool*)
{
    // Of these commands, submit is the one that works on workspace files; the others just store a
    // form.
    if (m_Submit) m_pClient->UseClientRootAsWorkspace();
}

void CCmd_SendSpec::OnInputData(StrBuf* buf, Error*)
{
    // The form is handed over once per Run; a further request leaves the buffer as it is.
    if (m_InputSent) return;
    m_InputSent = true;
    CNarrowText text = ToServerCharSet(m_Form);
    // The length is that of the converted bytes, which can differ from the number of characters in
    // m_Form.
    buf->Set(text.Bytes().c_str(), int(text.Bytes().size()));
}

void CCmd_SendSpec::OnOutputInfo(char level, const std::wstring& match, const std::wstring& display)
{
    if (QuitNow()) return;
    switch (m_Type)
    {
    case CCmd_Describe::kBranch:
    case CCmd_Describe::kClient:
    case CCmd_Describe::kLabel:
    case CCmd_Describe::kUser:
    {
        const wchar_t* head = m_Type == CCmd_Describe::kBranch   ? L"Branch "
                              : m_Type == CCmd_Describe::kClient ? L"Client "
                              : m_Type == CCmd_Describe::kLabel  ? L"Label "
                                                                 : L"User ";
        if (StartsWith(match, head))
            PostStatusMsg(display, kStatusCompleted);
        else
            CQxCommand::OnOutputInfo(level, match, display);
        return;
    }
    case CCmd_Describe::kJob:
        if (StartsWith(match, L"Job "))
        {
            // The name starts after the 4 characters of "Job ". In "Job job000123 saved." the next
            // blank is at 13, so the name is the 9 characters between. The rest must match exactly
            // once line ends are stripped, so other lines that start with "Job " leave m_JobName
            // alone.
            size_t blank = match.find(L' ', 4);
            if (blank != std::wstring::npos)
            {
                std::wstring rest = match.substr(blank + 1);
                while (!rest.empty() && (rest.back() == L'\n' || rest.back() == L'\r'))
                    rest.pop_back();
                if (rest == L"saved." || rest == L"not changed.")
                    m_JobName = match.substr(4, blank - 4);
            }
            PostStatusMsg(display, kStatusCompleted);
        }
        else
            CQxCommand::OnOutputInfo(level, match, display);
        return;
    default:
        break;
    }
    if (!m_Submit)
    {
        if (StartsWith(match, L"Change"))
            m_Change = NumberAfter(match, L"Change ");
        else
            CQxCommand::OnOutputInfo(level, match, display);
        return;
    }
    // An "updated" line falls through to the status message below and does not touch m_Change.
    if (StartsWith(match, L"Change") && !Contains(match, L"updated"))
    {
        m_Change = NumberAfter(match, L"Change ");
        // The server may renumber a changelist on submit: "Change 12 renamed change 15 and
        // submitted." gives 12 first and then 15, the number that now holds.
        if (Contains(match, L"renamed change ")) m_Change = NumberAfter(match, L"renamed change ");
    }
    else if (StartsWith(match, L"Submitting change "))
        m_Change = NumberAfter(match, L"Submitting change ");
    else
    {
        bool warn = Contains(match, L" - must get") || Contains(match, L" - must resolve") ||
                    match == L"Specification not corrected -- giving up.";
        PostStatusMsg(display, warn ? kStatusWarning : kStatusInfo);
    }
}

bool CCmd_SendSpec::HandleSpecificError(const std::wstring& match, const std::wstring& display)
{
    m_ErrorText.clear();
    size_t cut = display.find(L"\nError detected at line");
    if (cut != std::wstring::npos)
    {
        size_t next = display.find(L'\n', cut + 1);
        if (next != std::wstring::npos) m_ErrorText = display.substr(0, cut) + display.substr(next);
    }
    else
        m_ErrorText = display;
    if (Contains(match, L"You cannot use the default branch view;"))
        m_ErrorText += LoadStringResource(IDS_FORMS_DEFAULT_BRANCH_VIEW);
    size_t failed = m_ErrorText.find(L"Submit failed");
    // Everything from the phrase to the end of the text gives way to the program's own wording.
    if (failed != std::wstring::npos)
        m_ErrorText.replace(failed, std::wstring::npos,
                            LoadStringResource(IDS_FORMS_SUBMIT_FAILED));
    else if (display != match && Contains(match, L"Submit failed"))
    {
        // Here the phrase stands in match but not in the displayed text, whose wording differs, so
        // its last line is taken to be the one to replace: "A\nB" keeps "A\n" and gets the
        // program's text for "B". Trailing blanks go first so that a final line break is
        // recognised as such; the text is then appended after it.
        while (!m_ErrorText.empty() && m_ErrorText.back() == L' ')
            m_ErrorText.pop_back();
        size_t last = m_ErrorText.rfind(L'\n');
        if (last != std::wstring::npos)
            m_ErrorText.replace(last + 1, std::wstring::npos,
                                LoadStringResource(IDS_FORMS_SUBMIT_FAILED));
        m_ErrorText += L"\n";
    }
    PostStatusMsg(m_ErrorText, kStatusWarning);
    // Each error that arrives here is final: the message has just been posted, so it is returned
    // as handled.
    m_FatalError = true;
    return true;
}
