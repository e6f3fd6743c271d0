// The one opener of depot-file copies (the depot pane's view and edit,
// the describe window's view-with and annotate): the chosen program, or
// the file's own association, the desktop's opener or the editor; when
// nothing starts the user may choose another program. A copy that is a
// program (an executable, a script, a desktop entry) never reaches the
// desktop's opener, which could run it.
//
// User-interface thread.
#pragma once

#include <functional>
#include <string>

class wxWindow;

namespace QxCopyOpener
{
// The viewer text that stands for the file's association.
inline constexpr const wchar_t* kAssociated = L"SHELLEXEC";

struct Request
{
    std::wstring file;     // the local copy
    std::wstring viewer;   // a program, or kAssociated; the last one tried after Open
    std::wstring fileType; // the head type; empty when not known
    bool edit = false;     // opened to be edited
    bool text = false;     // a text-like file
};

// True for a file that could run when opened: by its extension, an
// executable type, its mode bits or its first bytes.
bool IsProgramFile(const std::wstring& path, const std::wstring& fileType);
// The extension (without case) is in the setting "UseOpenForEditExts".
bool ExtensionInOpenForEditList(const std::wstring& extension);
// Starts program with file; false when it did not start.
bool RunViewerProgram(const std::wstring& program, const std::wstring& file);

// Opens the copy. chooseViewer runs the viewer choice (false:
// cancelled) after the user agreed to choose another program.
void Open(wxWindow* parent, Request& request,
          const std::function<bool(std::wstring& viewer)>& chooseViewer);
} // namespace QxCopyOpener
