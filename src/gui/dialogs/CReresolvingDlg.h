// CReresolvingDlg: the already resolved files that an automatic resolve
// would resolve again, for confirmation (template 279). The caller fills
// m_Files; each becomes a row in list order.
#pragma once

#include <wx/dialog.h>

#include <list>
#include <string>

class CQxListBox;

class CReresolvingDlg : public wxDialog
{
public:
    explicit CReresolvingDlg(wxWindow* owner);

    // IDOK goes on; IDCANCEL (also when the template is missing) stops.
    int DoModal();

    std::list<std::wstring> m_Files;
    CQxListBox* m_pList = nullptr;

private:
    bool OnInitDialog();

    wxWindow* m_pOwner;
};
