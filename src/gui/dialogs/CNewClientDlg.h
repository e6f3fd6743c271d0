// CNewClientDlg: asks for the name of a new client workspace, user,
// branch or label (template 249). The kind word names it in the caption
// and the label; for "Client" the wizard box 1492 is offered. The dialog
// does no server work: the caller reads GetName() after IDOK, where an
// empty name means none was given.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class CNewClientDlg : public wxDialog
{
public:
    // A file specification: blanks and the selected name are allowed.
    // (The kind that offers the wizard is the clients pane's word.)
    static constexpr const wchar_t* kKindFilespec = L"Filespec";

    explicit CNewClientDlg(wxWindow* owner);

    void SetKind(const wxString& kind) { m_Kind = kind; }
    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();
    // m_Name trimmed of white space at both ends (kept so).
    wxString GetName();

    // The typed name; the caller may preset it.
    wxString m_Name;
    // Box 1492: the caller runs the wizard for the new client.
    bool m_bUseWizard = false;
    // The selected object's name, refused as the new one (empty: none).
    wxString m_SelectedName;

private:
    bool OnInitDialog();
    void OnOK(wxCommandEvent& event);

    wxWindow* m_pOwner;
    wxString m_Kind;
};
