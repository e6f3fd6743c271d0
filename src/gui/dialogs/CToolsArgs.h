// CToolsArgs: the arguments a prompting tool asks for before each run
// (template 274): an editable list of the recent answers and, when the
// tool offers it, a browse that adds a file's path to the answer. The
// main window's status bar shows the command line while the prompt is
// up. Modal.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>

class wxComboBox;

class CToolsArgs : public wxDialog
{
public:
    explicit CToolsArgs(wxWindow* parent);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();
    std::wstring GetArgs() const { return m_Args; }

    wxString m_Caption;
    wxString m_StatusText;
    bool m_bShowBrowse = false;
    // The answer after OK or a browse.
    std::wstring m_Args;
    // Where the next browse starts; empty until the first one.
    std::wstring m_BrowseFolder;
    // The client root for the first browse (false: its look-up was
    // cancelled); the main window gives its own look-up.
    std::function<bool(std::wstring&)> m_ClientRoot;
    // A file picked starting in folder, empty when cancelled. Tests put
    // in their own.
    std::function<std::wstring(const std::wstring& folder)> m_PickFile;

    // The handlers (tests reach them through the controls' events too).
    void OnBrowse();
    void OnOK();

private:
    bool OnInitDialog();
    std::wstring ReadArgs() const;

    wxWindow* m_pParent;
    wxComboBox* m_pCombo = nullptr;
};
