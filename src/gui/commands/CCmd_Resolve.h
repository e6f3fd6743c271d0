// CCmd_Resolve: the interactive resolve of one file. When the library
// asks how to merge, the worker posts a CQxResolveRequest to the reply
// window (WM_RESOLVE_THREE_WAY with a base file, else
// WM_RESOLVE_TWO_WAY; wParam the request, lParam the server key) and
// waits until it is answered; the answer starts as skip, and a request
// deleted unanswered or a program that quits ends the wait with skip.
#pragma once

#include <string>

#include "CQxCommand.h"

class CCmd_Resolve : public CQxCommand
{
public:
    explicit CCmd_Resolve(CGuiClient* shared = nullptr);

    bool Run(const std::wstring& file, bool force, bool text);
    bool GetResolved() const { return m_Resolved; }
    const std::wstring& GetFile() const { return m_File; }
    const std::wstring& GetBaseText() const { return m_Base; }
    const std::wstring& GetYoursText() const { return m_Yours; }
    const std::wstring& GetTheirsText() const { return m_Theirs; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    int OnResolve(ClientMerge* merger, Error* e) override;
    bool IsQueueable() override { return true; }
    // The merge reads and writes the workspace files.
    void BeforeRun(bool* done) override;

    bool m_TextFile = false; // set by the caller before Run

private:
    bool m_Resolved = false;
    std::wstring m_File;
    std::wstring m_Base;
    std::wstring m_Yours;
    std::wstring m_Theirs;
};
