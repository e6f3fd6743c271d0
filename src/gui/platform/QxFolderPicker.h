// The folder picker of the panes and dialogs.
#pragma once

#include <wx/string.h>

#include <functional>

class wxDirDialog;
class wxWindow;

namespace guiplatform
{
// Picker flags, as the callers pass them.
enum : unsigned
{
    // The resizable picker that can also make a new folder.
    kBrowseNewStyle = 0x40,
};

// The chosen folder: starts at initial when that names a folder, shows
// the title; empty when cancelled, or when the choice is no folder of
// the file system (then after an error box, string 2074). User-interface
// thread.
wxString BrowseForFolder(wxWindow* owner, const wxString& initial, const wxString& title,
                         unsigned flags);

// Whether a picker's answer is a folder of the file system: an absolute
// path of an existing directory.
bool IsFileSystemFolder(const wxString& path);

// For tests: when set, the hook answers in place of the picker (with
// the dialog's folder, title and style) and its answer is checked as the
// picker's would be.
using FolderPickerHook = std::function<wxString(wxWindow* owner, const wxString& initial,
                                                const wxString& title, long style)>;
void SetFolderPickerHook(FolderPickerHook hook);
// The picker while it is shown, else null.
wxDirDialog* ShownFolderPicker();
} // namespace guiplatform
