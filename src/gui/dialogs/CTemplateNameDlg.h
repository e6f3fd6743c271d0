// CTemplateNameDlg: asks for the name of a new client workspace or label
// made from an existing one, the template (template 253). A name with a
// blank, '#', '@' or an apostrophe, one beginning with '-', or one equal
// by the server's case rule to a name in m_pNamesInUse is refused and
// the dialog stays open. No server work: the caller reads m_NewName,
// trimmed, after IDOK.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include <string>
#include <vector>

class CTemplateNameDlg : public wxDialog
{
public:
    // Form types that name what is made.
    static constexpr int kFormClient = 4;
    static constexpr int kFormLabel = 7;

    explicit CTemplateNameDlg(wxWindow* owner);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    // The new name; the caller may preset it.
    wxString m_NewName;
    // The template's name, shown read-only.
    wxString m_TemplateName;
    // Names the new one must not take; set before the dialog runs.
    const std::vector<std::wstring>* m_pNamesInUse = nullptr;
    // kFormClient or kFormLabel; another value keeps the template's texts.
    int m_FormType = -1;

private:
    bool OnInitDialog();
    void OnOK(wxCommandEvent& event);
    // The refusal's text; empty when the name is taken.
    wxString Check() const;

    wxWindow* m_pOwner;
};
