// Window functions many windows share: the folder-browser command and
// the message pump that keeps windows alive while the user-interface
// thread waits.
#pragma once

#include <string>

// The program text to which callers append a folder path to open the
// file manager on it: "AltExplorer" when "Explorer" is set, otherwise
// "Explorer.exe /e," with "Use2Panes" or "Explorer.exe " without. The
// launcher maps the stored names to the desktop's file manager.
std::wstring GetExplorerCommand();

// User-interface thread: false at once while the main window waits to
// close; otherwise handles every waiting event and answers true, or
// false when the loop is told to end.
bool PumpMessages();
