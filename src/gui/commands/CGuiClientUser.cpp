/*
 * Receives the library's callbacks for one connection and routes them to the command currently at
 * the head of that connection's stack. Message is the main path: it refreshes the server state,
 * separates infos from errors and diverts trigger texts to the status pane. The other callbacks
 * convert their data where needed and forward it. The head is looked up anew in each callback, and
 * with no command registered the data is dropped.
 */
#include "CGuiClientUser.h"

#include <cstring>

#include "CGuiClient.h"
#include "CQxCommand.h"
#include "Error.h"
#include "QxAppServices.h"
#include "QxServerMessages.h"
#include "QxServerText.h"

void CGuiClientUser::InputData(StrBuf* buf, Error* e)
{
    if (CQxCommand* command = m_pOwner->HeadCommand()) command->OnInputData(buf, e);
}

void CGuiClientUser::Message(Error* err)
{
    // Comes before any dispatch, so the command already sees the server level and case handling
    // that arrived with this reply.
    m_pOwner->ReadServerProtocol();
    CQxCommand* command = m_pOwner->HeadCommand();
    bool info = err->GetSeverity() == E_INFO;
    // The generic code becomes a character counted from '0': code 2 gives '2'.
    char level = char('0' + err->GetGeneric());
    if (info)
    {
        // Handed on in the server's bytes: a command that collects a large
        // output keeps it so, the rest have it made wide by the default.
        StrBuf matchBytes, displayBytes;
        err->Format(matchBytes, EF_NOXLATE);
        // Display text is formatted separately only when a language is set. Otherwise, or if that
        // text is empty, the untranslated match text is shown too.
        if (m_pOwner->GetLanguage().Length()) err->Format(displayBytes, 0);
        const StrBuf& shown = displayBytes.Length() ? displayBytes : matchBytes;
        // A trigger's output is for the user, not for the command.
        if (qxmsg::Is(err->IdAt(0), qxmsg::kServerSubsystem, qxmsg::kTriggerOutput))
            PostStatusMsg(FromServerCharSet(shown), kStatusInfo);
        else if (command)
            command->OnOutputInfoBytes(level, matchBytes, shown);
        return;
    }
    std::wstring match = ErrorToString(*err, EF_NOXLATE | EF_NEWLINE);
    std::wstring display;
    if (m_pOwner->GetLanguage().Length()) display = ErrorToString(*err, EF_NEWLINE);
    if (display.empty()) display = match;
    // Every id is checked, since one error can carry several messages and the trigger's need not
    // be the first.
    for (int i = 0; i < err->IdCount(); ++i)
    {
        const MessageId* id = err->IdAt(i);
        if (qxmsg::Is(id, qxmsg::kServerSubsystem, qxmsg::kTriggerValidationFailed) ||
            qxmsg::Is(id, qxmsg::kServerSubsystem, qxmsg::kSubmitValidationFailed))
        {
            bool failed = err->GetSeverity() >= E_FAILED;
            PostStatusMsg(display, failed ? kStatusError : kStatusInfo, failed);
            // The command gets only this flag; the return below keeps the text from being reported
            // a second time through OnOutputError.
            if (failed && command) command->SetTriggerFailed();
            return;
        }
    }
    if (command)
    {
        // The error object belongs to the caller, so the command may consult it only during this
        // call; the pointer is cleared straight afterwards.
        command->SetCurrentError(err);
        command->OnOutputError(level, match, display);
        command->SetCurrentError(nullptr);
    }
}

void CGuiClientUser::HandleError(Error* err)
{
    CQxCommand* command = m_pOwner->HeadCommand();
    // Same bracket as in Message, here around the library's own handler, so no pointer to the
    // error remains after it returns.
    if (command) command->SetCurrentError(err);
    ClientUser::HandleError(err);
    if (command) command->SetCurrentError(nullptr);
}

void CGuiClientUser::WriteError(const char* text)
{
    m_pOwner->ReadServerProtocol();
    std::wstring t = FromServerCharSet(text);
    // Plain text brings no error object and so no generic code; the fixed level 127 is passed, and
    // one text serves for both matching and display.
    if (CQxCommand* command = m_pOwner->HeadCommand()) command->OnOutputError(char(127), t, t);
}

void CGuiClientUser::WriteInfo(char level, const char* text)
{
    m_pOwner->ReadServerProtocol();
    if (CQxCommand* command = m_pOwner->HeadCommand())
    {
        // A null text becomes an empty one, so the command still gets its call.
        const StrPtr bytes(text ? text : "");
        command->OnOutputInfoBytes(level, bytes, bytes);
    }
}

void CGuiClientUser::WriteBinary(const char* data, int length)
{
    // Binary data is widened without the server character set, and the length passed on is the
    // library's byte count. WriteText instead passes the count of wide characters, which can
    // differ from the bytes received.
    std::wstring t = AnsiToWide(data, length > 0 ? size_t(length) : 0);
    if (CQxCommand* command = m_pOwner->HeadCommand()) command->OnOutputText(t, length);
}

void CGuiClientUser::WriteText(const char* data, int length)
{
    std::wstring t = FromServerCharSet(StrPtr(data, length > 0 ? length : 0));
    if (CQxCommand* command = m_pOwner->HeadCommand()) command->OnOutputText(t, int(t.size()));
}

void CGuiClientUser::OutputTagged(StrDict* record)
{
    // A reply of tagged records only still tells the server's level.
    m_pOwner->ReadServerProtocol();
    if (CQxCommand* command = m_pOwner->HeadCommand()) command->OnOutputTagged(record);
}

void CGuiClientUser::Prompt(const StrPtr& prompt, StrBuf& reply, int noEcho, Error* e)
{
    // With no command the reply buffer and the error are left untouched.
    if (CQxCommand* command = m_pOwner->HeadCommand())
        command->OnPrompt(prompt, reply, noEcho != 0, e);
}

void CGuiClientUser::ErrorPause(const char* text, Error* e)
{
    std::wstring t = AnsiToWide(text, text ? std::strlen(text) : 0);
    if (CQxCommand* command = m_pOwner->HeadCommand()) command->OnErrorPause(t, e);
}

void CGuiClientUser::Diff(FileSys* f1, FileSys* f2, int doPage, const char* flags, Error* e)
{
    if (CQxCommand* command = m_pOwner->HeadCommand()) command->OnDiff(f1, f2, doPage, flags, e);
}

int CGuiClientUser::ResolveMerge(ClientMerge* merger, Error* e)
{
    CQxCommand* command = m_pOwner->HeadCommand();
    return command ? command->OnResolve(merger, e) : 0;
}
