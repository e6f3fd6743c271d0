// CGuiClientUser: the ClientUser of a CGuiClient. It turns what the
// library delivers into wide text and hands it to the command at the
// head of its connection; a message of a trigger goes to the status pane
// instead. What it does not replace keeps the library's behaviour.
#pragma once

#include "ClientUser.h"

class CGuiClient;

class CGuiClientUser : public ClientUser
{
public:
    explicit CGuiClientUser(CGuiClient* owner) : m_pOwner(owner) {}

    void InputData(StrBuf* buf, Error* e) override;
    void Message(Error* err) override;
    // The library's own errors (a file it may not replace ...): the
    // command sees the error object beside the text.
    void HandleError(Error* err) override;
    void WriteError(const char* text) override;
    void WriteInfo(char level, const char* text) override;
    void WriteBinary(const char* data, int length) override;
    void WriteText(const char* data, int length) override;
    void OutputTagged(StrDict* record) override;
    void Prompt(const StrPtr& prompt, StrBuf& reply, int noEcho, Error* e) override;
    void ErrorPause(const char* text, Error* e) override;
    void Diff(FileSys* f1, FileSys* f2, int doPage, const char* flags, Error* e) override;
    int ResolveMerge(ClientMerge* merger, Error* e) override;

private:
    CGuiClient* m_pOwner;
};
