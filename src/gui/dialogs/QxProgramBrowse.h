// The program browse of the association dialogs and the program pages:
// an open-file dialog for an existing program file, starting in the
// folder of the program text. The chosen full path, or an empty text
// when the user cancelled.
#pragma once

#include <wx/string.h>

class wxWindow;

wxString QxBrowseProgram(wxWindow* owner, const wxString& program, const wxString& title,
                         const wxString& filter);
