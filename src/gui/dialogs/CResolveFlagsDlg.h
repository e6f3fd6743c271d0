// CResolveFlagsDlg: the two options of an interactive resolve (template
// 281): resolve an already resolved file again, and merge a non-text
// file as text. On entry each field is nonzero when the opener offers
// that option (an option not offered shows disabled); each box starts
// unchecked, and after IDOK each field holds its box's state.
#pragma once

#include <wx/dialog.h>

class CResolveFlagsDlg : public wxDialog
{
public:
    explicit CResolveFlagsDlg(wxWindow* owner);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    int m_ReResolve = 0;
    int m_TextMerge = 0;

private:
    bool OnInitDialog();
    void OnOK(wxCommandEvent& event);

    wxWindow* m_pOwner;
};
