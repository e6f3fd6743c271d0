/*
 * Runs the server's diff over a list of files and presents each pair it hands back. The server's
 * header line for a pair is put at the front of m_StrList, where OnDiff looks for the depot side's
 * title. OnDiff then settles the character-set mode, takes over the library's temporary files and
 * starts the diff program, or falls back to a text diff when there is no program. Run resets the
 * counters, the last error and the once-per-run note before it builds the arguments. The callbacks
 * add to that state as the pairs and errors come in.
 */
#include "CCmd_Diff.h"
#include "CCmd_DiffText.h"

#include <cwctype>
#include <memory>

#include "CGuiClient.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "Error.h"
#include "FileSys.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxRunApp.h"
#include "QxServerLevels.h"
#include "QxWideText.h"

namespace
{
// Compares the low four bits of the type, so flags in the higher bits don't matter. 12 and 14 are
// the kinds that DiffCharsetMode counts as Unicode.
bool IsTextKind(FileSys* f)
{
    int kind = int(f->GetType()) & 0xF;
    return kind == 1 || kind == 12 || kind == 14;
}

// The extension of a narrow path's last component; empty when none.
std::string Extension(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot in a folder name is no extension: for "/tmp/x.y/file" the dot is at 6 and the slash at
    // 8, so the result is empty.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

bool IsTmp(const std::string& ext)
{
    return ext.size() == 3 && std::tolower(ext[0]) == 't' && std::tolower(ext[1]) == 'm' &&
           std::tolower(ext[2]) == 'p';
}

// The depot side of the server's header line for a pair, "==== //a/f#3 -
// /ws/f ===="; empty when the line is not of that form.
std::wstring DepotSide(const std::wstring& header)
{
    const std::wstring open = L"==== ";
    // For the header above, open is 5 characters long and the dash is found at 12, so the 7
    // characters "//a/f#3" are returned.
    const size_t dash = header.find(L" - ");
    if (header.compare(0, open.size(), open) != 0 || dash == std::wstring::npos) return {};
    return header.substr(open.size(), dash - open.size());
}

// The status line is posted in every case. The message box comes on top of it only when a diff
// program path is set and both the host and the message bus are there. The lambda holds text by
// reference, so the call has to wait for the UI thread.
void ShowDiffProblem(const std::wstring& text, int level)
{
    PostStatusMsg(text, level);
    CQxAppState* app = GetAppState();
    if (!app || app->GetDiffPath().empty()) return;
    CQxAppHost* host = app->GetHost();
    if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current(); bus && host)
        bus->RunOnUiThreadAndWait([&] { host->ShowMessage(text, CQxAppHost::kIconStop); });
}
} // namespace

bool DiffCharsetMode(FileSysType first, FileSysType second, int& mode)
{
    int a = int(first) & 0xF, b = int(second) & 0xF;
    // Two plain files give 0, a 12 beside a 1 gives 1, and 12 beside 12 gives 2. Only the value 1,
    // a mixed pair, leads to the question.
    mode = (a == 12 || a == 14) + (b == 12 || b == 14);
    if (mode == 1)
    {
        CQxAppState* app = GetAppState();
        CQxAppHost* host = app ? app->GetHost() : nullptr;
        guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
        // Without a bus or host nobody can be asked, and the answer stays No.
        bool yes = false;
        std::wstring text = LoadStringResource(IDS_DIFF_MIXED_ENCODINGS);
        if (bus && host) bus->RunOnUiThreadAndWait([&] { yes = host->AskYesNo(text); });
        if (!yes) return false;
    }
    // Done after the question, which depends on the plain count: 14 with 1 is first asked about as
    // mode 1 and then becomes 16, while 14 with 12 goes from 2 to 16 unasked.
    if (mode && (a == 14 || b == 14)) mode = 16;
    return true;
}

CCmd_Diff::CCmd_Diff(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Diff";
    m_ReplyMsg = WM_DIFF_DONE;
}

