#include "QxCopyOpener.h"

#include "CQxAppState.h"
#include "CQxLauncher.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxWideText.h"
#include "ResourceModule.h"
#include "UserProgram.h"

#include <wx/string.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QxCopyOpener
{
namespace
{
// A stored program that the launcher turns into the desktop's opener
// ("notepad" without $VISUAL, "explorer"), which may run a program file.
bool IsDesktopOpener(const std::wstring& program)
{
    return CQxLauncher::MapStoredProgram(program) == L"xdg-open";
}

// The editor of "EditApp". A program file must reach a text editor,
// never the desktop's opener (which may run it): the desktop's editor of
// plain text then.
bool StartEditApp(const std::wstring& file, bool programFile)
{
    CQxAppState* app = GetAppState();
    const std::wstring editor = app ? app->m_Settings.m_EditApp.Get() : std::wstring();
    if (programFile && IsDesktopOpener(editor))
    {
        std::string id = platform::QueryDesktop({"xdg-mime", "query", "default", "text/plain"});
        const std::string suffix = ".desktop";
        if (id.size() > suffix.size() &&
            id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0)
            id.erase(id.size() - suffix.size());
        if (id.empty() || id.find('/') != std::string::npos) return false;
        platform::UserProgram run;
        run.argv = {"gtk-launch", id, Utf8FromWide(file)};
        return platform::StartUserProgram(run) == 0;
    }
    return RunViewerProgram(editor, file);
}
} // namespace

bool ExtensionInOpenForEditList(const std::wstring& extension)
{
    if (extension.empty()) return false;
    const std::wstring ext = wxString(extension).Lower().ToStdWstring();
    CQxAppState* app = GetAppState();
    const std::wstring list =
        (app ? app->m_Settings.m_UseOpenForEditExts.Get() : std::wstring()) + L",";
    for (size_t from = 0, comma; (comma = list.find(L',', from)) != std::wstring::npos;
         from = comma + 1)
        if (list.compare(from, comma - from, ext) == 0) return true;
    return false;
}

bool IsProgramFile(const std::wstring& path, const std::wstring& fileType)
{
    static const wchar_t* const kExtensions[] = {
        L"exe",     L"com",  L"bat", L"cmd",      L"msi", L"scr",  L"ps1", L"vbs", L"wsf",
        L"sh",      L"bash", L"csh", L"ksh",      L"zsh", L"fish", L"py",  L"pl",  L"rb",
        L"desktop", L"run",  L"bin", L"appimage", L"jar", L"elf",  L"out", L"so"};
    const std::wstring ext = wxString(GetFileExtension(path)).Lower().ToStdWstring();
    for (const wchar_t* known : kExtensions)
        if (ext == known) return true;
    // An executable type: "+x" modifiers or the old x-types.
    const size_t plus = fileType.find(L'+');
    if (plus != std::wstring::npos && fileType.find(L'x', plus) != std::wstring::npos) return true;
    if (!fileType.empty() && fileType[0] == L'x') return true;
    if (fileType.find(L"xtext") != std::wstring::npos ||
        fileType.find(L"xbinary") != std::wstring::npos)
        return true;
    const std::string local = Utf8FromWide(path);
    struct stat st;
    if (stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        return true;
    const int fd = open(local.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char head[4] = {};
    const ssize_t n = read(fd, head, sizeof head);
    close(fd);
    if (n >= 2 && head[0] == '#' && head[1] == '!') return true;
    if (n >= 2 && head[0] == 'M' && head[1] == 'Z') return true;
    return n == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

bool RunViewerProgram(const std::wstring& program, const std::wstring& file)
{
    if (CQxLauncher* launcher = GetLauncher()) return launcher->RunProgramWithFile(program, file);
    if (program.empty() || file.empty()) return false;
    platform::UserProgram run;
    run.argv = {Utf8FromWide(CQxLauncher::MapStoredProgram(program)), Utf8FromWide(file)};
    return platform::StartUserProgram(run) == 0;
}

void Open(wxWindow* parent, Request& request,
          const std::function<bool(std::wstring& viewer)>& chooseViewer)
{
    CQxAppState* app = GetAppState();
    if (!app || request.file.empty()) return;
    CQxSettings& settings = app->m_Settings;
    const std::wstring& file = request.file;
    const std::wstring ext = GetFileExtension(file);
    for (;;)
    {
        if (request.viewer != kAssociated)
        {
            // A program file handed to the desktop's opener under another
            // name goes to a text editor instead.
            if (IsDesktopOpener(request.viewer) && IsProgramFile(file, request.fileType))
            {
                if (StartEditApp(file, true)) return;
            }
            else if (RunViewerProgram(request.viewer, file))
                return;
        }
        else
        {
            // Local names are taken as they stand: a dot appended would
            // name another file here.
            const bool programFile = IsProgramFile(file, request.fileType);
            std::wstring program = ext.empty() ? std::wstring() : settings.GetAssociation(ext);
            // Nor through an association that names the desktop's opener.
            if (programFile && IsDesktopOpener(program)) program.clear();
            bool editApp = false;
            if (program.empty() && request.text && settings.m_IgnoreWinAssoc.load() != 0)
                editApp = true;
            bool started = false;
            if (program.empty() && !editApp && !programFile)
            {
                // The desktop's "open". An edit of a text file goes to the
                // editor unless its extension is listed to be opened.
                const bool editVerb = request.edit && !(settings.m_UseOpenForEdit.load() != 0 &&
                                                        ExtensionInOpenForEditList(ext));
                const bool openVerb =
                    (!ext.empty() || !request.edit) && !(editVerb && request.text);
                if (openVerb)
                {
                    platform::UserProgram run;
                    run.argv = {"xdg-open", Utf8FromWide(file)};
                    started = platform::StartUserProgram(run) == 0;
                }
            }
            if (started) return;
            if (program.empty() && (editApp || request.text || programFile))
            {
                if (StartEditApp(file, programFile)) return;
            }
            else if (!program.empty() && RunViewerProgram(program, file))
                return;
        }
        // Nothing started: the user may choose another program.
        if (guiplatform::ShowAppMessageBox(
                parent, FormatStringResource(IDS_DEPOT_VIEWER_NOT_STARTED, {file}),
                guiplatform::MB_YESNO | guiplatform::MB_ICONWARNING) != guiplatform::IDYES)
            return;
        std::wstring viewer;
        if (!chooseViewer || !chooseViewer(viewer)) return;
        request.viewer = viewer;
        if (viewer != kAssociated) settings.AddRecentViewer(viewer);
    }
}
} // namespace QxCopyOpener
