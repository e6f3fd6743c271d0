// CChgDescribe: asks which changelist to describe (template 267). The
// opener presets m_Text with the last number it described and, after
// OK, describes GetNumber() when it is not empty.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class CChgDescribe : public wxDialog
{
public:
    explicit CChgDescribe(wxWindow* owner);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();
    // m_Text trimmed of white space at both ends (kept so), then without
    // its leading zeros; empty for an empty or all-zero text. Not checked
    // to be a number.
    wxString GetNumber();
    // The text the user writes; preset by the opener.
    wxString m_Text;

private:
    bool OnInitDialog();
    void OnOK(wxCommandEvent& event);

    wxWindow* m_pOwner;
};
