/*
 * Asks for a folder and returns either the absolute path of an existing directory or an empty
 * string. The start folder is checked first, then the hook or a modal dialog answers, and either
 * answer passes the same check before it is returned.
 */
#include "QxFolderPicker.h"

#include <wx/dirdlg.h>
#include <wx/filefn.h>

#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

namespace guiplatform
{
namespace
{
FolderPickerHook& Hook()
{
    static FolderPickerHook hook; // user-interface thread only
    return hook;
}

// Points at a dialog on the stack of BrowseForFolder, so it is set only around ShowModal.
wxDirDialog* shownPicker = nullptr; // user-interface thread only
} // namespace

wxDirDialog* ShownFolderPicker()
{
    return shownPicker;
}

void SetFolderPickerHook(FolderPickerHook hook)
{
    Hook() = std::move(hook);
}

bool IsFileSystemFolder(const wxString& path)
{
    return path.StartsWith("/") && wxDirExists(path);
}

wxString BrowseForFolder(wxWindow* owner, const wxString& initial, const wxString& title,
                         unsigned flags)
{
    // Without the new style the folder must exist (no way to make one)
    // and the picker keeps its size.
    long style = flags & kBrowseNewStyle
                     ? wxDD_DEFAULT_STYLE
                     : (wxDD_DEFAULT_STYLE & ~wxRESIZE_BORDER) | wxDD_DIR_MUST_EXIST;
    const wxString start = IsFileSystemFolder(initial) ? initial : wxString();
    wxString chosen;
    if (Hook())
    {
        chosen = Hook()(owner, start, title, style);
        if (chosen.empty()) return {}; // cancelled
    }
    else
    {
        wxDirDialog dialog(owner, title, start, style);
        shownPicker = &dialog;
        int answer = dialog.ShowModal();
        // Cleared before the answer is looked at, so the cancel return leaves no pointer to the
        // destroyed dialog either.
        shownPicker = nullptr;
        if (answer != wxID_OK) return {};
        chosen = dialog.GetPath();
    }
    // A cancel has returned by now, so it never brings up the error box.
    if (!IsFileSystemFolder(chosen))
    {
        ShowAppMessageBox(owner, LoadStringResource(IDS_FOLDER_NOT_IN_FILE_SYSTEM),
                          MB_OK | MB_ICONHAND);
        return {};
    }
    return chosen;
}
} // namespace guiplatform
