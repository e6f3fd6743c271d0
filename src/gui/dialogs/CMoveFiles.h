// CMoveFiles: asks which changelist the selected opened files move to
// (template 123). Each choice is the default changelist's text, the new
// changelist's text or a text that begins with a changelist number.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class CMoveFiles : public wxDialog
{
public:
    explicit CMoveFiles(wxWindow* owner);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();
    // The number at the start of a choice; 0 without one.
    static int LeadingNumber(const wxString& choice);

    // Filled by the opener, in the order shown.
    std::vector<wxString> m_Choices;
    // Makes a new pending changelist, letting the user write its
    // description: its number, or -1 when none was made.
    std::function<int()> m_NewChangelist;
    // After OK: the changelist (0 the default one), and whether this
    // dialog made it.
    int m_Number = -1;
    bool m_bNewChange = false;

private:
    bool OnInitDialog();
    void OnOK(wxCommandEvent& event);

    wxWindow* m_pOwner;
};
