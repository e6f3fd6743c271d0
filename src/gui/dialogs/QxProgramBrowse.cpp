/*
 * Opens a file dialog in the folder of a given program path and returns the picked path.
 */
#include "QxProgramBrowse.h"

#include <wx/filedlg.h>

wxString QxBrowseProgram(wxWindow* owner, const wxString& program, const wxString& title,
                         const wxString& filter)
{
    const size_t slash = program.rfind('/');
    // "/usr/bin/vi" starts in "/usr/bin"; a bare "vi" starts in the root.
    const wxString folder = slash == wxString::npos ? wxString("/") : program.substr(0, slash);
    wxFileDialog dialog(owner, title, folder, wxString(), filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}
