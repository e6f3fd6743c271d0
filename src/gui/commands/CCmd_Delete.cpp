/*
 * Deletes one named object and sorts the server's answer into a confirmation or a refusal.
 * Refusals can come as ordinary output or as errors, so both OnOutputInfo and HandleSpecificError
 * look for their wording and set m_FatalError. Known ownership and open-file refusals get a
 * message from the resources, others the server's own text.
 */
#include "CCmd_Delete.h"

#include "CCmd_Describe.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxRecordText.h"

CCmd_Delete::CCmd_Delete(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Delete";
    m_ReplyMsg = WM_DELETE_DONE;
}

bool CCmd_Delete::Run(int type, const std::wstring& name)
{
    static const wchar_t* const kWords[] = {nullptr, L"branch", L"change", L"client",
                                            L"job",  L"label",  L"user"};
    // Must come before the lookup: the type is the index into kWords, whose slot 0 is a null
    // pointer that only keeps the words in step with the constants.
    if (type < kBranch || type > kUser) return false;
    ClearArgs(0);
    AddArg(kWords[type]);
    AddArg(L"-d");
    AddArg(TrimDoubleQuotes(name));
    return CQxCommand::Run();
}

void CCmd_Delete::OnOutputInfo(char, const std::wstring& match, const std::wstring& display)
{
    if (QuitNow()) return;
    if (Contains(match, L"Can't delete branch"))
    {
        if (Contains(match, L"owned by"))
            PostStatusMsg(LoadStringResource(IDS_FORMS_BRANCH_NOT_OWNED), kStatusError);
        else
            PostStatusMsg(display, kStatusWarning);
        m_FatalError = true;
    }
    else if (Contains(match, L"can't be deleted"))
    {
        if (Contains(match, L"User") && Contains(match, L"open on"))
            PostStatusMsg(LoadStringResource(IDS_FORMS_USER_HAS_OPEN_FILES), kStatusError);
        else
            PostStatusMsg(display, kStatusWarning);
        m_FatalError = true;
    }
    else
    {
        // Each further line that is no refusal replaces the one before, so the last one is kept as
        // the confirmation.
        m_Completion = match;
        m_CompletionDisplay = display;
    }
}

bool CCmd_Delete::HandleSpecificError(const std::wstring& match, const std::wstring& display)
{
    // Failure is assumed first and withdrawn in the last branch, where false tells the caller that
    // the error was not handled here.
    m_FatalError = true;
    // Uses the given resource text only when the refusal names an owner; a label or branch refused
    // for another reason shows the server's text.
    auto owned = [&](int id) {
        PostStatusMsg(Contains(match, L"owned by") ? LoadStringResource(id) : display,
                      kStatusError);
    };
    // Tested first, so it wins over the wordings below. Only the part before the semicolon goes
    // into the message: "X is locked; use -f to force delete" passes on "X is locked".
    if (size_t at = match.find(L"; use -f to force delete"); at != std::wstring::npos)
        PostStatusMsg(FormatStringResource(IDS_FORMS_DELETE_NEEDS_FORCE, {match.substr(0, at)}),
                      kStatusError);
    else if (Contains(match, L"Can't delete client") && Contains(match, L"owned by"))
        PostStatusMsg(LoadStringResource(IDS_FORMS_CLIENT_NOT_OWNED), kStatusError);
    else if (Contains(match, L"Can't delete label"))
        owned(IDS_FORMS_LABEL_NOT_OWNED);
    else if (Contains(match, L"Can't delete branch"))
        owned(IDS_FORMS_BRANCH_NOT_OWNED);
    else if (Contains(match, L"don't have permission") ||
             Contains(match, L"is locked and can't be deleted"))
        PostStatusMsg(display, kStatusError);
    else
    {
        m_FatalError = false;
        return false;
    }
    return true;
}