// Builds the arguments in the order diff, -t, flags, -s letter, files. The first batch of files is
// added here, before the base class runs the command.
bool CCmd_Diff::Run(std::vector<std::wstring> files, const std::wstring& flags,
                    wchar_t statusLetter, bool hideWindow)
{
    m_DiffCount = m_ErrorCount = 0;
    m_LastError.clear();
    m_NoProgramNoted = false;
    m_StatusLetter = statusLetter;
    m_HideWindow = hideWindow;
    ClearArgs(0);
    AddArg(L"diff");
    CQxAppState* app = GetAppState();
    if (app && QxServerLevel() >= kLevelDiffAsText)
    {
        // One file whose extension has its own diff association is enough for -t, which then holds
        // for the whole list. The extensions are not looked at when the general diff program is
        // already set as binary.
        bool binary = app->m_Settings.m_DiffAppIsBinary.load(std::memory_order_relaxed) != 0;
        if (!binary)
            for (const std::wstring& file : files)
                if (!app->m_Settings.GetDiffAssociation(GetFileExtension(file)).empty())
                {
                    binary = true;
                    break;
                }
        if (binary) AddArg(L"-t");
    }
    if (!flags.empty()) AddArg(flags);
    if (statusLetter) AddArg(std::wstring(L"-s") + statusLetter);
    // Marks where the file arguments begin, so it must be taken after the last option and before
    // the first file is added.
    m_FileArgsStart = int(m_Args.size());
    SetFileList(std::move(files));
    AddNextFileArgs();
    return CQxCommand::Run();
}

std::wstring CCmd_Diff::GetFirstFileArg() const
{
    // Starts at 1 to pass over the command name, then skips -f, -t and whatever begins with -ds.
    // The result is empty when nothing else is left.
    for (size_t i = 1; i < m_Args.size(); ++i)
        if (m_Args[i] != L"-f" && m_Args[i] != L"-t" && !StartsWith(m_Args[i], L"-ds"))
            return m_Args[i];
    return std::wstring();
}

void CCmd_Diff::BeforeRun(bool*)
{
    m_pClient->UseClientRootAsWorkspace();
}

void CCmd_Diff::OnOutputInfo(char, const std::wstring& match, const std::wstring&)
{
    if (QuitNow()) return;
    // The newest line goes to the front, since OnDiff takes the header of its pair from there.
    m_StrList.insert(m_StrList.begin(), match);
}

bool CCmd_Diff::HandleSpecificError(const std::wstring& match, const std::wstring&)
{
    ++m_ErrorCount;
    m_LastError = match;
    // The error is counted and kept in either case. True is returned only for status letter r, and
    // only when some text stands before the phrase.
    if (m_StatusLetter == L'r')
    {
        size_t at = match.find(L"not opened for edit");
        if (at != std::wstring::npos && at > 0) return true;
    }
    return false;
}

