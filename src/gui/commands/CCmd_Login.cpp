#include "CCmd_Login.h"

#include "QxAppServices.h"
#include "StrBuf.h"

CCmd_Login::CCmd_Login(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Login";
    m_ReplyMsg = WM_LOGIN_DONE;
}

bool CCmd_Login::Run(const std::wstring& password)
{
    m_Password = password;
    ClearArgs(0);
    AddArg(L"login");
    return CQxCommand::Run();
}

// The password answers only a prompt that hides what is typed (no-echo
// and digest prompts arrive so marked): any other prompt would show it
// or send it in the clear.
void CCmd_Login::OnPrompt(const StrPtr&, StrBuf& reply, bool noEcho, Error*)
{
    if (!noEcho)
    {
        reply.Clear();
        return;
    }
    reply.Set(ToServerCharSet(m_Password).Ptr());
}

void CCmd_Login::OnOutputInfo(char level, const std::wstring& match, const std::wstring& display)
{
    if (QuitNow()) return;
    if (match.find(L"logged in") != std::wstring::npos)
    {
        PostStatusMsg(display, kStatusCompleted);
        return;
    }
    m_ErrorText = display;
    CQxCommand::OnOutputInfo(level, match, display);
}

bool CCmd_Login::HandlePasswordRefusal(const std::wstring& match, const std::wstring& display,
                                       std::wstring& errorText)
{
    if (match.find(L"Password invalid") == std::wstring::npos &&
        match.find(L"Password should be ") == std::wstring::npos)
        return false;
    errorText = display;
    PostStatusMsg(display, kStatusWarning);
    return true;
}

bool CCmd_Login::HandleSpecificError(const std::wstring& match, const std::wstring& display)
{
    return HandlePasswordRefusal(match, display, m_ErrorText);
}
