// Window functions many windows share: the folder-browser command.
#pragma once

#include <string>

// The program text to which callers append a folder path to open the
// file manager on it: "AltExplorer" when "Explorer" is set, otherwise
// "Explorer.exe /e," with "Use2Panes" or "Explorer.exe " without. The
// launcher maps the stored names to the desktop's file manager.
std::wstring GetExplorerCommand();
