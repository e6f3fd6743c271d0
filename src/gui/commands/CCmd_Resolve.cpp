/*
 * Runs "resolve" for one file and lets the user decide how to merge. The server's lines come first
 * and fill m_Base, m_Yours and m_Theirs; OnResolve then copies these into a request, posts it to
 * the reply window and blocks the worker until an answer or a quit. A later line that names an
 * integration action marks the file as resolved.
 */
#include "CCmd_Resolve.h"

#include "CCmd_AutoResolve.h"
#include "CGuiClient.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxResolveRequest.h"
#include "ClientMerge.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"

CCmd_Resolve::CCmd_Resolve(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Resolve Interactive";
    m_ReplyMsg = WM_RESOLVE_DONE;
}

bool CCmd_Resolve::Run(const std::wstring& file, bool force, bool text)
{
    m_Resolved = false;
    ClearArgs(0);
    AddArg(L"resolve");
    if (QxServerLevel() >= kLevelShowBase) AddArg(L"-o");
    if (force) AddArg(L"-f");
    if (text) AddArg(L"-t");
    AddArg(file);
    m_File = file;
    return CQxCommand::Run();
}

void CCmd_Resolve::OnOutputInfo(char level, const std::wstring& match, const std::wstring& display)
{
    if (QuitNow()) return;
    static const wchar_t* const kTypes[] = {L"text",    L"ctext",    L"cxtext",  L"ltext",
                                            L"ktext",   L"ttext",    L"xtext",   L"xltext",
                                            L"kxtext",  L"binary",   L"xbinary", L"ubinary",
                                            L"tempobj", L"xtempobj", L"unicode", L"xunicode"};
    std::wstring line = match;
    // The base is cut off first so that it can't end up in m_Theirs. "a - text/text merge b using
    // base c" gives m_Base "c" (the phrase is 12 characters long) and leaves "a - text/text merge
    // b".
    if (size_t base = line.find(L" using base "); base != std::wstring::npos)
    {
        m_Base = line.substr(base + 12);
        line.resize(base);
    }
    // Splits the line around its separator: at is where the separator starts, skip its length. The
    // string members are what OnResolve later hands to the dialog.
    auto split = [&](size_t at, size_t skip)
    {
        PostStatusMsg(display, kStatusInfo);
        m_Yours = line.substr(0, at);
        m_Theirs = line.substr(at + skip);
    };
    if (size_t at = line.find(L" - merging"); at != std::wstring::npos) return split(at, 10);
    for (const wchar_t* type : kTypes)
    {
        // The leading " - " and the closing "/" make the type match as a whole word, so "text" is
        // not found inside "xtext". For "a - text/ctext merge b" the separator has 8 characters
        // and "ctext merge " 12, so 20 are skipped and "b" remains.
        std::wstring separator = std::wstring(L" - ") + type + L"/";
        size_t at = line.find(separator);
        if (at == std::wstring::npos) continue;
        std::wstring after = line.substr(at + separator.size());
        for (const wchar_t* phrase : kTypes)
        {
            std::wstring merge = std::wstring(phrase) + L" merge ";
            if (StartsWith(after, merge)) return split(at, separator.size() + merge.size());
        }
    }
    if (size_t at = line.find(L" - vs"); at != std::wstring::npos) return split(at, 5);
    if (HasIntegrationAction(line))
    {
        PostStatusMsg(display, kStatusInfo);
        m_Resolved = true;
        return;
    }
    CQxCommand::OnOutputInfo(level, match, display);
}

bool CCmd_Resolve::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    if (Contains(match, L"No file(s) to resolve")) return true;
    // m_Yours comes from the line split last. The worker waits until the message box is closed,
    // and the error is still returned as not handled.
    if (Contains(match, L"Cannot create a file when that file already exists"))
    {
        std::wstring text = FormatStringResource(IDS_RESOLVE_FILE_EXISTS, {m_Yours});
        CQxAppState* app = GetAppState();
        CQxAppHost* host = app ? app->GetHost() : nullptr;
        if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current(); bus && host)
            bus->RunOnUiThreadAndWait([&] { host->ShowMessage(text, CQxAppHost::kIconStop); });
    }
    return false;
}

int CCmd_Resolve::OnResolve(ClientMerge* merger, Error*)
{
    // Shared by this thread and the request, so the state outlives whichever of them lets go
    // first.
    auto answer = std::make_shared<CQxResolveRequest::State>();
    answer->merge = merger;
    auto request = std::make_unique<CQxResolveRequest>(answer);
    request->m_File = m_File;
    request->m_Base = m_Base;
    request->m_Yours = m_Yours;
    request->m_Theirs = m_Theirs;
    request->m_TextFile = m_TextFile;
    request->m_ServerKey = GetServerKey();
    uint32_t message = merger && merger->BaseFile() ? WM_RESOLVE_THREE_WAY : WM_RESOLVE_TWO_WAY;
    // Read before the request is moved into the post, since get() would return null afterwards.
    uintptr_t address = reinterpret_cast<uintptr_t>(request.get());
    // A post that fails deletes the request, which answers skip at once.
    if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current())
        bus->Post(m_ReplyWnd, message, address, GetServerKey(), std::move(request));
    else
        request.reset();
    bool answered = QxServerState().WaitBreakable(answer->event);
    {
        // The dialog may still hold the request: it sees the merge gone.
        std::lock_guard<std::mutex> hold(answer->lock);
        // merger is borrowed from the caller, so the dialog must not reach it once this call has
        // returned.
        answer->merge = nullptr;
    }
    return answered ? answer->status.load() : CQxResolveRequest::kSkip;
}

void CCmd_Resolve::BeforeRun(bool*)
{
    m_pClient->UseClientRootAsWorkspace();
}
