// CViewerDlg: the viewer choice (template 204): the program the desktop
// associates with the file ("SHELLEXEC"), one of the recent viewers, or a
// program picked with Browse. The opener adds a chosen program to the
// recent viewers; the dialog changes no setting.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>

class CQxListBox;

class CViewerDlg : public wxDialog
{
public:
    explicit CViewerDlg(wxWindow* owner);

    // IDOK when a viewer was chosen, IDCANCEL otherwise (also when the
    // template is missing).
    int DoModal();
    wxString GetViewer() const { return m_Viewer; }

    // The file picker of Browse: the path picked, empty when cancelled.
    // Tests put in their own.
    std::function<wxString(wxWindow* parent)> m_PickProgram;

    static constexpr const wchar_t* kAssociated = L"SHELLEXEC";

private:
    bool OnInitDialog();
    void UpdateControls();
    void OnOK(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);

    wxWindow* m_pOwner;
    wxString m_Viewer;
    int m_EntryCount = 0;
    CQxListBox* m_pList = nullptr;
};
