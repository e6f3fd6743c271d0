/*
 * Sends the passwd command and answers its prompts from the two passwords stored by Run. Replies
 * other than the confirmation, and refusals recognised by the code shared with login, end up in
 * the error text.
 */
#include "CCmd_Password.h"

#include <cwctype>

#include "CCmd_Login.h"
#include "QxAppServices.h"
#include "StrBuf.h"

CCmd_Password::CCmd_Password(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Password";
    m_ReplyMsg = WM_LOGIN_DONE;
}

bool CCmd_Password::Run(const std::wstring& oldPassword, const std::wstring& newPassword)
{
    m_OldPassword = oldPassword;
    m_NewPassword = newPassword;
    ClearArgs(0);
    AddArg(L"passwd");
    return CQxCommand::Run();
}

void CCmd_Password::OnPrompt(const StrPtr& prompt, StrBuf& reply, bool, Error*)
{
    // The prompt's wording picks the answer: one with "old" gets the old password, any other the
    // new one, so a request to repeat it is answered as well.
    bool old = FromServerCharSet(prompt).find(L"old") != std::wstring::npos;
    reply.Set(ToServerCharSet(old ? m_OldPassword : m_NewPassword).Ptr());
}

void CCmd_Password::OnOutputInfo(char level, const std::wstring& match, const std::wstring& display)
{
    if (QuitNow()) return;
    if (match.find(L"Password updated") != std::wstring::npos)
    {
        PostStatusMsg(display, kStatusCompleted);
        return;
    }
    m_ErrorText = match == L"Password not changed." ? match : display;
    CQxCommand::OnOutputInfo(level, match, display);
}

bool CCmd_Password::HandleSpecificError(const std::wstring& match, const std::wstring& display)
{
    return CCmd_Login::HandlePasswordRefusal(match, display, m_ErrorText);
}

// The text is trimmed in place even when the result is false. Text of blanks alone becomes empty
// and gives true.
bool CCmd_Password::TrimAndCheckAscii(std::wstring& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::iswspace(wint_t(text[begin])))
        ++begin;
    while (end > begin && std::iswspace(wint_t(text[end - 1])))
        --end;
    text = text.substr(begin, end - begin);
    for (wchar_t c : text)
        if (unsigned(c) > 0x7F) return false;
    return true;
}