void CCmd_Diff::OnDiff(FileSys* f1, FileSys* f2, int, const char*, Error*)
{
    if (QuitNow()) return;
    // Counted before the checks below, so binary pairs and pairs the user declines are included.
    ++m_DiffCount;
    std::wstring name1 = FromServerCharSet(*f1->Path());
    std::wstring name2 = FromServerCharSet(*f2->Path());
    if (!IsTextKind(f1) || !IsTextKind(f2))
    {
        Error ignored;
        // Equal binary files are passed over silently; a message appears only when the contents
        // differ.
        if (f1->ContentsDiffer(f2, &ignored))
            ShowDiffProblem(L"Binary files differ but unable to display diff:\n\n" + name1 +
                                L",\n" + name2,
                            kStatusInfo);
        return;
    }
    int charsetMode = 0;
    // Leaves before the temporary files are taken over, so for a declined pair their removal stays
    // with the library.
    if (!DiffCharsetMode(f1->GetType(), f2->GetType(), charsetMode)) return;

    // The library's temporary copies are ours from here: the program
    // shows them after the library's call has returned.
    std::unique_ptr<CQxDiffCleanup> cleanup;
    FileSys* files[2] = {f1, f2};
    std::wstring* names[2] = {&name1, &name2};
    // The paths as raw bytes, for opening the files again in the text diff; the wide names are for
    // the program and the titles.
    std::string paths[2] = {std::string(f1->Path()->Text(), size_t(f1->Path()->Length())),
                            std::string(f2->Path()->Text(), size_t(f2->Path()->Length()))};
    for (int i = 0; i < 2; ++i)
    {
        // A file that is not marked for deletion, such as the user's own, is never put on the
        // cleanup list. When neither side is marked, cleanup stays null and there is nothing to
        // wait for.
        if (!files[i]->IsDeleteOnClose()) continue;
        if (!cleanup) cleanup = std::make_unique<CQxDiffCleanup>();
        std::string path(files[i]->Path()->Text(), size_t(files[i]->Path()->Length()));
        std::string other(files[1 - i]->Path()->Text(), size_t(files[1 - i]->Path()->Length()));
        std::string otherExt = Extension(other);
        if (IsTmp(Extension(path)) && !otherExt.empty() && otherExt != Extension(path))
        {
            // "/tmp/x.tmp" beside "/ws/a.cpp" becomes "/tmp/x.tmp.cpp". If the rename fails, the
            // old name stays in use throughout.
            std::string renamed = path + "." + otherExt;
            if (std::rename(path.c_str(), renamed.c_str()) == 0)
            {
                // The cleanup path, the raw path and the shown name must all follow the rename,
                // because the old name no longer exists on disk.
                path = renamed;
                paths[i] = renamed;
                *names[i] = FromServerCharSet(StrPtr(path.c_str(), int(path.size())));
            }
        }
        cleanup->AddFile(path);
        files[i]->ClearDeleteOnClose();
    }
    CQxAppState* app = GetAppState();
    // Waiting or watching matters only when there are temporary files to remove afterwards.
    // m_HideWindow has an effect only in the watched case.
    int waitMode = kRunAppNoWait;
    if (cleanup)
        waitMode = app && app->m_Settings.m_DontThreadDiffs.load(std::memory_order_relaxed)
                       ? kRunAppWait
                   : m_HideWindow ? kRunAppWatchHidden
                                  : kRunAppWatch;
    size_t slash = name2.rfind(L'/');
    std::wstring title = (slash == std::wstring::npos ? name2 : name2.substr(slash + 1)) +
                         LoadStringResource(IDS_DIFF_WORKSPACE_TITLE);
    std::wstring error;
    bool noProgram = false;
    bool started = CommandRunApp(kRunAppDiff, waitMode, charsetMode, cleanup, error,
                                 {name1, name2, L"-l", title}, &noProgram);
    if (noProgram)
    {
        // Nothing here shows a diff: the program shows it itself, from
        // the files before they are removed.
        if (!m_NoProgramNoted) PostStatusMsg(error, kStatusInfo);
        m_NoProgramNoted = true;
        DiffTextSide sides[2];
        for (int i = 0; i < 2; ++i)
        {
            // Taken from paths and not from the FileSys object, whose own path was not changed by
            // the rename.
            sides[i].path = paths[i];
            sides[i].type = files[i]->GetType();
            sides[i].charset = files[i]->GetContentCharSet();
            sides[i].title = *names[i];
        }
        // The depot copy is named by its depot file and revision.
        if (const std::wstring depot = m_StrList.empty() ? L"" : DepotSide(m_StrList.front());
            !depot.empty())
            sides[0].title = depot;
        ShowDiffAsText(sides[0], sides[1], [this] { return QuitNow(); });
    }
    else if (!started)
        ShowDiffProblem(error, kStatusError);
    // Waited for, failed, or never handed to a watcher: ours to remove.
    if (cleanup && (waitMode == kRunAppWait || !started)) cleanup->RemoveFiles();
}
